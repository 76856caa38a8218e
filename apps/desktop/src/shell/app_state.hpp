#pragma once
// The desktop's application-wide state, shared by every command: for now the signed-in
// session and where events and alerts go. It is created empty at start-up and lives until the
// process ends.

#include <optional>
#include <string>
#include <utility>

#include "api/address.hpp"
#include "api/api_client.hpp"
#include "runtime/async_mutex.hpp"
#include "runtime/runtime.hpp"
#include "shell/sinks.hpp"
#include "wire/uuid.hpp"

namespace qm::desktop::shell {

// A signed-in session: the API client of the server and the user's own id.
struct Session {
  api::ApiClient client;
  wire::Uuid user_id;
};

class AppState {
 public:
  // `default_server` is the server the interface signs in to: the build's own, or the one a
  // run was started with (--server).
  explicit AppState(Sinks sinks = {}, std::optional<std::string> default_server = api::default_server_url())
      : sinks_(std::move(sinks)), default_server_(std::move(default_server)) {}

  // The page's event emission and the desktop alerts, fixed at start-up.
  const Sinks& sinks() const { return sinks_; }
  const std::optional<std::string>& default_server() const { return default_server_; }

  // A copy of the signed-in client, or none when nobody is signed in. The session lock is
  // held only while the copy is made.
  runtime::Task<std::optional<api::ApiClient>> signed_in_client();

  // Ends the session held so far and puts `next` in its place (none signs out).
  runtime::Task<> replace_session(std::optional<Session> next);

 private:
  Sinks sinks_;
  std::optional<std::string> default_server_;
  runtime::AsyncMutex session_mutex_;
  std::optional<Session> session_;
};

}  // namespace qm::desktop::shell
