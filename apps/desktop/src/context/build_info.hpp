#pragma once
// What the interface learns of the build: the version and the two server addresses.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "wire/codec.hpp"

namespace qm::desktop::context {

// White space around removed, then every trailing "/"; none when nothing is left.
std::optional<std::string> trim_server_url(std::string_view text);

struct BuildInfo {
  std::string version;
  std::optional<std::string> default_server;
  std::optional<std::string> update_server;

  static constexpr std::string_view wire_name = "BuildInfo";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("version", &BuildInfo::version), field("default_server", &BuildInfo::default_server),
                      field("update_server", &BuildInfo::update_server)};
  }
  bool operator==(const BuildInfo&) const = default;
};

// `default_server` is the run's own (the build's, or --server).
BuildInfo build_info(const std::optional<std::string>& default_server);

}  // namespace qm::desktop::context
