#pragma once
// The gateway event stream: every text frame is one ServerEvent, tagged by "t" with its
// content in "d". Events without data are written as {"t":"<name>"}.

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "model/enums.hpp"
#include "model/pending.hpp"
#include "model/people.hpp"
#include "model/ready.hpp"
#include "model/signal.hpp"
#include "wire/adjacent.hpp"
#include "wire/collections.hpp"

namespace qm::model {

using wire::Timestamp;

// The records of the events that carry fields of their own. Each exists only inside its
// event and bears its variant's name; records of one shape share one declaration.
namespace events {

template <wire::FixedName Name>
struct ChannelMessage {
  Uuid channel_id;
  Uuid message_id;
  static constexpr std::string_view wire_name = Name.view();
  static auto wire_fields() {
    return std::tuple{wire::field("channel_id", &ChannelMessage::channel_id),
                      wire::field("message_id", &ChannelMessage::message_id)};
  }
  bool operator==(const ChannelMessage&) const = default;
};
using MessageDelete = ChannelMessage<"MessageDelete">;
using DmReceipt = ChannelMessage<"DmReceipt">;
using DmHidden = ChannelMessage<"DmHidden">;

template <wire::FixedName Name>
struct ChannelUser {
  Uuid channel_id;
  Uuid user_id;
  static constexpr std::string_view wire_name = Name.view();
  static auto wire_fields() {
    return std::tuple{wire::field("channel_id", &ChannelUser::channel_id), wire::field("user_id", &ChannelUser::user_id)};
  }
  bool operator==(const ChannelUser&) const = default;
};
using TypingStart = ChannelUser<"TypingStart">;
using VoiceLeave = ChannelUser<"VoiceLeave">;
using ChannelMemberAdd = ChannelUser<"ChannelMemberAdd">;
using ChannelMemberRemove = ChannelUser<"ChannelMemberRemove">;

// A removal named by one id under the key Key.
template <wire::FixedName Name, wire::FixedName Key>
struct Removed {
  Uuid id;
  static constexpr std::string_view wire_name = Name.view();
  static auto wire_fields() { return std::tuple{wire::field(Key.view(), &Removed::id)}; }
  bool operator==(const Removed&) const = default;
};
using ChannelRemove = Removed<"ChannelRemove", "channel_id">;
using RoleRemove = Removed<"RoleRemove", "role_id">;
using GroupRemove = Removed<"GroupRemove", "group_id">;
using SavedRemove = Removed<"SavedRemove", "id">;
using ScheduledRemove = Removed<"ScheduledRemove", "id">;
using TaskRemove = Removed<"TaskRemove", "id">;
using ProjectRemove = Removed<"ProjectRemove", "id">;
using AiSuggestionClosed = Removed<"AiSuggestionClosed", "id">;

struct PresenceUpdate {
  Uuid user_id;
  bool online = false;
  bool auto_away = false;
  static constexpr std::string_view wire_name = "PresenceUpdate";
  static auto wire_fields() {
    using R = PresenceUpdate;
    return std::tuple{wire::field("user_id", &R::user_id), wire::field("online", &R::online),
                      wire::defaulted("auto_away", &R::auto_away)};
  }
  bool operator==(const PresenceUpdate&) const = default;
};

struct PresenceDevices {
  wire::UuidMap<std::vector<ClientDevice>> devices;  // user -> the devices online
  std::vector<Uuid> auto_away;                       // users away automatically
  static constexpr std::string_view wire_name = "PresenceDevices";
  static auto wire_fields() {
    using R = PresenceDevices;
    return std::tuple{wire::field("devices", &R::devices), wire::defaulted("auto_away", &R::auto_away)};
  }
  bool operator==(const PresenceDevices&) const = default;
};

struct DmCall {
  Uuid channel_id;
  Uuid id;
  Uuid caller_id;
  Uuid callee_id;
  CallStatus status{};
  static constexpr std::string_view wire_name = "DmCall";
  static auto wire_fields() {
    using R = DmCall;
    using wire::field;
    return std::tuple{field("channel_id", &R::channel_id), field("id", &R::id), field("caller_id", &R::caller_id),
                      field("callee_id", &R::callee_id), field("status", &R::status)};
  }
  bool operator==(const DmCall&) const = default;
};

struct Signal {
  Uuid from;
  Uuid transfer_id;
  RtcSignal signal;
  static constexpr std::string_view wire_name = "Signal";
  static auto wire_fields() {
    using R = Signal;
    return std::tuple{wire::field("from", &R::from), wire::field("transfer_id", &R::transfer_id),
                      wire::field("signal", &R::signal)};
  }
  bool operator==(const Signal&) const = default;
};

struct ReactionUpdate {
  Uuid channel_id;
  Uuid message_id;
  std::vector<pending::Reaction> reactions;  // the message's whole list after the change
  static constexpr std::string_view wire_name = "ReactionUpdate";
  static auto wire_fields() {
    using R = ReactionUpdate;
    return std::tuple{wire::field("channel_id", &R::channel_id), wire::field("message_id", &R::message_id),
                      wire::field("reactions", &R::reactions)};
  }
  bool operator==(const ReactionUpdate&) const = default;
};

struct Notify {
  Uuid channel_id;
  Uuid message_id;
  NotificationKind reason{};
  static constexpr std::string_view wire_name = "Notify";
  static auto wire_fields() {
    using R = Notify;
    return std::tuple{wire::field("channel_id", &R::channel_id), wire::field("message_id", &R::message_id),
                      wire::field("reason", &R::reason)};
  }
  bool operator==(const Notify&) const = default;
};

struct ActivityUpdate {
  std::uint32_t unseen = 0;
  static constexpr std::string_view wire_name = "ActivityUpdate";
  static auto wire_fields() { return std::tuple{wire::field("unseen", &ActivityUpdate::unseen)}; }
  bool operator==(const ActivityUpdate&) const = default;
};

struct ThreadUpdate {
  Uuid thread_id;
  Uuid channel_id;
  bool following = false;
  bool unread = false;
  std::optional<std::uint32_t> unread_count;
  static constexpr std::string_view wire_name = "ThreadUpdate";
  static auto wire_fields() {
    using R = ThreadUpdate;
    using wire::field;
    return std::tuple{field("thread_id", &R::thread_id), field("channel_id", &R::channel_id),
                      field("following", &R::following), field("unread", &R::unread),
                      field("unread_count", &R::unread_count)};
  }
  bool operator==(const ThreadUpdate&) const = default;
};

struct VoiceMove {
  Uuid from_channel_id;
  Uuid channel_id;
  Uuid moved_by;
  static constexpr std::string_view wire_name = "VoiceMove";
  static auto wire_fields() {
    using R = VoiceMove;
    return std::tuple{wire::field("from_channel_id", &R::from_channel_id), wire::field("channel_id", &R::channel_id),
                      wire::field("moved_by", &R::moved_by)};
  }
  bool operator==(const VoiceMove&) const = default;
};

struct GtdReviewed {
  Timestamp at;
  static constexpr std::string_view wire_name = "GtdReviewed";
  static auto wire_fields() { return std::tuple{wire::field("at", &GtdReviewed::at)}; }
  bool operator==(const GtdReviewed&) const = default;
};

}  // namespace events

struct ServerEvent {
  template <wire::FixedName Name, class T>
  using Of = wire::Carrying<Name, T>;

