/*
 * Looks up a media type by the lower-cased extension of a file name in a table built into the
 * program.
 */
#include "files/mime.hpp"

#include <algorithm>
#include <utility>

#include "wire/text.hpp"

namespace qm::desktop::files {

namespace {

constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
#include "files/mime_table.inc"
};

constexpr std::string_view kUnknown = "application/octet-stream";

}  // namespace

std::string guess_mime_type(std::string_view name) {
  if (std::size_t slash = name.find_last_of('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::size_t dot = name.rfind('.');
  // For "a.tar.GZ" the key is "gz"; ".profile" has its only dot at 0 and counts as having no
  // extension.
  if (dot == std::string_view::npos || dot == 0 || !wire::valid_utf8(name)) return std::string(kUnknown);
  std::string ext = wire::ascii_lower(name.substr(dot + 1));
  // The binary search needs the table sorted by extension in byte order, with lower-case keys; a
  // row out of place may not be found.
  auto it = std::lower_bound(std::begin(kTypes), std::end(kTypes), ext,
                             [](const auto& row, const std::string& key) { return row.first < key; });
  if (it == std::end(kTypes) || it->first != ext) return std::string(kUnknown);
  return std::string(it->second);
}

}  // namespace qm::desktop::files
