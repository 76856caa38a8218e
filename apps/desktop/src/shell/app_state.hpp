#pragma once
// The desktop's application-wide state, shared by every command: the signed-in session, where
// events and alerts go, and where sessions keep what they store. It is created empty at
// start-up and lives until the process ends.

#include <optional>
#include <string>
#include <utility>

#include "api/address.hpp"
#include "api/api_client.hpp"
#include "base/sinks.hpp"
#include "files/file_hub.hpp"
#include "media_room/owner.hpp"
#include "p2p/cloud.hpp"
#include "runtime/async_mutex.hpp"
#include "runtime/runtime.hpp"
#include "shell/session.hpp"
#include "wire/uuid.hpp"

namespace qm::desktop::shell {

class AppState {
 public:
  // `default_server` is the server the interface signs in to: the build's own, or the one a
  // run was started with (--server).
  explicit AppState(Sinks sinks = {}, std::optional<std::string> default_server = api::default_server_url(),
                    SessionSettings settings = SessionSettings())
      : sinks_(std::move(sinks)),
        media_(sinks_.emit),
        default_server_(std::move(default_server)),
        settings_(std::move(settings)) {}

  // The page's event emission and the desktop alerts, fixed at start-up.
  const Sinks& sinks() const { return sinks_; }
  const std::optional<std::string>& default_server() const { return default_server_; }
  const SessionSettings& session_settings() const { return settings_; }
  const SessionStore& store() const { return settings_.store; }
  // The transfers, picked and pasted files and image cache; emptied whenever a session ends.
  files::FileHub& files() { return files_; }
  // The requests for files through the server's storage; they outlive sessions and are
  // stopped at sign-out.
  sharing::CloudState& cloud() { return cloud_; }
  // The voice room the window is in; left whenever a session ends.
  media_room::MediaOwner& media() { return media_; }

  // The session slot while its lock is held (waiters are served in arrival order).
  class Slot {
   public:
    std::optional<Session>& operator*() const { return *session_; }
    std::optional<Session>* operator->() const { return session_; }

   private:
    friend class AppState;
    Slot(runtime::AsyncMutex::Lock lock, std::optional<Session>* session) : lock_(std::move(lock)), session_(session) {}
    runtime::AsyncMutex::Lock lock_;
    std::optional<Session>* session_;
  };
  runtime::Task<Slot> lock_session();

  // A copy of the signed-in client, or none when nobody is signed in. The session lock is
  // held only while the copy is made.
  runtime::Task<std::optional<api::ApiClient>> signed_in_client();

  // Ends the session held so far and puts `next` in its place (none signs out). Ending a
  // session clears the file hub and leaves the voice room.
  runtime::Task<> replace_session(std::optional<Session> next);

  // Takes the session out, leaving nobody signed in, for the caller to end where it releases
  // it: released off the runtime, its gateway task has unwound when the release returns.
  runtime::Task<std::optional<Session>> take_session();

 private:
  Sinks sinks_;
  media_room::MediaOwner media_;
  files::FileHub files_;
  sharing::CloudState cloud_;
  std::optional<std::string> default_server_;
  SessionSettings settings_;
  runtime::AsyncMutex session_mutex_;
  std::optional<Session> session_;
};

}  // namespace qm::desktop::shell
