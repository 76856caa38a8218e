/*
 * Looks a command up, runs its body and settles its responder with the outcome. A `now` body that
 * did not wait for its lane settles on the calling thread; everything else goes through the
 * detached run_task, where an exception becomes a rejection.
 */
#include "commands/dispatch.hpp"

#include <algorithm>
#include <exception>

#include "commands/context.hpp"
#include "wire/writer.hpp"

namespace qm::desktop::commands {

namespace {

// Detached, so the table entry and ctx behind these pointers must outlive the task; inv is taken
// by value and lives in its frame.
runtime::Task<> run_task(const CommandEntry* entry, Context* ctx, Invocation inv) {
  Outcome out;
  try {
    // (not a co_await inside ?:, which g++ 12 compiles into a call of the empty arm)
    if (entry->task)
      out = co_await entry->task(*ctx, inv);
    else
      out = entry->now(*ctx, inv);
  } catch (const std::exception& e) {
    out = rejected_text(std::string("internal: ") + e.what());
  }
  inv.responder.settle(std::move(out));
}

}  // namespace

Outcome rejected_text(std::string_view text) {
  Outcome o{false, {}};
  wire::write_string(o.json, text);
  return o;
}

std::string not_found_text(std::string_view name) {
  std::string out = "Command ";
  out.append(name).append(" not found");
  return out;
}

bool dispatch(std::span<const CommandEntry> table, Context& ctx, runtime::Runtime& rt, Invocation inv) {
  auto entry = std::ranges::find(table, inv.command, &CommandEntry::name);
  if (entry == table.end()) return false;
  auto run = [entry = &*entry, &ctx, &rt](Invocation inv, bool waited) {
    if (entry->now && !waited)
      inv.responder.settle(entry->now(ctx, inv));
    else
      rt.spawn_detached(run_task(entry, &ctx, std::move(inv)));
  };
  if (entry->family == Family::None) {
    run(std::move(inv), false);
    return true;
  }
  ctx.lanes.enter(entry->family, [run, inv = std::move(inv)](Turn turn, bool waited) mutable {
    // Stored in inv, the turn travels with the call and is kept as long as inv is.
    inv.turn = std::move(turn);
    run(std::move(inv), waited);
  });
  return true;
}

}  // namespace qm::desktop::commands
