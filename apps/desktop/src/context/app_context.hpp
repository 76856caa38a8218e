#pragma once
// The application's fixed description: identity, its one window, the page's security policy,
// the updater's settings, the embedded interface and the built-in operations' permissions.
// Built once at start-up and only read afterwards.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/app_identifier.hpp"
#include "context/assets.hpp"
#include "context/permissions.hpp"

namespace qm::desktop::context {

inline constexpr std::string_view kProductName = "Vantrel Vedov";
inline constexpr std::string_view kVersion = "1.7.0";
inline constexpr std::string_view kIdentifier = shell::kAppIdentifier;
inline constexpr std::string_view kPackageName = "qm-desktop";
inline constexpr std::string_view kDescription =
    "Vantrel Vedov desktop application: a GTK shell around the web interface and the client core";

inline constexpr std::string_view kSecurityPolicy =
    "default-src 'self' ipc: http://ipc.localhost; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' data: blob: "
    "https: http: qmfile: http://qmfile.localhost; media-src 'self' blob: mediastream:; connect-src 'self' ipc: "
    "http://ipc.localhost ws: wss: http: https:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; worker-src "
    "'self' blob:";

struct WindowConfig {
  std::string_view label = "main";
  std::string_view title = kProductName;
  double width = 1280.0;
  double height = 820.0;
  int min_width = 940;
  int min_height = 600;
  bool decorations = false;
  bool transparent = true;
  bool shadow = false;
  bool drag_drop = true;
};

struct UpdaterConfig {
  std::string pubkey;  // base64 of the public-key file; empty when the build has none
  bool require_signed_version = true;
  std::string_view install_mode = "passive";
};

struct Version {
  unsigned major = 0, minor = 0, patch = 0;
};

// "1.7.0" → {1, 7, 0}; none unless exactly three dot-separated numbers.
std::optional<Version> parse_version(std::string_view text);

struct AppContext {
  WindowConfig window;
  Version version;
  std::optional<std::string> dev_server;  // development builds only: the interface's dev server
  UpdaterConfig updater;
  AssetProvider assets;
  std::span<const unsigned char> icon_png;  // the 32 × 32 default window icon
};

// Checks the constants and builds the context around `assets`.
std::expected<AppContext, std::string> build_app_context(const AssetTable& assets);

}  // namespace qm::desktop::context
