/*
 * Models a transfer's reports as a tagged union: one struct per kind of event, wrapped in a
 * variant whose active alternative says which kind it is. Each struct pairs its members with their
 * wire names in wire_fields(), and the wrapper adds the tag key and the tag values. The types hold
 * plain data and check nothing; events of one transfer are tied together by the id that every
 * alternative carries.
 */
#pragma once
// The life of one transfer as the interface's transfer table sees it: one JSON object tagged
// by "kind". Every transfer of the system reports through this shape.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "wire/codec.hpp"
#include "wire/union.hpp"
#include "wire/uuid.hpp"

namespace qm::p2p {

using wire::Uuid;

// The wire_enum parameter is unnamed because only its type matters: it selects the overload. Names
// are listed in enumerator order, so Server pairs with "server" and P2p with "p2p"; reorder both
// lists together.
enum class SendMode { Server, P2p };
constexpr auto wire_enum(SendMode) { return wire::EnumNames<2>{"SendMode", {"server", "p2p"}}; }
enum class TransferDirection { Send, Receive };
constexpr auto wire_enum(TransferDirection) { return wire::EnumNames<2>{"TransferDirection", {"send", "receive"}}; }
enum class TransferRoute { Direct, Relay };
constexpr auto wire_enum(TransferRoute) { return wire::EnumNames<2>{"TransferRoute", {"direct", "relay"}}; }

namespace transfer_event {

struct Started {
  Uuid id;
  SendMode mode = SendMode::P2p;
  TransferDirection direction = TransferDirection::Send;
  std::string filename;
  std::uint64_t total = 0;
  std::optional<Uuid> peer;
  Uuid file_id;
  static constexpr std::string_view wire_name = "struct variant TransferEvent::Started";
  static auto wire_fields() {
    using wire::field;
    using R = Started;
    // A new member must be added here as well: the defaulted operator== picks it up by itself, but
    // this tuple does not.
    return std::tuple{field("id", &R::id),
                      field("mode", &R::mode),
                      field("direction", &R::direction),
                      field("filename", &R::filename),
                      field("total", &R::total),
                      field("peer", &R::peer),
                      field("file_id", &R::file_id)};
  }
  bool operator==(const Started&) const = default;
};

struct Progress {
  Uuid id;
  std::uint64_t bytes = 0;
  // Repeats the total from Started, so one progress event is enough to work out a fraction. Both
  // counts start at 0, so check total before dividing.
  std::uint64_t total = 0;
  static constexpr std::string_view wire_name = "struct variant TransferEvent::Progress";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &Progress::id), field("bytes", &Progress::bytes), field("total", &Progress::total)};
  }
  bool operator==(const Progress&) const = default;
};

struct Route {
  Uuid id;
  TransferRoute route = TransferRoute::Relay;
  static constexpr std::string_view wire_name = "struct variant TransferEvent::Route";
  static auto wire_fields() { return std::tuple{wire::field("id", &Route::id), wire::field("route", &Route::route)}; }
  bool operator==(const Route&) const = default;
};

// "completed" and "cancelled": the id alone.
template <wire::FixedName Name>
struct Ended {
  Uuid id;
  // The name is part of the type, which makes Completed and Cancelled distinct variant
  // alternatives although their members are identical.
  static constexpr std::string_view wire_name = Name.view();
  static auto wire_fields() { return std::tuple{wire::field("id", &Ended::id)}; }
  bool operator==(const Ended&) const = default;
};

struct Failed {
  Uuid id;
  std::string error;
  static constexpr std::string_view wire_name = "struct variant TransferEvent::Failed";
  static auto wire_fields() { return std::tuple{wire::field("id", &Failed::id), wire::field("error", &Failed::error)}; }
  bool operator==(const Failed&) const = default;
};

}  // namespace transfer_event

struct TransferEvent {
  using Started = transfer_event::Started;
  using Progress = transfer_event::Progress;
  using Route = transfer_event::Route;
  using Completed = transfer_event::Ended<"struct variant TransferEvent::Completed">;
  using Failed = transfer_event::Failed;
  using Cancelled = transfer_event::Ended<"struct variant TransferEvent::Cancelled">;

  std::variant<Started, Progress, Route, Completed, Failed, Cancelled> value;

  static constexpr std::string_view wire_name = "TransferEvent";
  static constexpr std::string_view wire_tag = "kind";
  // Same order as the alternatives of value: index 3 is Completed and "completed". Insert or move
  // entries in both places together.
  static constexpr std::array<std::string_view, 6> wire_variants{"started",   "progress", "route",
                                                                 "completed", "failed",   "cancelled"};
  // Compares the active alternative first, so a Completed and a Cancelled with the same id are
  // unequal.
  bool operator==(const TransferEvent&) const = default;

  // The lambda's explicit return type keeps this a reference into value; a deduced one would copy
  // the id and leave the result dangling. Assigning another event to value invalidates the
  // reference.
  const Uuid& id() const {
    return std::visit([](const auto& v) -> const Uuid& { return v.id; }, value);
  }
};

}  // namespace qm::p2p
