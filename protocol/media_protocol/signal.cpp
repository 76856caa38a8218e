/*
 * Converts between WebSocket frames and protobuf messages, both directions of reading sharing one
 * size-checked template.
 */
#include "media_protocol/signal.hpp"

namespace qm::media_protocol {

namespace {

template <class Message>
std::expected<Message, SignalError> read(std::string_view frame) {
  // Checked before parsing, so an oversized frame costs no parse and the cast to int below cannot
  // overflow.
  if (frame.size() > kMaxSignalBytes) return std::unexpected(SignalError{"too large"});
  Message message;
  if (!message.ParseFromArray(frame.data(), static_cast<int>(frame.size())))
    return std::unexpected(SignalError{"malformed"});
  return message;
}

}  // namespace

std::expected<livekit::SignalRequest, SignalError> read_request(std::string_view frame) {
  return read<livekit::SignalRequest>(frame);
}

std::expected<livekit::SignalResponse, SignalError> read_response(std::string_view frame) {
  return read<livekit::SignalResponse>(frame);
}

std::string write(const google::protobuf::MessageLite& message) { return message.SerializeAsString(); }

}  // namespace qm::media_protocol
