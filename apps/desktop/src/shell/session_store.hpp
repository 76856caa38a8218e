#pragma once
// What automatic sign-in keeps between runs: the server and token of the last sign-in that
// asked for it, and the address of the last server signed in to.
//
// The token lives only in the credential store, under an account named by a random session
// id (a version-7 UUID in lower-case text); the data folder holds that id ("session.id",
// exactly its 16 bytes) and the last server ("last_server", the address as UTF-8 text). Both
// files are 0600 and replaced atomically; the folder is 0700. An older "session.json" is never
// read, only deleted. There is at most one stored session: every save clears the last one
// first.
//
// The operations block on files and the session bus: run them on the blocking pool.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_identifier.hpp"
#include "model/session.hpp"
#include "platform/credential_store.hpp"
#include "wire/uuid.hpp"

namespace qm::desktop::shell {

// $XDG_DATA_HOME/<app id>, else $HOME/.local/share/<app id>; an error text when neither is set.
std::expected<std::filesystem::path, std::string> user_data_folder(std::string_view app_id = kAppIdentifier);

class SessionStore {
 public:
  using Folder = std::expected<std::filesystem::path, std::string>;
  SessionStore(Folder folder = user_data_folder(), std::string app_id = std::string(kAppIdentifier))
      : folder_(std::move(folder)), credentials_(std::move(app_id)) {}

  const Folder& folder() const { return folder_; }

  // Clears what was stored, then keeps (server, token) for automatic sign-in when asked, and
  // always records the server as the last one. A failing last-server write is ignored.
  std::expected<void, std::string> save_session(std::string_view server_url, std::string_view token,
                                                bool auto_login) const;
  // The stored session, or none when nothing is stored (a lost credential forgets the id).
  std::expected<std::optional<model::StoredSession>, std::string> load_stored_session() const;
  std::expected<void, std::string> clear_stored_session() const;
  // The last server's address exactly as written, or none; never an error.
  std::optional<std::string> last_server() const;

  // The id in "session.id": none when missing or of the wrong length (that file is deleted).
  std::expected<std::optional<wire::Uuid>, std::string> read_session_file() const;

 private:
  std::expected<void, std::string> clear_in(const std::filesystem::path& folder) const;

  Folder folder_;
  platform::CredentialStore credentials_;
};

// Deletes the file; a missing one counts as deleted.
std::expected<void, std::string> remove_file_if_present(const std::filesystem::path& path);

}  // namespace qm::desktop::shell
