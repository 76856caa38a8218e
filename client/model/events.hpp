#pragma once
// The gateway event stream: every text frame is one ServerEvent, tagged by "t" with its
// content in "d". Events without data are written as {"t":"<name>"}.

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

#include "model/channels.hpp"
#include "model/commands.hpp"
#include "model/enums.hpp"
#include "model/members.hpp"
#include "model/message.hpp"
#include "model/organisation.hpp"
#include "model/people.hpp"
#include "model/reaction.hpp"
#include "model/read_state.hpp"
#include "model/ready.hpp"
#include "model/roles.hpp"
#include "model/signal.hpp"
#include "model/voice.hpp"
#include "model/work.hpp"
#include "wire/adjacent.hpp"
#include "wire/collections.hpp"

namespace qm::model {

using wire::Timestamp;

// The records of the events that carry fields of their own. Each exists only inside its
// event and is named in messages as its struct variant; records of one shape share one
// declaration.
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
using MessageDelete = ChannelMessage<"variant ServerEvent::MessageDelete">;
using DmReceipt = ChannelMessage<"variant ServerEvent::DmReceipt">;
using DmHidden = ChannelMessage<"variant ServerEvent::DmHidden">;

template <wire::FixedName Name>
struct ChannelUser {
  Uuid channel_id;
  Uuid user_id;
  static constexpr std::string_view wire_name = Name.view();
  static auto wire_fields() {
    return std::tuple{wire::field("channel_id", &ChannelUser::channel_id),
                      wire::field("user_id", &ChannelUser::user_id)};
  }
  bool operator==(const ChannelUser&) const = default;
};
using TypingStart = ChannelUser<"variant ServerEvent::TypingStart">;
using VoiceLeave = ChannelUser<"variant ServerEvent::VoiceLeave">;
using ChannelMemberAdd = ChannelUser<"variant ServerEvent::ChannelMemberAdd">;
using ChannelMemberRemove = ChannelUser<"variant ServerEvent::ChannelMemberRemove">;

// A removal named by one id under the key Key.
template <wire::FixedName Name, wire::FixedName Key>
struct Removed {
  Uuid id;
  static constexpr std::string_view wire_name = Name.view();
  static auto wire_fields() { return std::tuple{wire::field(Key.view(), &Removed::id)}; }
  bool operator==(const Removed&) const = default;
};
using ChannelRemove = Removed<"variant ServerEvent::ChannelRemove", "channel_id">;
using RoleRemove = Removed<"variant ServerEvent::RoleRemove", "role_id">;
using GroupRemove = Removed<"variant ServerEvent::GroupRemove", "group_id">;
using SavedRemove = Removed<"variant ServerEvent::SavedRemove", "id">;
using ScheduledRemove = Removed<"variant ServerEvent::ScheduledRemove", "id">;
using TaskRemove = Removed<"variant ServerEvent::TaskRemove", "id">;
using ProjectRemove = Removed<"variant ServerEvent::ProjectRemove", "id">;
using AiSuggestionClosed = Removed<"variant ServerEvent::AiSuggestionClosed", "id">;

struct PresenceUpdate {
  Uuid user_id;
  bool online = false;
  bool auto_away = false;
  static constexpr std::string_view wire_name = "variant ServerEvent::PresenceUpdate";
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
  static constexpr std::string_view wire_name = "variant ServerEvent::PresenceDevices";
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
  static constexpr std::string_view wire_name = "variant ServerEvent::DmCall";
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
  static constexpr std::string_view wire_name = "variant ServerEvent::Signal";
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
  std::vector<Reaction> reactions;  // the message's whole list after the change
  static constexpr std::string_view wire_name = "variant ServerEvent::ReactionUpdate";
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
  static constexpr std::string_view wire_name = "variant ServerEvent::Notify";
  static auto wire_fields() {
    using R = Notify;
    return std::tuple{wire::field("channel_id", &R::channel_id), wire::field("message_id", &R::message_id),
                      wire::field("reason", &R::reason)};
  }
  bool operator==(const Notify&) const = default;
};

struct ActivityUpdate {
  std::uint32_t unseen = 0;
  static constexpr std::string_view wire_name = "variant ServerEvent::ActivityUpdate";
  static auto wire_fields() { return std::tuple{wire::field("unseen", &ActivityUpdate::unseen)}; }
  bool operator==(const ActivityUpdate&) const = default;
};

struct ThreadUpdate {
  Uuid thread_id;
  Uuid channel_id;
  bool following = false;
  bool unread = false;
  std::optional<std::uint32_t> unread_count;
  static constexpr std::string_view wire_name = "variant ServerEvent::ThreadUpdate";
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
  static constexpr std::string_view wire_name = "variant ServerEvent::VoiceMove";
  static auto wire_fields() {
    using R = VoiceMove;
    return std::tuple{wire::field("from_channel_id", &R::from_channel_id), wire::field("channel_id", &R::channel_id),
                      wire::field("moved_by", &R::moved_by)};
  }
  bool operator==(const VoiceMove&) const = default;
};

struct GtdReviewed {
  Timestamp at;
  static constexpr std::string_view wire_name = "variant ServerEvent::GtdReviewed";
  static auto wire_fields() { return std::tuple{wire::field("at", &GtdReviewed::at)}; }
  bool operator==(const GtdReviewed&) const = default;
};

}  // namespace events

