#pragma once
// What command bodies reach: the runtime they run on and the managed state of the shell.

#include <expected>

#include "api/api_client.hpp"
#include "api/login_choice.hpp"
#include "commands/command_error.hpp"
#include "commands/lane.hpp"
#include "files/file_shell.hpp"
#include "runtime/runtime.hpp"
#include "shell/app_state.hpp"
#include "shell/desktop.hpp"
#include "shell/update.hpp"

namespace qm::desktop::commands {

struct Context {
  runtime::Runtime& rt;
  shell::AppState& state;
  api::LoginChoice& choice;
  shell::Pending& pending;
  // The window, tray and notifications; none where no desktop runs (tests, qm-probe).
  shell::Desktop* desktop = nullptr;
  // The file dialogs and the system's file opener; none where no desktop runs.
  files::FileShell* file_shell = nullptr;
  // The window's lanes: the commands of one family in the order the page sent them.
  Lanes lanes;
};

// A copy of the signed-in client (sharing its HTTP clients), or the login-required error.
// The session lock is held only while the copy is made, never during a server call.
runtime::Task<std::expected<api::ApiClient, CommandError>> current_client(shell::AppState& state);

}  // namespace qm::desktop::commands
