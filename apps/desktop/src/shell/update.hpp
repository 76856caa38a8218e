#pragma once
// Update check and self-update. A check asks the update server whether a release newer than
// this build exists and keeps what it found in `Pending`; an installation downloads that
// release once, with progress events for the page, checks its signature against the build's
// key, puts it in place of the executable and starts it.
//
// The check address is the update server (or, without one, the signed-in server) followed by
// "/updates/check/linux/<arch>/<version>". Only https is spoken; a loopback server's local
// development certificate is trusted, with every proxy off.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "api/http.hpp"
#include "runtime/async_mutex.hpp"
#include "runtime/runtime.hpp"
#include "shell/app_state.hpp"
#include "shell/update_release.hpp"

namespace qm::desktop::shell {

inline constexpr std::string_view kCheckPath = "/updates/check/{{target}}/{{arch}}/{{current_version}}";
inline constexpr std::size_t kManifestLimit = std::size_t{1} << 20;
inline constexpr std::uint64_t kDownloadLimit = std::uint64_t{1} << 30;

// How this program updates itself; the defaults are the build's own.
struct UpdaterSettings {
  // The build's update server (blanks and trailing "/" removed); none: the signed-in server.
  std::optional<std::string> server;
  std::string current_version;
  // Base64 of the release signing key's public-key file; without one nothing is installed.
  std::string public_key;
  // The file replaced; none: the running executable.
  std::optional<std::filesystem::path> target;
  // Where local development certificates are looked up.
  std::filesystem::path base_folder;
  // Bounds the whole check, and the connection and any stall of the download.
  std::chrono::seconds time_limit{30};
  // Start the new executable after installing it (off in tests and qm-probe).
  bool restart = true;

  static UpdaterSettings from_build();
};

// An offered release and what was settled when it was found.
struct Update {
  Release release;
  std::string current_version;
  api::HttpSettings http;  // the check's transport settings, trusted roots and proxies included
  std::string public_key;

  UpdateInfo info() const;
};

// The update that the last successful check found and that is not installed yet.
class Pending {
 public:
  explicit Pending(UpdaterSettings settings = UpdaterSettings::from_build()) : settings_(std::move(settings)) {}
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  const UpdaterSettings& settings() const { return settings_; }

  runtime::Task<std::optional<Update>> take();
  // Replaces what is held (none empties it).
  runtime::Task<> put(std::optional<Update> update);

 private:
  const UpdaterSettings settings_;
  runtime::AsyncMutex mutex_;
  std::optional<Update> update_;
};

// Texts shown to the user.
inline constexpr std::string_view kBadAddress = "업데이트 서버 주소가 잘못되었습니다 (";
inline constexpr std::string_view kCertificateError = "로컬 업데이트 인증서 오류 ";
inline constexpr std::string_view kUnusableAddress = "업데이트 서버 주소를 쓸 수 없습니다: ";
inline constexpr std::string_view kCheckFailed = "업데이트를 확인하지 못했습니다: ";
inline constexpr std::string_view kNothingPending = "설치할 업데이트가 없습니다. 다시 확인해 주세요.";
inline constexpr std::string_view kInstallFailed = "업데이트를 설치하지 못했습니다: ";

// None when no release is offered or no server is known; the error is the text for the user.
runtime::Task<std::expected<std::optional<UpdateInfo>, std::string>> check_update(runtime::Runtime& rt, AppState& state,
                                                                                  Pending& pending);

// Installs the pending update, reporting "update-progress" through the state's sinks. With
// restart on, success does not return; without, it answers normally.
runtime::Task<std::expected<void, std::string>> install_update(runtime::Runtime& rt, AppState& state, Pending& pending);

}  // namespace qm::desktop::shell
