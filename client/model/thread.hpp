/*
 * Two plain value types that describe themselves to the wire codec: `wire_name` gives the type's
 * name and `wire_fields()` pairs each key with a member pointer. Both compare member by member.
 */
#pragma once
// A message's place in a conversation: the preview of the message it answers, and the
// summary of the thread it starts.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "wire/codec.hpp"

namespace qm::model {

using wire::Timestamp;
using wire::Uuid;

struct ReplyPreview {
  std::optional<Uuid> author_id;
  std::string author_name;
  std::string excerpt;
  // Optional, so a preview can exist without a thread.
  std::optional<Uuid> thread_id;

  static constexpr std::string_view wire_name = "ReplyPreview";
  // The keys are separate strings, so renaming a member leaves the wire key unchanged. A new
  // member has to be added here too; equality picks it up without that.
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("author_id", &ReplyPreview::author_id), field("author_name", &ReplyPreview::author_name),
                      field("excerpt", &ReplyPreview::excerpt), field("thread_id", &ReplyPreview::thread_id)};
  }
  bool operator==(const ReplyPreview&) const = default;
};

struct ThreadSummary {
  // Starts at zero because a plain integer would otherwise be left uninitialised.
  std::uint32_t reply_count = 0;
  Timestamp last_reply_at;
  std::vector<Uuid> participant_ids;

  static constexpr std::string_view wire_name = "ThreadSummary";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("reply_count", &ThreadSummary::reply_count),
                      field("last_reply_at", &ThreadSummary::last_reply_at),
                      field("participant_ids", &ThreadSummary::participant_ids)};
  }
  bool operator==(const ThreadSummary&) const = default;
};

}  // namespace qm::model
