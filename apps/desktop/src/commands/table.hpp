#pragma once
// The program's own commands, by name, and the bodies that the table names.

#include <span>

#include "commands/context.hpp"
#include "commands/dispatch.hpp"

namespace qm::desktop::commands {

std::span<const CommandEntry> command_table();

// Runs `inv` through the command table; false when no command has its name.
inline bool dispatch(Context& ctx, Invocation inv) { return dispatch(command_table(), ctx, ctx.rt, std::move(inv)); }

// Bodies run as tasks.
runtime::Task<Outcome> delete_channel(Context&, Invocation&);
runtime::Task<Outcome> delete_role(Context&, Invocation&);
runtime::Task<Outcome> delete_webhook(Context&, Invocation&);
runtime::Task<Outcome> set_overwrite(Context&, Invocation&);
runtime::Task<Outcome> delete_overwrite(Context&, Invocation&);
runtime::Task<Outcome> api_call(Context&, Invocation&);
runtime::Task<Outcome> set_tray_unread(Context&, Invocation&);
runtime::Task<Outcome> notification_status(Context&, Invocation&);
runtime::Task<Outcome> test_notification(Context&, Invocation&);
runtime::Task<Outcome> open_notification_settings(Context&, Invocation&);
runtime::Task<Outcome> check_update(Context&, Invocation&);
runtime::Task<Outcome> install_update(Context&, Invocation&);
// Run on the calling thread.
Outcome choose_login_visibility(Context&, Invocation&);
Outcome build_info(Context&, Invocation&);

}  // namespace qm::desktop::commands
