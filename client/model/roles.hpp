#pragma once
// Roles of the workspace and the permission overwrites of a channel. Permission sets are
// carried as exact 64-bit values; no bit is given a meaning here.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "model/enums.hpp"
#include "wire/codec.hpp"

namespace qm::model {

using wire::Uuid;

struct Role {
  Uuid id;
  std::string name;
  std::optional<std::int32_t> color;
  std::int32_t position = 0;
  std::uint64_t permissions = 0;
  bool is_default = false;
  std::optional<Uuid> managed_by;

  static constexpr std::string_view wire_name = "Role";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    // "managed_by" is defaulted so that a six-element array form is a whole role.
    return std::tuple{field("id", &Role::id),
                      field("name", &Role::name),
                      field("color", &Role::color),
                      field("position", &Role::position),
                      field("permissions", &Role::permissions),
                      field("is_default", &Role::is_default),
                      defaulted("managed_by", &Role::managed_by)};
  }
  bool operator==(const Role&) const = default;
};

// What one role or user is allowed and denied in one channel; the two sets may overlap.
struct PermissionOverwrite {
  OverwriteKind kind = OverwriteKind::Role;
  Uuid target_id;
  std::uint64_t allow = 0;
  std::uint64_t deny = 0;

  static constexpr std::string_view wire_name = "PermissionOverwrite";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("kind", &PermissionOverwrite::kind), field("target_id", &PermissionOverwrite::target_id),
                      field("allow", &PermissionOverwrite::allow), field("deny", &PermissionOverwrite::deny)};
  }
  bool operator==(const PermissionOverwrite&) const = default;
};

}  // namespace qm::model
