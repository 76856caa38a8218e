/*
 * Maps each record to JSON through a static wire_fields() tuple of keys and member pointers, which
 * serves both reading and writing. Only VoiceNote nests another record, its speakers; the other
 * links are ids, such as Task::project_id and VoiceNoteLine::note_id. The structs hold no checks
 * between members, so code that uses them must not assume that related values agree.
 */
#pragma once
// Work items that reach the client in gateway events: tasks and projects, AI suggestions,
// and voice notes with their speakers and transcript lines. The client passes them on to the
// interface unchanged; every key is written back, none as null.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/enums.hpp"
#include "wire/codec.hpp"

namespace qm::model {

using wire::Date;
using wire::Timestamp;
using wire::Uuid;

// Equality covers all members, updated_at included, so two copies of a task that differ only in
// that time are unequal.
struct Task {
  Uuid id;
  std::string title;
  std::optional<std::string> notes;
  // Without the initialiser a plain `Task t;` would hold an indeterminate status.
  TaskStatus status = TaskStatus::Inbox;
  // A link by id only; nothing here ensures that a GtdProject with this id is at hand.
  std::optional<Uuid> project_id;
  std::vector<std::string> contexts;
  std::optional<Date> due_date;
  std::optional<std::string> waiting_for;
  std::optional<Uuid> message_id;
  std::optional<Uuid> channel_id;
  // Not tied to status: either can change without the other, so code that relies on both must look
  // at both.
  std::optional<Timestamp> completed_at;
  Timestamp created_at;
  Timestamp updated_at;

  static constexpr std::string_view wire_name = "Task";
  static auto wire_fields() {
    using wire::field;
    // The strings are the JSON keys. Renaming a C++ member leaves the JSON as it was, as long as
    // its string here stays the same.
    return std::tuple{field("id", &Task::id),
                      field("title", &Task::title),
                      field("notes", &Task::notes),
                      field("status", &Task::status),
                      field("project_id", &Task::project_id),
                      field("contexts", &Task::contexts),
                      field("due_date", &Task::due_date),
                      field("waiting_for", &Task::waiting_for),
                      field("message_id", &Task::message_id),
                      field("channel_id", &Task::channel_id),
                      field("completed_at", &Task::completed_at),
                      field("created_at", &Task::created_at),
                      field("updated_at", &Task::updated_at)};
  }
  bool operator==(const Task&) const = default;
};

// Holds no list of its tasks; the link runs the other way, from Task::project_id.
struct GtdProject {
  Uuid id;
  std::string name;
  std::optional<std::string> notes;
  ProjectStatus status = ProjectStatus::Active;
  Timestamp created_at;
  Timestamp updated_at;

  static constexpr std::string_view wire_name = "GtdProject";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &GtdProject::id),
                      field("name", &GtdProject::name),
                      field("notes", &GtdProject::notes),
                      field("status", &GtdProject::status),
                      field("created_at", &GtdProject::created_at),
                      field("updated_at", &GtdProject::updated_at)};
  }
  bool operator==(const GtdProject&) const = default;
};

// A proposal to take something in a message up as a task or a calendar event.
struct AiSuggestion {
  Uuid id;
  Uuid message_id;
  Uuid channel_id;
  // One set of members serves every kind: the date, the times and the location stay optional
  // whichever kind is set, so a reader must test each before use.
  AiSuggestionKind kind = AiSuggestionKind::Task;
  std::string title;
  std::optional<Date> due_date;
  // Start and end are separately optional, so a suggestion can hold a start with no end.
  std::optional<Timestamp> starts_at;
  std::optional<Timestamp> ends_at;
  // Stands beside the times and does not replace them: setting it clears neither starts_at nor
  // ends_at.
  bool all_day = false;
  std::optional<std::string> location;
  std::vector<Uuid> attendee_ids;

