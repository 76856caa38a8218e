// media_protocol_codec: the C++ side of the check that the generated messages read and write
// what the media client library does. One request a line on standard input, one answer a line
// on standard output:
//   decode TYPE HEX    →  the message of those bytes as proto3 JSON, or "error ..."
//   encode TYPE JSON   →  the bytes of the message that JSON describes, in hex, or "error ..."
// TYPE is a full message name ("livekit.SignalRequest").

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/json_util.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "media_protocol/room.pb.h"

namespace {

using google::protobuf::Message;

std::unique_ptr<Message> blank(const std::string& type) {
  // the generated file registers its types when it is linked; naming one keeps it linked
  (void)livekit::SignalRequest::descriptor();
  const auto* descriptor = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(type);
  if (!descriptor) return nullptr;
  return std::unique_ptr<Message>(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
}

std::string from_hex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::string to_hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string answer(const std::string& line) {
  std::istringstream in(line);
  std::string verb, type, rest;
  in >> verb >> type;
  std::getline(in >> std::ws, rest);
  auto message = blank(type);
  if (!message) return "error unknown type " + type;
  if (verb == "decode") {
    if (!message->ParseFromString(from_hex(rest))) return "error unreadable bytes";
    std::string json;
    if (!google::protobuf::util::MessageToJsonString(*message, &json).ok()) return "error no JSON";
    return json;
  }
  if (verb == "encode") {
    if (auto status = google::protobuf::util::JsonStringToMessage(rest, message.get()); !status.ok())
      return "error " + status.ToString();
    return to_hex(message->SerializeAsString());
  }
  return "error unknown request " + verb;
}

}  // namespace

int main() {
  for (std::string line; std::getline(std::cin, line);) std::cout << answer(line) << std::endl;
}
