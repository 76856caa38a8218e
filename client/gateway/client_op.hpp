#pragma once
// The operations the client sends over the gateway: one compact JSON object per frame,
// tagged by "op", with the fields in the order below.
//
//   {"op":"heartbeat"}
//   {"op":"idle","idle":true}
//   {"op":"typing","channel_id":"<uuid>"}
//   {"op":"signal","to":"<uuid>","transfer_id":"<uuid>","signal":{"type":...}}

#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "model/signal.hpp"
#include "wire/codec.hpp"
#include "wire/union.hpp"
#include "wire/variants.hpp"

namespace qm::gateway {

using wire::Uuid;

namespace ops {

struct Idle {
  bool idle = false;
  static constexpr std::string_view wire_name = "variant ClientOp::Idle";
  static auto wire_fields() { return std::tuple{wire::field("idle", &Idle::idle)}; }
  bool operator==(const Idle&) const = default;
};

struct Typing {
  Uuid channel_id;
  static constexpr std::string_view wire_name = "variant ClientOp::Typing";
  static auto wire_fields() { return std::tuple{wire::field("channel_id", &Typing::channel_id)}; }
  bool operator==(const Typing&) const = default;
};

struct Signal {
  Uuid to;
  Uuid transfer_id;
  model::RtcSignal signal;
  static constexpr std::string_view wire_name = "variant ClientOp::Signal";
  static auto wire_fields() {
    return std::tuple{wire::field("to", &Signal::to), wire::field("transfer_id", &Signal::transfer_id),
                      wire::field("signal", &Signal::signal)};
  }
  bool operator==(const Signal&) const = default;
};

}  // namespace ops

struct ClientOp {
  using Heartbeat = wire::Unit<"variant ClientOp::Heartbeat">;
  using Idle = ops::Idle;
  using Typing = ops::Typing;
  using Signal = ops::Signal;

  std::variant<Heartbeat, Idle, Typing, Signal> value;

  static constexpr std::string_view wire_name = "ClientOp";
  static constexpr std::string_view wire_tag = "op";
  static constexpr std::array<std::string_view, 4> wire_variants{"heartbeat", "idle", "typing", "signal"};

  // The compact JSON text as bytes, in a buffer that starts with room for 128 bytes.
  static std::vector<std::uint8_t> serialize(const ClientOp& op);

  bool operator==(const ClientOp&) const = default;
};

}  // namespace qm::gateway
