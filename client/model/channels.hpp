#pragma once
// Channels and how they are arranged for the signed-in user: the user's own settings for a
// channel, the sections of the sidebar and the channel categories.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/enums.hpp"
#include "model/people.hpp"
#include "wire/codec.hpp"

namespace qm::model {

// The signed-in user's own settings for one channel.
struct ChannelMembership {
  bool starred = false;
  bool muted = false;
  bool notify_all = false;
  std::optional<Uuid> section_id;

  static constexpr std::string_view wire_name = "ChannelMembership";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    return std::tuple{field("starred", &ChannelMembership::starred), field("muted", &ChannelMembership::muted),
                      defaulted("notify_all", &ChannelMembership::notify_all),
                      field("section_id", &ChannelMembership::section_id)};
  }
  bool operator==(const ChannelMembership&) const = default;
};

// Sections and categories share their fields; the name in error texts tells them apart.
template <class Self>
struct PlacedGroup {
  Uuid id;
  std::string name;
  std::int32_t position = 0;

  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &Self::id), field("name", &Self::name), field("position", &Self::position)};
  }
  bool operator==(const PlacedGroup&) const = default;
};

struct SidebarSection : PlacedGroup<SidebarSection> {
  static constexpr std::string_view wire_name = "SidebarSection";
};

struct ChannelCategory : PlacedGroup<ChannelCategory> {
  static constexpr std::string_view wire_name = "ChannelCategory";
};

struct Channel {
  Uuid id;
  ChannelKind kind = ChannelKind::Text;
  std::string name;
  std::optional<std::string> topic;
  std::int32_t position = 0;
  bool is_private = false;
  std::optional<Uuid> org_unit_id;
  std::vector<User> recipients;
  std::uint64_t my_permissions = 0;
  std::optional<ChannelMembership> membership;
  std::optional<Uuid> category_id;

  static constexpr std::string_view wire_name = "Channel";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    // "category_id" alone may be missing from the array form, and alone is left out when none.
    return std::tuple{field("id", &Channel::id),
                      field("kind", &Channel::kind),
                      field("name", &Channel::name),
                      field("topic", &Channel::topic),
                      field("position", &Channel::position),
                      field("is_private", &Channel::is_private),
                      field("org_unit_id", &Channel::org_unit_id),
                      field("recipients", &Channel::recipients),
                      field("my_permissions", &Channel::my_permissions),
                      field("membership", &Channel::membership),
                      defaulted("category_id", &Channel::category_id, std::optional<Uuid>{}, wire::Omit::IfNone)};
  }
  bool operator==(const Channel&) const = default;
};

}  // namespace qm::model
