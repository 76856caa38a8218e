/*
 * Gathers the records of the other model headers into one aggregate that is read in a single pass
 * from one table. Nested records are read by their own tables, while the maps are keyed by Uuid.
 * Ids are not checked between lists, so a channel id in reads or a user id in online_devices may
 * have no matching entry, and lookups must allow for that.
 */
#pragma once
// The snapshot the server sends first on every gateway connection: the signed-in account and
// the whole workspace it sees.

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "model/channels.hpp"
#include "model/commands.hpp"
#include "model/enums.hpp"
#include "model/members.hpp"
#include "model/organisation.hpp"
#include "model/people.hpp"
#include "model/read_state.hpp"
#include "model/roles.hpp"
#include "model/voice.hpp"
#include "wire/collections.hpp"

namespace qm::model {

struct ReadyPayload {
  Me me;
  std::vector<Channel> channels;
  std::vector<Member> members;
  // A user may be missing from the map or have an empty list, so handle both when looking for
  // devices.
  wire::UuidMap<std::vector<ClientDevice>> online_devices;  // user -> the devices online
  std::vector<Role> roles;
  std::vector<VoiceParticipant> voice;
  std::vector<ChannelModeration> channel_moderation;
  std::vector<ReadState> reads;
  wire::UuidMap<Uuid> dm_receipts;  // direct-message channel -> message
  std::vector<SidebarSection> sections;
  std::vector<ChannelCategory> categories;
  std::vector<UserGroup> groups;
  std::vector<OrgUnit> org_units;
  std::vector<SlashCommand> commands;
  std::vector<SavedItem> saved;
  std::vector<ScheduledMessage> scheduled;
  std::vector<Uuid> unread_threads;
  std::uint32_t activity_unseen = 0;
  // With thread T in channel C and a count of 3, the entry is T -> (C, 3); the channel comes first
  // in the pair.
  wire::UuidMap<std::pair<Uuid, std::uint32_t>> thread_badges;  // thread -> (channel, count)

  static constexpr std::string_view wire_name = "ReadyPayload";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    using R = ReadyPayload;
    // The defaulted entries may be missing from a snapshot, which then reads with empty
    // collections and an activity_unseen of 0. The plain list entries have no such fallback
    // declared, so changing one to defaulted would hide its absence.
    return std::tuple{field("me", &R::me),
                      field("channels", &R::channels),
                      field("members", &R::members),
                      defaulted("online_devices", &R::online_devices),
                      field("roles", &R::roles),
                      field("voice", &R::voice),
                      defaulted("channel_moderation", &R::channel_moderation),
                      field("reads", &R::reads),
                      defaulted("dm_receipts", &R::dm_receipts),
                      field("sections", &R::sections),
                      defaulted("categories", &R::categories),
                      field("groups", &R::groups),
                      defaulted("org_units", &R::org_units),
                      field("commands", &R::commands),
                      field("saved", &R::saved),
                      field("scheduled", &R::scheduled),
                      field("unread_threads", &R::unread_threads),
                      defaulted("activity_unseen", &R::activity_unseen),
                      defaulted("thread_badges", &R::thread_badges)};
  }
  bool operator==(const ReadyPayload&) const = default;
};

}  // namespace qm::model
