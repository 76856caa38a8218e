/*
 * Cleans the server addresses given by the run and by the build's settings and hands them to the
 * interface together with the version; a blank address becomes none.
 */
#include "context/build_info.hpp"
#include "context/app_context.hpp"

#include "base/build_settings.hpp"

namespace qm::desktop::context {

std::optional<std::string> trim_server_url(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kBlank) - first + 1);
  while (text.ends_with('/')) text.remove_suffix(1);
  // Text made of slashes alone, such as "//", passes the blank check above and ends up empty here.
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

BuildInfo build_info(const std::optional<std::string>& default_server) {
  return BuildInfo{
      .version = std::string(kVersion),
      .default_server = default_server ? trim_server_url(*default_server) : std::nullopt,
      .update_server = trim_server_url(shell::update_server_setting()),
  };
}

}  // namespace qm::desktop::context
