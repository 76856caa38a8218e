/*
 * Picks one of three places for a file on the server and turns it into a request path. The pick is
 * made once, in choose, and travels as a variant; api_path visits it, so a new alternative does
 * not compile until it has a path.
 */
#pragma once
// Where the server keeps a downloadable file.

#include <optional>
#include <string>
#include <variant>

#include "wire/uuid.hpp"

namespace qm::desktop::files {

struct AttachmentRef {
  struct Attachment {
    wire::Uuid id;
  };
  struct Library {
    wire::Uuid id;
  };
  struct Notice {
    wire::Uuid notice_id;
    wire::Uuid file_id;
  };
  std::variant<Attachment, Library, Notice> where;

  // A notice id wins over the library flag.
  static AttachmentRef choose(const wire::Uuid& id, bool library, const std::optional<wire::Uuid>& notice_id) {
    // The same id names the file inside the notice here, giving "/notices/<notice_id>/files/<id>".
    if (notice_id) return {Notice{*notice_id, id}};
    if (library) return {Library{id}};
    return {Attachment{id}};
  }

  // The path after "/api/v1".
  std::string api_path() const {
    struct Visit {
      std::string operator()(const Attachment& a) const { return "/attachments/" + a.id.to_string(); }
      std::string operator()(const Library& l) const { return "/ai/knowledge/" + l.id.to_string() + "/original"; }
      std::string operator()(const Notice& n) const {
        return "/notices/" + n.notice_id.to_string() + "/files/" + n.file_id.to_string();
      }
    };
    return std::visit(Visit{}, where);
  }
};

}  // namespace qm::desktop::files