  using Ready = Of<"Ready", ReadyPayload>;
  using HeartbeatAck = wire::Unit<"HeartbeatAck">;
  using MessageCreate = Of<"MessageCreate", pending::Message>;
  using MessageUpdate = Of<"MessageUpdate", pending::Message>;
  using MessageDelete = events::MessageDelete;
  using ChannelUpsert = Of<"ChannelUpsert", pending::Channel>;
  using ChannelRemove = events::ChannelRemove;
  using MemberUpsert = Of<"MemberUpsert", pending::Member>;
  using RoleUpsert = Of<"RoleUpsert", pending::Role>;
  using RoleRemove = events::RoleRemove;
  using MeUpdate = Of<"MeUpdate", Me>;
  using PresenceUpdate = events::PresenceUpdate;
  using PresenceDevices = events::PresenceDevices;
  using TypingStart = events::TypingStart;
  using VoiceJoin = Of<"VoiceJoin", pending::VoiceParticipant>;
  using DmCall = events::DmCall;
  using VoiceLeave = events::VoiceLeave;
  using ChannelModeration = Of<"ChannelModeration", pending::ChannelModeration>;
  using VoiceNoteUpdate = Of<"VoiceNoteUpdate", pending::VoiceNote>;
  using VoiceNoteLine = Of<"VoiceNoteLine", pending::VoiceNoteLine>;
  using Signal = events::Signal;
  using ReactionUpdate = events::ReactionUpdate;
  using ChannelMemberAdd = events::ChannelMemberAdd;
  using ChannelMemberRemove = events::ChannelMemberRemove;
  using GroupUpsert = Of<"GroupUpsert", pending::UserGroup>;
  using GroupRemove = events::GroupRemove;
  using OrgUpdate = Of<"OrgUpdate", std::vector<pending::OrgUnit>>;
  using CommandsUpdate = Of<"CommandsUpdate", std::vector<pending::SlashCommand>>;
  using Notify = events::Notify;
  using ReadUpdate = Of<"ReadUpdate", pending::ReadState>;
  using DmReceipt = events::DmReceipt;
  using DmHidden = events::DmHidden;
  using ActivityUpdate = events::ActivityUpdate;
  using ThreadUpdate = events::ThreadUpdate;
  using SectionsUpdate = Of<"SectionsUpdate", std::vector<pending::SidebarSection>>;
  using CategoriesUpdate = Of<"CategoriesUpdate", std::vector<pending::ChannelCategory>>;
  using SavedUpsert = Of<"SavedUpsert", pending::SavedItem>;
  using SavedRemove = events::SavedRemove;
  using ScheduledUpsert = Of<"ScheduledUpsert", pending::ScheduledMessage>;
  using ScheduledRemove = events::ScheduledRemove;
  using Ephemeral = Of<"Ephemeral", pending::Message>;
  using VoiceMove = events::VoiceMove;
  using CalendarSync = wire::Unit<"CalendarSync">;
  using NoticesSync = wire::Unit<"NoticesSync">;
  using ApprovalsSync = wire::Unit<"ApprovalsSync">;
  using LeaveCalendarSync = wire::Unit<"LeaveCalendarSync">;
  using TaskUpsert = Of<"TaskUpsert", pending::Task>;
  using TaskRemove = events::TaskRemove;
  using ProjectUpsert = Of<"ProjectUpsert", pending::GtdProject>;
  using ProjectRemove = events::ProjectRemove;
  using GtdReviewed = events::GtdReviewed;
  using ClientConfigChanged = wire::Unit<"ClientConfigChanged">;
  using AiSuggestion = Of<"AiSuggestion", pending::AiSuggestion>;
  using AiSuggestionClosed = events::AiSuggestionClosed;

