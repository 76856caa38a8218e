#pragma once
// The records of a chat message.

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/attachment.hpp"
#include "model/chat_tool.hpp"
#include "model/embed.hpp"
#include "model/offer.hpp"
#include "model/reaction.hpp"
#include "model/thread.hpp"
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

// One chat message and everything it carries. Lists and booleans have no default: a message
// without "buttons" is refused rather than read with none.
struct Message {
  Uuid id;
  Uuid channel_id;
  MessageAuthor author;
  std::string content;
  std::vector<Embed> embeds;
  std::vector<Uuid> mentions;
  bool mention_everyone = false;
  std::optional<Uuid> reply_to;
  std::vector<Attachment> attachments;
  std::vector<P2pFile> p2p_files;
  Timestamp created_at;
  std::optional<Timestamp> edited_at;
  std::optional<Uuid> thread_id;
  bool also_in_channel = false;
  std::optional<ThreadSummary> thread;
  std::vector<Reaction> reactions;
  bool mention_here = false;
  std::vector<Button> buttons;
  std::optional<CommandInvocation> command;
  std::optional<MessageDeletion> deleted;
  std::optional<ReplyPreview> reply_preview;
  std::optional<ForwardedFrom> forwarded_from;  // left out when none
  std::optional<ChatTool> chat_tool;            // left out when none

  static constexpr std::string_view wire_name = "Message";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    using wire::Omit;
    return std::tuple{field("id", &Message::id),
                      field("channel_id", &Message::channel_id),
                      field("author", &Message::author),
                      field("content", &Message::content),
                      field("embeds", &Message::embeds),
                      field("mentions", &Message::mentions),
                      field("mention_everyone", &Message::mention_everyone),
                      field("reply_to", &Message::reply_to),
                      field("attachments", &Message::attachments),
                      field("p2p_files", &Message::p2p_files),
                      field("created_at", &Message::created_at),
                      field("edited_at", &Message::edited_at),
                      field("thread_id", &Message::thread_id),
                      field("also_in_channel", &Message::also_in_channel),
                      field("thread", &Message::thread),
                      field("reactions", &Message::reactions),
                      field("mention_here", &Message::mention_here),
                      field("buttons", &Message::buttons),
                      field("command", &Message::command),
                      defaulted("deleted", &Message::deleted),
                      defaulted("reply_preview", &Message::reply_preview),
                      defaulted("forwarded_from", &Message::forwarded_from, std::nullopt, Omit::IfNone),
                      defaulted("chat_tool", &Message::chat_tool, std::nullopt, Omit::IfNone)};
  }
  bool operator==(const Message&) const = default;
};

}  // namespace qm::model
