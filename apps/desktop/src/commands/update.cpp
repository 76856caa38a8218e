// The update commands: the check, and the installation of what it found.

#include "commands/table.hpp"

namespace qm::desktop::commands {

runtime::Task<Outcome> check_update(Context& ctx, Invocation&) {
  auto found = co_await shell::check_update(ctx.rt, ctx.state, ctx.pending);
  if (!found) co_return rejected_text(found.error());
  if (!*found) co_return resolved_null();
  co_return resolved(**found);
}

// Answers only when nothing restarts the program: on failure, or where restarting is off.
runtime::Task<Outcome> install_update(Context& ctx, Invocation&) {
  auto installed = co_await shell::install_update(ctx.rt, ctx.state, ctx.pending);
  if (!installed) co_return rejected_text(installed.error());
  co_return resolved_null();
}

}  // namespace qm::desktop::commands
