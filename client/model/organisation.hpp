#pragma once
// The organisation chart and the named groups of users.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "wire/codec.hpp"

namespace qm::model {

using wire::Uuid;

// One unit of the chart; units form a tree through "parent_id", a unit without one is a root.
struct OrgUnit {
  Uuid id;
  std::optional<Uuid> parent_id;
  std::string name;
  std::int32_t position = 0;
  std::optional<Uuid> leader_id;

  static constexpr std::string_view wire_name = "OrgUnit";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &OrgUnit::id), field("parent_id", &OrgUnit::parent_id), field("name", &OrgUnit::name),
                      field("position", &OrgUnit::position), field("leader_id", &OrgUnit::leader_id)};
  }
  bool operator==(const OrgUnit&) const = default;
};

struct UserGroup {
  Uuid id;
  std::string handle;
  std::string name;
  std::optional<std::string> description;
  std::vector<Uuid> member_ids;

  static constexpr std::string_view wire_name = "UserGroup";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &UserGroup::id), field("handle", &UserGroup::handle), field("name", &UserGroup::name),
                      field("description", &UserGroup::description), field("member_ids", &UserGroup::member_ids)};
  }
  bool operator==(const UserGroup&) const = default;
};

}  // namespace qm::model
