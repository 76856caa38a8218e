#include "shell/session_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/stored_file.hpp"
#include "wire/json.hpp"
#include "wire/reader.hpp"
#include "wire/uuid_v7.hpp"

namespace qm::desktop::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSessionId = "session.id";
constexpr std::string_view kLastServer = "last_server";
constexpr std::string_view kLegacySession = "session.json";

// The folder with its parents, the folder itself private to the user.
std::expected<void, std::string> make_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(files::path_error("cannot create", folder, ec.value()));
  if (::chmod(folder.c_str(), 0700) != 0) return std::unexpected(files::path_error("cannot protect", folder, errno));
  return {};
}

// The file in the private folder, made when missing.
std::expected<void, std::string> store_file(const fs::path& path, std::string_view bytes) {
  if (auto made = make_folder(path.parent_path()); !made) return made;
  return files::write_atomically(path, bytes);
}

template <class T>
std::expected<T, std::string> unavailable(const platform::CredentialError& e) {
  return std::unexpected(e.message);
}

}  // namespace

std::expected<fs::path, std::string> user_data_folder(std::string_view app_id) {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && *data_home == '/') return fs::path(data_home) / app_id;
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return fs::path(home) / ".local" / "share" / app_id;
  return std::unexpected("the application data folder is unknown: neither XDG_DATA_HOME nor HOME is set");
}

std::expected<void, std::string> remove_file_if_present(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::unexpected(files::path_error("cannot delete", path, errno));
}

std::expected<std::optional<wire::Uuid>, std::string> SessionStore::read_session_file() const {
  if (!folder_) return std::unexpected(folder_.error());
  if (auto gone = remove_file_if_present(*folder_ / kLegacySession); !gone) return std::unexpected(gone.error());
  fs::path file = *folder_ / kSessionId;
  auto content = files::read_whole(file);
  if (!content) return std::unexpected(content.error());
  if (!*content) return std::optional<wire::Uuid>{};
  if ((*content)->size() == 16) {
    wire::Uuid id;
    std::memcpy(id.bytes.data(), (*content)->data(), 16);
    return std::optional<wire::Uuid>(id);
  }
  if (auto gone = remove_file_if_present(file); !gone) return std::unexpected(gone.error());
  return std::optional<wire::Uuid>{};
}

std::expected<void, std::string> SessionStore::clear_in(const fs::path& folder) const {
  auto id = read_session_file();
  if (!id) return std::unexpected(id.error());
  if (!*id) return {};
  // The id goes first: a failure below leaves a credential that nothing names any more.
  if (auto gone = remove_file_if_present(folder / kSessionId); !gone) return gone;
  if (auto removed = credentials_.remove((*id)->to_string()); !removed) return unavailable<void>(removed.error());
  return {};
}

std::expected<void, std::string> SessionStore::clear_stored_session() const {
  if (!folder_) return std::unexpected(folder_.error());
  return clear_in(*folder_);
}

std::expected<void, std::string> SessionStore::save_session(std::string_view server_url, std::string_view token,
                                                            bool auto_login) const {
  if (!folder_) return std::unexpected(folder_.error());
  if (auto cleared = clear_in(*folder_); !cleared) return cleared;
  if (auto_login) {
    wire::Uuid id = wire::new_uuid_v7();
    std::string account = id.to_string();
    model::StoredSession stored{std::string(server_url), model::Secret(std::string(token))};
    if (auto written = credentials_.write(account, wire::to_json(stored)); !written)
      return unavailable<void>(written.error());
    std::string_view bytes(reinterpret_cast<const char*>(id.bytes.data()), id.bytes.size());
    if (auto saved = store_file(*folder_ / kSessionId, bytes); !saved) {
      (void)credentials_.remove(account);
      return saved;
    }
  }
  (void)store_file(*folder_ / kLastServer, server_url);
  return {};
}

std::expected<std::optional<model::StoredSession>, std::string> SessionStore::load_stored_session() const {
  auto id = read_session_file();
  if (!id) return std::unexpected(id.error());
  if (!*id) return std::optional<model::StoredSession>{};
  auto secret = credentials_.read((*id)->to_string());
  if (!secret) return unavailable<std::optional<model::StoredSession>>(secret.error());
  if (!*secret) {
    if (auto gone = remove_file_if_present(*folder_ / kSessionId); !gone) return std::unexpected(gone.error());
    return std::optional<model::StoredSession>{};
  }
  // The record conceals its content in errors: the message never quotes the token.
  auto stored = wire::from_text<model::StoredSession>(**secret);
  if (!stored) return std::unexpected(stored.error().text());
  return std::optional<model::StoredSession>(std::move(*stored));
}

std::optional<std::string> SessionStore::last_server() const {
  if (!folder_) return std::nullopt;
  auto content = files::read_whole(*folder_ / kLastServer);
  if (!content || !*content || !wire::valid_utf8(**content)) return std::nullopt;
  return std::move(**content);
}

}  // namespace qm::desktop::shell