struct ServerEvent {
  template <wire::FixedName Name, class T>
  using Of = wire::Carrying<Name, T>;

  using Ready = Of<"Ready", ReadyPayload>;
  using HeartbeatAck = wire::Unit<"variant ServerEvent::HeartbeatAck">;
  using MessageCreate = Of<"MessageCreate", model::Message>;
  using MessageUpdate = Of<"MessageUpdate", model::Message>;
  using MessageDelete = events::MessageDelete;
  using ChannelUpsert = Of<"ChannelUpsert", model::Channel>;
  using ChannelRemove = events::ChannelRemove;
  using MemberUpsert = Of<"MemberUpsert", model::Member>;
  using RoleUpsert = Of<"RoleUpsert", model::Role>;
  using RoleRemove = events::RoleRemove;
  using MeUpdate = Of<"MeUpdate", Me>;
  using PresenceUpdate = events::PresenceUpdate;
  using PresenceDevices = events::PresenceDevices;
  using TypingStart = events::TypingStart;
  using VoiceJoin = Of<"VoiceJoin", model::VoiceParticipant>;
  using DmCall = events::DmCall;
  using VoiceLeave = events::VoiceLeave;
  using ChannelModeration = Of<"ChannelModeration", model::ChannelModeration>;
  using VoiceNoteUpdate = Of<"VoiceNoteUpdate", model::VoiceNote>;
  using VoiceNoteLine = Of<"VoiceNoteLine", model::VoiceNoteLine>;
  using Signal = events::Signal;
  using ReactionUpdate = events::ReactionUpdate;
  using ChannelMemberAdd = events::ChannelMemberAdd;
  using ChannelMemberRemove = events::ChannelMemberRemove;
  using GroupUpsert = Of<"GroupUpsert", model::UserGroup>;
  using GroupRemove = events::GroupRemove;
  using OrgUpdate = Of<"OrgUpdate", std::vector<model::OrgUnit>>;
  using CommandsUpdate = Of<"CommandsUpdate", std::vector<model::SlashCommand>>;
  using Notify = events::Notify;
  using ReadUpdate = Of<"ReadUpdate", model::ReadState>;
  using DmReceipt = events::DmReceipt;
  using DmHidden = events::DmHidden;
  using ActivityUpdate = events::ActivityUpdate;
  using ThreadUpdate = events::ThreadUpdate;
  using SectionsUpdate = Of<"SectionsUpdate", std::vector<model::SidebarSection>>;
  using CategoriesUpdate = Of<"CategoriesUpdate", std::vector<model::ChannelCategory>>;
  using SavedUpsert = Of<"SavedUpsert", model::SavedItem>;
  using SavedRemove = events::SavedRemove;
  using ScheduledUpsert = Of<"ScheduledUpsert", model::ScheduledMessage>;
  using ScheduledRemove = events::ScheduledRemove;
  using Ephemeral = Of<"Ephemeral", model::Message>;
  using VoiceMove = events::VoiceMove;
  using CalendarSync = wire::Unit<"variant ServerEvent::CalendarSync">;
  using NoticesSync = wire::Unit<"variant ServerEvent::NoticesSync">;
  using ApprovalsSync = wire::Unit<"variant ServerEvent::ApprovalsSync">;
  using LeaveCalendarSync = wire::Unit<"variant ServerEvent::LeaveCalendarSync">;
  using TaskUpsert = Of<"TaskUpsert", model::Task>;
  using TaskRemove = events::TaskRemove;
  using ProjectUpsert = Of<"ProjectUpsert", model::GtdProject>;
  using ProjectRemove = events::ProjectRemove;
  using GtdReviewed = events::GtdReviewed;
  using ClientConfigChanged = wire::Unit<"variant ServerEvent::ClientConfigChanged">;
  using AiSuggestion = Of<"AiSuggestion", model::AiSuggestion>;
  using AiSuggestionClosed = events::AiSuggestionClosed;