  static constexpr std::string_view wire_name = "ServerEvent";
  static constexpr std::string_view wire_tag = "t";
  static constexpr std::string_view wire_content = "d";
  // The order is the variants' index, which the gateway client acts on.
  using wire_cases = wire::Cases<
      wire::Case<"ready", Ready>, wire::Case<"heartbeat_ack", HeartbeatAck>,
      wire::Case<"message_create", MessageCreate>, wire::Case<"message_update", MessageUpdate>,
      wire::Case<"message_delete", MessageDelete>, wire::Case<"channel_upsert", ChannelUpsert>,
      wire::Case<"channel_remove", ChannelRemove>, wire::Case<"member_upsert", MemberUpsert>,
      wire::Case<"role_upsert", RoleUpsert>, wire::Case<"role_remove", RoleRemove>,
      wire::Case<"me_update", MeUpdate>, wire::Case<"presence_update", PresenceUpdate>,
      wire::Case<"presence_devices", PresenceDevices>, wire::Case<"typing_start", TypingStart>,
      wire::Case<"voice_join", VoiceJoin>, wire::Case<"dm_call", DmCall>, wire::Case<"voice_leave", VoiceLeave>,
      wire::Case<"channel_moderation", ChannelModeration>, wire::Case<"voice_note_update", VoiceNoteUpdate>,
      wire::Case<"voice_note_line", VoiceNoteLine>, wire::Case<"signal", Signal>,
      wire::Case<"reaction_update", ReactionUpdate>, wire::Case<"channel_member_add", ChannelMemberAdd>,
      wire::Case<"channel_member_remove", ChannelMemberRemove>, wire::Case<"group_upsert", GroupUpsert>,
      wire::Case<"group_remove", GroupRemove>, wire::Case<"org_update", OrgUpdate>,
      wire::Case<"commands_update", CommandsUpdate>, wire::Case<"notify", Notify>,
      wire::Case<"read_update", ReadUpdate>, wire::Case<"dm_receipt", DmReceipt>, wire::Case<"dm_hidden", DmHidden>,
      wire::Case<"activity_update", ActivityUpdate>, wire::Case<"thread_update", ThreadUpdate>,
      wire::Case<"sections_update", SectionsUpdate>, wire::Case<"categories_update", CategoriesUpdate>,
      wire::Case<"saved_upsert", SavedUpsert>, wire::Case<"saved_remove", SavedRemove>,
      wire::Case<"scheduled_upsert", ScheduledUpsert>, wire::Case<"scheduled_remove", ScheduledRemove>,
      wire::Case<"ephemeral", Ephemeral>, wire::Case<"voice_move", VoiceMove>,
      wire::Case<"calendar_sync", CalendarSync>, wire::Case<"notices_sync", NoticesSync>,
      wire::Case<"approvals_sync", ApprovalsSync>, wire::Case<"leave_calendar_sync", LeaveCalendarSync>,
      wire::Case<"task_upsert", TaskUpsert>, wire::Case<"task_remove", TaskRemove>,
      wire::Case<"project_upsert", ProjectUpsert>, wire::Case<"project_remove", ProjectRemove>,
      wire::Case<"gtd_reviewed", GtdReviewed>, wire::Case<"client_config_changed", ClientConfigChanged>,
      wire::Case<"ai_suggestion", AiSuggestion>, wire::Case<"ai_suggestion_closed", AiSuggestionClosed>>;
  wire_cases::variant value;

  bool operator==(const ServerEvent&) const = default;
};

}  // namespace qm::model
