#pragma once
// Members that hold one name out of a closed set. The order of the names is the order of
// the "expected" list in messages; the names themselves are what travels.

#include "wire/codec.hpp"

namespace qm::model {

using wire::EnumNames;

enum class VoiceNoteStatus { Live, Summarizing, Done, Failed };
constexpr auto wire_enum(VoiceNoteStatus) {
  return EnumNames<4>{"VoiceNoteStatus", {"live", "summarizing", "done", "failed"}};
}

enum class AiSuggestionKind { Task, Event };
constexpr auto wire_enum(AiSuggestionKind) { return EnumNames<2>{"AiSuggestionKind", {"task", "event"}}; }

enum class CommandOptionType { Subcommand, String, Integer, Number, Boolean, User, Channel };
constexpr auto wire_enum(CommandOptionType) {
  return EnumNames<7>{"CommandOptionType", {"subcommand", "string", "integer", "number", "boolean", "user", "channel"}};
}

enum class ButtonStyle { Default, Primary, Danger };
constexpr auto wire_enum(ButtonStyle) { return EnumNames<3>{"ButtonStyle", {"default", "primary", "danger"}}; }

enum class ClientDevice { Desktop, Web, Mobile, Unknown };
constexpr auto wire_enum(ClientDevice) { return EnumNames<4>{"ClientDevice", {"desktop", "web", "mobile", "unknown"}}; }

enum class CallStatus { Ringing, Accepted, Declined, Ended };
constexpr auto wire_enum(CallStatus) {
  return EnumNames<4>{"CallStatus", {"ringing", "accepted", "declined", "ended"}};
}

enum class NotificationKind { Dm, Mention, Channel, Thread };
constexpr auto wire_enum(NotificationKind) {
  return EnumNames<4>{"NotificationKind", {"dm", "mention", "channel", "thread"}};
}

enum class TaskStatus { Inbox, Next, Waiting, Someday, Done };
constexpr auto wire_enum(TaskStatus) {
  return EnumNames<5>{"TaskStatus", {"inbox", "next", "waiting", "someday", "done"}};
}

enum class ProjectStatus { Active, Someday, Done };
constexpr auto wire_enum(ProjectStatus) { return EnumNames<3>{"ProjectStatus", {"active", "someday", "done"}}; }

enum class ChannelKind { Text, Voice, Dm };
constexpr auto wire_enum(ChannelKind) { return EnumNames<3>{"ChannelKind", {"text", "voice", "dm"}}; }

enum class OverwriteKind { Role, User };
constexpr auto wire_enum(OverwriteKind) { return EnumNames<2>{"OverwriteKind", {"role", "user"}}; }

enum class P2pRestartMode { Auto, Always, Off };
constexpr auto wire_enum(P2pRestartMode) { return EnumNames<3>{"P2pRestartMode", {"auto", "always", "off"}}; }

enum class RejectReason { Offline, Unavailable, Forbidden, Busy, NoConnection };
constexpr auto wire_enum(RejectReason) {
  return EnumNames<5>{"RejectReason", {"offline", "unavailable", "forbidden", "busy", "no_connection"}};
}

}  // namespace qm::model