  // In the variants' order, which the gateway client acts on.
  std::variant<Ready, HeartbeatAck, MessageCreate, MessageUpdate, MessageDelete, ChannelUpsert, ChannelRemove,
               MemberUpsert, RoleUpsert, RoleRemove, MeUpdate, PresenceUpdate, PresenceDevices, TypingStart, VoiceJoin,
               DmCall, VoiceLeave, ChannelModeration, VoiceNoteUpdate, VoiceNoteLine, Signal, ReactionUpdate,
               ChannelMemberAdd, ChannelMemberRemove, GroupUpsert, GroupRemove, OrgUpdate, CommandsUpdate, Notify,
               ReadUpdate, DmReceipt, DmHidden, ActivityUpdate, ThreadUpdate, SectionsUpdate, CategoriesUpdate,
               SavedUpsert, SavedRemove, ScheduledUpsert, ScheduledRemove, Ephemeral, VoiceMove, CalendarSync,
               NoticesSync, ApprovalsSync, LeaveCalendarSync, TaskUpsert, TaskRemove, ProjectUpsert, ProjectRemove,
               GtdReviewed, ClientConfigChanged, AiSuggestion, AiSuggestionClosed>
      value;

  static constexpr std::string_view wire_name = "ServerEvent";
  static constexpr std::string_view wire_tag = "t";
  static constexpr std::string_view wire_content = "d";
  static constexpr std::array<std::string_view, 54> wire_variants{"ready",
                                                                  "heartbeat_ack",
                                                                  "message_create",
                                                                  "message_update",
                                                                  "message_delete",
                                                                  "channel_upsert",
                                                                  "channel_remove",
                                                                  "member_upsert",
                                                                  "role_upsert",
                                                                  "role_remove",
                                                                  "me_update",
                                                                  "presence_update",
                                                                  "presence_devices",
                                                                  "typing_start",
                                                                  "voice_join",
                                                                  "dm_call",
                                                                  "voice_leave",
                                                                  "channel_moderation",
                                                                  "voice_note_update",
                                                                  "voice_note_line",
                                                                  "signal",
                                                                  "reaction_update",
                                                                  "channel_member_add",
                                                                  "channel_member_remove",
                                                                  "group_upsert",
                                                                  "group_remove",
                                                                  "org_update",
                                                                  "commands_update",
                                                                  "notify",
                                                                  "read_update",
                                                                  "dm_receipt",
                                                                  "dm_hidden",
                                                                  "activity_update",
                                                                  "thread_update",
                                                                  "sections_update",
                                                                  "categories_update",
                                                                  "saved_upsert",
                                                                  "saved_remove",
                                                                  "scheduled_upsert",
                                                                  "scheduled_remove",
                                                                  "ephemeral",
                                                                  "voice_move",
                                                                  "calendar_sync",
                                                                  "notices_sync",
                                                                  "approvals_sync",
                                                                  "leave_calendar_sync",
                                                                  "task_upsert",
                                                                  "task_remove",
                                                                  "project_upsert",
                                                                  "project_remove",
                                                                  "gtd_reviewed",
                                                                  "client_config_changed",
                                                                  "ai_suggestion",
                                                                  "ai_suggestion_closed"};

  bool operator==(const ServerEvent&) const = default;
};

}  // namespace qm::model
