/*
 * Holds three independent records as plain data, each with a table that ties its wire keys to its
 * members. They refer to channels, threads and messages by id only, so whoever uses them has to
 * look the targets up. Optional members keep "not given" apart from zero or an empty text, and no
 * rule between fields is checked here.
 */
#pragma once
// Records that point at channels and messages from outside a message: how far the user has
// read, the saved list, and messages waiting to be posted.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "wire/codec.hpp"

namespace qm::model {

using wire::Timestamp;
using wire::Uuid;

struct ReadState {
  Uuid channel_id;
  std::optional<Uuid> last_read_id;
  std::optional<Uuid> last_message_id;
  std::uint32_t mention_count = 0;
  // None means that no count was given, which is not the same as 0 unread. Test for a value before
  // using it as a number.
  std::optional<std::uint32_t> unread_count;

  static constexpr std::string_view wire_name = "ReadState";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    // "unread_count" stands last and is defaulted, so a four-element array form is a whole record;
    // a new field placed after it needs the same care.
    return std::tuple{field("channel_id", &ReadState::channel_id), field("last_read_id", &ReadState::last_read_id),
                      field("last_message_id", &ReadState::last_message_id),
                      field("mention_count", &ReadState::mention_count),
                      defaulted("unread_count", &ReadState::unread_count)};
  }
  bool operator==(const ReadState&) const = default;
};

struct SavedItem {
  Uuid id;
  // Either id may be none independently of the other, so code that opens a saved item must handle
  // a missing message, a missing channel or both.
  std::optional<Uuid> message_id;
  std::optional<Uuid> channel_id;
  std::optional<std::string> note;
  // The three optional times are separate facts: the record allows a completed item whose reminder
  // never fired, and a reminder time already in the past.
  std::optional<Timestamp> remind_at;
  std::optional<Timestamp> reminded_at;
  std::optional<Timestamp> completed_at;
  Timestamp created_at;

  static constexpr std::string_view wire_name = "SavedItem";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &SavedItem::id),
                      field("message_id", &SavedItem::message_id),
                      field("channel_id", &SavedItem::channel_id),
                      field("note", &SavedItem::note),
                      field("remind_at", &SavedItem::remind_at),
                      field("reminded_at", &SavedItem::reminded_at),
                      field("completed_at", &SavedItem::completed_at),
                      field("created_at", &SavedItem::created_at)};
  }
  bool operator==(const SavedItem&) const = default;
};

struct ScheduledMessage {
  Uuid id;
  Uuid channel_id;
  std::optional<Uuid> thread_id;
  bool also_in_channel = false;
  std::string content;
  // Nothing here requires this to be later than created_at.
  Timestamp send_at;
  Timestamp created_at;

  static constexpr std::string_view wire_name = "ScheduledMessage";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &ScheduledMessage::id),
                      field("channel_id", &ScheduledMessage::channel_id),
                      field("thread_id", &ScheduledMessage::thread_id),
                      field("also_in_channel", &ScheduledMessage::also_in_channel),
                      field("content", &ScheduledMessage::content),
                      field("send_at", &ScheduledMessage::send_at),
                      field("created_at", &ScheduledMessage::created_at)};
  }
  bool operator==(const ScheduledMessage&) const = default;
};

}  // namespace qm::model
