#pragma once
// The desktop's application-wide state, shared by every command: for now the signed-in
// session. It is created empty at start-up and lives until the process ends.

#include <optional>

#include "api/api_client.hpp"
#include "runtime/async_mutex.hpp"
#include "runtime/runtime.hpp"
#include "wire/uuid.hpp"

namespace qm::desktop::shell {

// A signed-in session: the API client of the server and the user's own id.
struct Session {
  api::ApiClient client;
  wire::Uuid user_id;
};

class AppState {
 public:
  // A copy of the signed-in client, or none when nobody is signed in. The session lock is
  // held only while the copy is made.
  runtime::Task<std::optional<api::ApiClient>> signed_in_client();

  // Ends the session held so far and puts `next` in its place (none signs out).
  runtime::Task<> replace_session(std::optional<Session> next);

 private:
  runtime::AsyncMutex session_mutex_;
  std::optional<Session> session_;
};

}  // namespace qm::desktop::shell
