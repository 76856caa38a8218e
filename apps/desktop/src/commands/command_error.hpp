#pragma once
// The failure a command hands to the interface: {"code": ..., "message": ...}.

#include <string>
#include <tuple>

#include "wire/codec.hpp"

namespace qm::desktop::commands {

struct CommandError {
  std::string code;
  std::string message;

  static CommandError unauthorized() { return {"unauthorized", "로그인이 필요합니다"}; }
  static CommandError file(std::string message) { return {"file", std::move(message)}; }

  static constexpr std::string_view wire_name = "CommandError";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("code", &CommandError::code), field("message", &CommandError::message)};
  }
  bool operator==(const CommandError&) const = default;
};

}  // namespace qm::desktop::commands
