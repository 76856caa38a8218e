#pragma once
// The records of a chat message.

#include <optional>
#include <string>
#include <tuple>

#include "wire/codec.hpp"

namespace qm::model {

using wire::Timestamp;
using wire::Uuid;

// Who wrote a message: a user, a webhook, both or neither, always with a name.
struct MessageAuthor {
  std::optional<Uuid> user_id;
  std::optional<Uuid> webhook_id;
  std::string name;
  std::optional<std::string> avatar_url;
  bool is_bot = false;

  static constexpr std::string_view wire_name = "MessageAuthor";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("user_id", &MessageAuthor::user_id), field("webhook_id", &MessageAuthor::webhook_id),
                      field("name", &MessageAuthor::name), field("avatar_url", &MessageAuthor::avatar_url),
                      field("is_bot", &MessageAuthor::is_bot)};
  }
  bool operator==(const MessageAuthor&) const = default;
};

// Where a forwarded message came from.
struct ForwardedFrom {
  std::string author_name;
  Timestamp created_at;

  static constexpr std::string_view wire_name = "ForwardedFrom";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("author_name", &ForwardedFrom::author_name),
                      field("created_at", &ForwardedFrom::created_at)};
  }
  bool operator==(const ForwardedFrom&) const = default;
};

// That a message was deleted, when, and by whom.
struct MessageDeletion {
  Timestamp deleted_at;
  std::optional<Uuid> deleted_by;

  static constexpr std::string_view wire_name = "MessageDeletion";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("deleted_at", &MessageDeletion::deleted_at),
                      field("deleted_by", &MessageDeletion::deleted_by)};
  }
  bool operator==(const MessageDeletion&) const = default;
};

}  // namespace qm::model