  static constexpr std::string_view wire_name = "AiSuggestion";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &AiSuggestion::id),
                      field("message_id", &AiSuggestion::message_id),
                      field("channel_id", &AiSuggestion::channel_id),
                      field("kind", &AiSuggestion::kind),
                      field("title", &AiSuggestion::title),
                      field("due_date", &AiSuggestion::due_date),
                      field("starts_at", &AiSuggestion::starts_at),
                      field("ends_at", &AiSuggestion::ends_at),
                      field("all_day", &AiSuggestion::all_day),
                      field("location", &AiSuggestion::location),
                      field("attendee_ids", &AiSuggestion::attendee_ids)};
  }
  bool operator==(const AiSuggestion&) const = default;
};

// Carries no note id, so an entry taken out of VoiceNote::speakers no longer tells which note it
// belongs to.
struct VoiceNoteSpeaker {
  Uuid user_id;
  std::uint32_t lines = 0;
  // In milliseconds, 32 bits reach 4,294,967,295, which is about 49.7 days.
  std::uint32_t speaking_ms = 0;

  static constexpr std::string_view wire_name = "VoiceNoteSpeaker";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("user_id", &VoiceNoteSpeaker::user_id), field("lines", &VoiceNoteSpeaker::lines),
                      field("speaking_ms", &VoiceNoteSpeaker::speaking_ms)};
  }
  bool operator==(const VoiceNoteSpeaker&) const = default;
};

// Holds no transcript lines; those are separate VoiceNoteLine records that name their note by id.
struct VoiceNote {
  Uuid id;
  Uuid channel_id;
  std::optional<Uuid> started_by;
  Timestamp started_at;
  // ended_at, ended_by and status are independent members, so an end time may be present without a
  // user who ended the note.
  std::optional<Timestamp> ended_at;
  std::optional<Uuid> ended_by;
  VoiceNoteStatus status = VoiceNoteStatus::Live;
  std::optional<std::string> title;
  std::optional<std::string> summary;
  std::optional<Uuid> message_id;
  std::optional<std::string> error;
  // Order counts in operator==: the same speakers listed in another order make two notes unequal.
  std::vector<VoiceNoteSpeaker> speakers;

  static constexpr std::string_view wire_name = "VoiceNote";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &VoiceNote::id),
                      field("channel_id", &VoiceNote::channel_id),
                      field("started_by", &VoiceNote::started_by),
                      field("started_at", &VoiceNote::started_at),
                      field("ended_at", &VoiceNote::ended_at),
                      field("ended_by", &VoiceNote::ended_by),
                      field("status", &VoiceNote::status),
                      field("title", &VoiceNote::title),
                      field("summary", &VoiceNote::summary),
                      field("message_id", &VoiceNote::message_id),
                      field("error", &VoiceNote::error),
                      field("speakers", &VoiceNote::speakers)};
  }
  bool operator==(const VoiceNote&) const = default;
};

// One transcribed line of a voice note.
struct VoiceNoteLine {
  Uuid id;
  Uuid note_id;
  // Repeats the channel beside the note id, so a line can be placed in its channel without looking
  // up the note.
  Uuid channel_id;
  // Optional here but required in VoiceNoteSpeaker, so a line without a user cannot be matched to
  // a speaker entry.
  std::optional<Uuid> user_id;
  Timestamp spoken_at;
  std::uint32_t duration_ms = 0;
  std::string text;

  static constexpr std::string_view wire_name = "VoiceNoteLine";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &VoiceNoteLine::id),
                      field("note_id", &VoiceNoteLine::note_id),
                      field("channel_id", &VoiceNoteLine::channel_id),
                      field("user_id", &VoiceNoteLine::user_id),
                      field("spoken_at", &VoiceNoteLine::spoken_at),
                      field("duration_ms", &VoiceNoteLine::duration_ms),
                      field("text", &VoiceNoteLine::text)};
  }
  bool operator==(const VoiceNoteLine&) const = default;
};

}  // namespace qm::model
