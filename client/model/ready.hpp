#pragma once
// The snapshot the server sends first on every gateway connection: the signed-in account and
// the whole workspace it sees.

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "model/enums.hpp"
#include "model/pending.hpp"
#include "model/people.hpp"
#include "wire/collections.hpp"

namespace qm::model {

struct ReadyPayload {
  Me me;
  std::vector<pending::Channel> channels;
  std::vector<pending::Member> members;
  wire::UuidMap<std::vector<ClientDevice>> online_devices;  // user -> the devices online
  std::vector<pending::Role> roles;
  std::vector<pending::VoiceParticipant> voice;
  std::vector<pending::ChannelModeration> channel_moderation;
  std::vector<pending::ReadState> reads;
  wire::UuidMap<Uuid> dm_receipts;  // direct-message channel -> message
  std::vector<pending::SidebarSection> sections;
  std::vector<pending::ChannelCategory> categories;
  std::vector<pending::UserGroup> groups;
  std::vector<pending::OrgUnit> org_units;
  std::vector<pending::SlashCommand> commands;
  std::vector<pending::SavedItem> saved;
  std::vector<pending::ScheduledMessage> scheduled;
  std::vector<Uuid> unread_threads;
  std::uint32_t activity_unseen = 0;
  wire::UuidMap<std::pair<Uuid, std::uint32_t>> thread_badges;  // thread -> (channel, count)

  static constexpr std::string_view wire_name = "ReadyPayload";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    using R = ReadyPayload;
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
