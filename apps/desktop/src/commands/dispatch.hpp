#pragma once
// Finds a command by its exact name and runs it: as a detached task on the runtime, or at
// once on the calling thread for the few that must be short; a command of a family in its
// family's turn (lane.hpp). Every call is settled once.

#include <span>
#include <string>
#include <string_view>

#include "commands/command_error.hpp"
#include "commands/invocation.hpp"
#include "runtime/runtime.hpp"
#include "wire/json.hpp"

namespace qm::desktop::commands {

struct Context;  // what command bodies reach: the runtime and the managed state

// A body's answer.
template <class T>
Outcome resolved(const T& value) {
  return Outcome{true, wire::to_json(value)};
}
inline Outcome resolved_null() { return Outcome{true, "null"}; }
inline Outcome resolved_bytes(std::vector<std::uint8_t> bytes) { return Outcome{true, {}, std::move(bytes)}; }
inline Outcome rejected(const CommandError& e) { return Outcome{false, wire::to_json(e)}; }
// A rejection with a bare text, sent as a JSON string (argument errors, a few local failures).
Outcome rejected_text(std::string_view text);

struct CommandEntry {
  std::string_view name;
  // Exactly one of the two is set: a task body, or a body run on the calling thread.
  runtime::Task<Outcome> (*task)(Context&, Invocation&) = nullptr;
  Outcome (*now)(Context&, Invocation&) = nullptr;
  // A body run on the calling thread that finds its family's lane taken runs on the runtime
  // once its turn comes.
  Family family = Family::None;
};

// Runs the command named by inv.command from `table`. False when no command has that name;
// the caller then answers the call itself ("Command <name> not found").
bool dispatch(std::span<const CommandEntry> table, Context& ctx, runtime::Runtime& rt, Invocation inv);

// The rejection the shell gives for a name that no command has.
std::string not_found_text(std::string_view name);

}  // namespace qm::desktop::commands
