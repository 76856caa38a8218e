#pragma once
// The failure a command hands to the interface: {"code": ..., "message": ...}.

#include <string>
#include <tuple>

#include "api/error.hpp"
#include "wire/codec.hpp"

namespace qm::desktop::commands {

struct CommandError {
  std::string code;
  std::string message;

  static CommandError unauthorized() { return {"unauthorized", "로그인이 필요합니다"}; }
  static CommandError file(std::string message) { return {"file", std::move(message)}; }
  // The server's own code and message for its error replies (the status is dropped);
  // "network" with the error's display text for every other failure.
  static CommandError from_client_error(const api::ClientError& e) {
    if (const auto* api = std::get_if<api::ClientError::Api>(&e.kind)) return {api->code, api->message};
    return {"network", e.display()};
  }

  static constexpr std::string_view wire_name = "CommandError";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("code", &CommandError::code), field("message", &CommandError::message)};
  }
  bool operator==(const CommandError&) const = default;
};

}  // namespace qm::desktop::commands
