/*
 * Builds the error texts and does the key lookup behind the Args templates. An empty string from
 * lookup means no error, so an absent key shows only as a null out.
 */
#include "commands/args.hpp"

namespace qm::desktop::commands {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  std::string out = "invalid args `";
  out.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return out;
}

std::string Args::missing(std::string_view key) const {
  std::string out = "command ";
  out.append(inv_.command).append(" missing required key ").append(key);
  return out;
}

std::string Args::lookup(std::string_view key, const wire::Value*& out) const {
  out = nullptr;
  if (inv_.body) {
    std::string detail = "command ";
    detail.append(inv_.command)
        .append(" expected a value for key ")
        .append(key)
        .append(" but the IPC call used a bytes payload");
    return invalid_args(key, inv_.command, detail);
  }
  if (const auto* obj = inv_.args.get_if<wire::Value::Object>()) {
    // The loop has no break, so for {"a":1,"a":2} out ends on the 2; it points into inv_.args.
    for (const auto& [k, v] : *obj)
      if (k == key) out = &v;
  }
  return {};
}

}  // namespace qm::desktop::commands
