#pragma once
// A file offered straight from a user's desktop, as it travels inside a message.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <tuple>

#include "wire/codec.hpp"

namespace qm::model {

using wire::Uuid;

struct P2pFile {
  Uuid offer_id;
  std::string filename;
  std::string content_type;
  std::uint64_t size = 0;
  bool withdrawn = false;
  std::optional<Uuid> cloud_attachment_id;  // never written as null

  static constexpr std::string_view wire_name = "P2pFile";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    using wire::Omit;
    return std::tuple{field("offer_id", &P2pFile::offer_id),
                      field("filename", &P2pFile::filename),
                      field("content_type", &P2pFile::content_type),
                      field("size", &P2pFile::size),
                      defaulted("withdrawn", &P2pFile::withdrawn),
                      defaulted("cloud_attachment_id", &P2pFile::cloud_attachment_id, std::nullopt, Omit::IfNone)};
  }
  bool operator==(const P2pFile&) const = default;
};

// An offer handed back by the interface, from a command's parsed arguments.
std::expected<P2pFile, wire::Error> p2p_file_from_argument(wire::Value v);

}  // namespace qm::model
