#pragma once
// Per-direction sealing of gateway frames. Every frame is a sealed record whose context
// names the connection, the direction and the frame's number in that direction:
//
//   "ws/" connection-key "/" ("client" | "server") "/" n        n = 1, 2, 3, ...
//
// so a frame that is replayed, dropped, reordered or moved to another connection or
// direction does not open. A number is used up even when its seal or open fails.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/sealed.hpp"

namespace qm::gateway {

enum class Direction { Server, Client };

class FrameSealer {
 public:
  // `handled`: frames this direction has used up already (0 for a fresh connection).
  FrameSealer(std::span<const std::uint8_t> key, std::string_view connection_key, Direction direction,
              std::uint64_t handled = 0);

  // The context of the next frame, counted; none once every number is used.
  std::optional<std::string> next_context();
  std::uint64_t counter() const { return counter_; }
  std::span<const std::uint8_t> key() const { return key_; }

  // The label prefix "ws/<key>/<direction>".
  static std::string prefix(std::string_view connection_key, Direction direction);

 private:
  std::vector<std::uint8_t> key_;
  std::string prefix_;
  std::uint64_t counter_ = 0;
};

// Sealed bytes, 64 longer than the plaintext, or none (numbers exhausted, empty key, no
// randomness).
std::optional<protocol::Bytes> seal_client_frame(FrameSealer& sealer, std::span<const std::uint8_t> plaintext);

// Opens `frame` in place; the plaintext is a view into it. None when it does not open.
std::optional<std::span<std::uint8_t>> open_server_frame(FrameSealer& sealer, std::span<std::uint8_t> frame);

}  // namespace qm::gateway
