#pragma once

// One signalling message of a media room, as the WebSocket carries it: a binary frame holding
// a SignalRequest (client to server) or a SignalResponse (server to client).

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "media_protocol/room.pb.h"

namespace qm::media_protocol {

/// The largest signalling message either side accepts; a session description with every codec
/// and extension stays far below it.
inline constexpr std::size_t kMaxSignalBytes = 256 * 1024;

/// Why a frame is not a signalling message: "too large" or "malformed".
struct SignalError {
  std::string reason;
};

/// Reads a frame; more than kMaxSignalBytes or bytes that are no such message are refused.
std::expected<livekit::SignalRequest, SignalError> read_request(std::string_view frame);
std::expected<livekit::SignalResponse, SignalError> read_response(std::string_view frame);

/// The frame of a message.
std::string write(const google::protobuf::MessageLite& message);

}  // namespace qm::media_protocol
