/*
 * Builds the numbered context of each frame and passes it, with the key, to the record functions.
 * Both helpers take a number before they seal or open, so the two ends agree only while each frame
 * passes through once and in order.
 */
#include "gateway/frame_sealer.hpp"

#include <limits>

namespace qm::gateway {

FrameSealer::FrameSealer(std::span<const std::uint8_t> key, std::string_view connection_key, Direction direction,
                         std::uint64_t handled)
    : key_(key.begin(), key.end()), prefix_(prefix(connection_key, direction)), counter_(handled) {}

std::string FrameSealer::prefix(std::string_view connection_key, Direction direction) {
  std::string out = "ws/";
  out += connection_key;
  out += direction == Direction::Server ? "/server" : "/client";
  return out;
}

std::optional<std::string> FrameSealer::next_context() {
  // Stops at the largest number, since wrapping to 0 would repeat contexts under the same key.
  if (counter_ == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
  // Counted before use: with handled = 5 the next context ends in "/6".
  ++counter_;
  return prefix_ + "/" + std::to_string(counter_);
}

std::optional<protocol::Bytes> seal_client_frame(FrameSealer& sealer, std::span<const std::uint8_t> plaintext) {
  auto context = sealer.next_context();
  if (!context) return std::nullopt;
  return protocol::seal_record(sealer.key(), protocol::as_bytes(*context), plaintext);
}

std::optional<std::span<std::uint8_t>> open_server_frame(FrameSealer& sealer, std::span<std::uint8_t> frame) {
  auto context = sealer.next_context();
  if (!context) return std::nullopt;
  return protocol::open_record(sealer.key(), protocol::as_bytes(*context), frame);
}

}  // namespace qm::gateway
