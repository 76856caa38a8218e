#pragma once
// What the update server offers: release versions and their order, the server's answer to a
// check, and what the interface is told about an offered release.

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "wire/codec.hpp"

namespace qm::desktop::shell {

// A semantic version: MAJOR.MINOR.PATCH, optional pre-release identifiers after "-" and build
// metadata after "+". Ordered by precedence, where build metadata does not count.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::string build;

  // Exactly one version and nothing else; the error says what is wrong.
  static std::expected<Version, std::string> parse(std::string_view text);
  std::string text() const;
  std::strong_ordering precedence(const Version& other) const;
};

// The build's architecture as `uname -m` names it ("x86_64", "aarch64").
std::string_view build_architecture();
// The key of the running platform in a release's "platforms": "linux-" and the architecture.
std::string platform_key();

// A release the server offers for this platform.
struct Release {
  Version version;
  std::optional<std::string> notes;  // as received; none when absent or only white space
  std::optional<std::string> date;   // the publication date, written for the interface
  std::string url;                   // where the executable is downloaded
  std::string signature;             // the manifest's "signature" text
};

// Reads the server's answer to a check. None when the offer is not newer than `current`; an
// offer without a download for `platform` fails, as does anything that does not read.
std::expected<std::optional<Release>, std::string> read_release(std::string_view json, std::string_view platform,
                                                                const Version& current);

// An RFC 3339 date and time written as "2025-01-31 9:05:00.0 +09:00:00": date, time without a
// leading zero in the hour and with the fraction's trailing zeros dropped (one digit kept),
// and the offset in hours, minutes and seconds.
std::expected<std::string, std::string> format_release_date(std::string_view rfc3339);

// The answer of `check_update` when a release is offered.
struct UpdateInfo {
  std::string version;
  std::string current;
  std::optional<std::string> notes;
  std::optional<std::string> date;

  static constexpr std::string_view wire_name = "UpdateInfo";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("version", &UpdateInfo::version), field("current", &UpdateInfo::current),
                      field("notes", &UpdateInfo::notes), field("date", &UpdateInfo::date)};
  }
  bool operator==(const UpdateInfo&) const = default;
};

// The payload of "update-progress".
struct UpdateProgress {
  std::uint64_t downloaded = 0;        // bytes received so far in this attempt
  std::optional<std::uint64_t> total;  // the announced length; none without a readable one

  static constexpr std::string_view wire_name = "UpdateProgress";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("downloaded", &UpdateProgress::downloaded), field("total", &UpdateProgress::total)};
  }
  bool operator==(const UpdateProgress&) const = default;
};

}  // namespace qm::desktop::shell
