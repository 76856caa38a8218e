#pragma once
// Files the server stores: inside messages, as the answer to an upload, in the "cloud_ready"
// signal, and as the argument of the download command.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <tuple>

#include "wire/codec.hpp"

namespace qm::model {

using wire::Timestamp;
using wire::Uuid;

// How long the server keeps a stored file.
struct AttachmentRetention {
  Timestamp expires_at;
  std::uint8_t extensions = 0;

  static constexpr std::string_view wire_name = "AttachmentRetention";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("expires_at", &AttachmentRetention::expires_at),
                      field("extensions", &AttachmentRetention::extensions)};
  }
  bool operator==(const AttachmentRetention&) const = default;
};

struct Attachment {
  Uuid id;
  std::string filename;
  std::string content_type;
  std::uint64_t size = 0;
  std::optional<AttachmentRetention> retention;  // never written as null

  static constexpr std::string_view wire_name = "Attachment";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    using wire::Omit;
    return std::tuple{field("id", &Attachment::id), field("filename", &Attachment::filename),
                      field("content_type", &Attachment::content_type), field("size", &Attachment::size),
                      defaulted("retention", &Attachment::retention, std::nullopt, Omit::IfNone)};
  }
  bool operator==(const Attachment&) const = default;
};

// The "attachment" argument of a command, from the command's parsed arguments.
std::expected<Attachment, wire::Error> attachment_from_argument(wire::Value v);

}  // namespace qm::model
