#include "context/app_context.hpp"

#include <charconv>

#include "base/build_settings.hpp"

extern "C" const unsigned char qm_default_icon_png[];
extern "C" const unsigned char qm_default_icon_png_end[];

namespace qm::desktop::context {

std::optional<Version> parse_version(std::string_view text) {
  unsigned parts[3] = {};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    auto [next, ec] = std::from_chars(p, end, parts[i]);
    if (ec != std::errc{} || next == p) return std::nullopt;
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
  }
  if (p != end) return std::nullopt;
  return Version{parts[0], parts[1], parts[2]};
}

std::expected<AppContext, std::string> build_app_context(const AssetTable& assets) {
  auto version = parse_version(kVersion);
  if (!version) return std::unexpected("the version is not a three-part version");
  if (!Permissions::decide("window|close", WindowConfig{}.label, true))
    return std::unexpected("the main window's label does not match its grants");
  std::optional<std::string> dev_server;
#ifdef QM_DEVELOPMENT_BUILD
  dev_server = "http://localhost:1420/";
#endif
  return AppContext{
      .window = {},
      .version = *version,
      .dev_server = std::move(dev_server),
      .updater = {.pubkey = std::string(shell::update_public_key_setting())},
      .assets = AssetProvider(assets, kSecurityPolicy),
      .icon_png = {qm_default_icon_png, static_cast<std::size_t>(qm_default_icon_png_end - qm_default_icon_png)},
  };
}

}  // namespace qm::desktop::context
