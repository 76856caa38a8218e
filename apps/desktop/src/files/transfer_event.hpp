#pragma once
// The one event every transfer reports its life with ("transfer://event"): compact JSON
// tagged by "kind", members in a fixed order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>

#include "wire/codec.hpp"
#include "wire/union.hpp"
#include "wire/uuid.hpp"

namespace qm::desktop::files {

using wire::Uuid;

enum class SendMode { Server, P2p };
constexpr auto wire_enum(SendMode) { return wire::EnumNames<2>{"SendMode", {"server", "p2p"}}; }

enum class TransferDirection { Send, Receive };
constexpr auto wire_enum(TransferDirection) { return wire::EnumNames<2>{"TransferDirection", {"send", "receive"}}; }

enum class TransferRoute { Direct, Relay };
constexpr auto wire_enum(TransferRoute) { return wire::EnumNames<2>{"TransferRoute", {"direct", "relay"}}; }

struct TransferStarted {
  Uuid id;
  SendMode mode = SendMode::Server;
  TransferDirection direction = TransferDirection::Receive;
  std::string filename;
  std::uint64_t total = 0;
  std::optional<Uuid> peer;
  Uuid file_id;
  static constexpr std::string_view wire_name = "TransferEvent::Started";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &TransferStarted::id),           field("mode", &TransferStarted::mode),
                      field("direction", &TransferStarted::direction), field("filename", &TransferStarted::filename),
                      field("total", &TransferStarted::total),     field("peer", &TransferStarted::peer),
                      field("file_id", &TransferStarted::file_id)};
  }
  bool operator==(const TransferStarted&) const = default;
};

struct TransferProgress {
  Uuid id;
  std::uint64_t bytes = 0;
  std::uint64_t total = 0;
  static constexpr std::string_view wire_name = "TransferEvent::Progress";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &TransferProgress::id), field("bytes", &TransferProgress::bytes),
                      field("total", &TransferProgress::total)};
  }
  bool operator==(const TransferProgress&) const = default;
};

struct TransferRouted {
  Uuid id;
  TransferRoute route = TransferRoute::Direct;
  static constexpr std::string_view wire_name = "TransferEvent::Route";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &TransferRouted::id), field("route", &TransferRouted::route)};
  }
  bool operator==(const TransferRouted&) const = default;
};

// The three ends of a transfer.
struct TransferCompleted {
  Uuid id;
  static constexpr std::string_view wire_name = "TransferEvent::Completed";
  static auto wire_fields() { return std::tuple{wire::field("id", &TransferCompleted::id)}; }
  bool operator==(const TransferCompleted&) const = default;
};

struct TransferFailed {
  Uuid id;
  std::string error;
  static constexpr std::string_view wire_name = "TransferEvent::Failed";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &TransferFailed::id), field("error", &TransferFailed::error)};
  }
  bool operator==(const TransferFailed&) const = default;
};

struct TransferCancelled {
  Uuid id;
  static constexpr std::string_view wire_name = "TransferEvent::Cancelled";
  static auto wire_fields() { return std::tuple{wire::field("id", &TransferCancelled::id)}; }
  bool operator==(const TransferCancelled&) const = default;
};

struct TransferEvent {
  std::variant<TransferStarted, TransferProgress, TransferRouted, TransferCompleted, TransferFailed, TransferCancelled>
      value;
  static constexpr std::string_view wire_name = "TransferEvent";
  static constexpr std::string_view wire_tag = "kind";
  static constexpr std::array<std::string_view, 6> wire_variants{"started",   "progress", "route",
                                                                 "completed", "failed",   "cancelled"};
  bool operator==(const TransferEvent&) const = default;

  const Uuid& id() const {
    return std::visit([](const auto& v) -> const Uuid& { return v.id; }, value);
  }
};

inline constexpr std::string_view kTransferEventName = "transfer://event";

}  // namespace qm::desktop::files
