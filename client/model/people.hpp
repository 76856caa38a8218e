/*
 * Describes two account records as plain structs, each paired with a table of key names and member
 * pointers that the wire codec works from. Me nests a whole User under its own key. A member left
 * out of its table would still count in equality but would not travel.
 */
#pragma once
// Accounts: the identity of a person or bot, and the signed-in account.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "wire/codec.hpp"

namespace qm::model {

using wire::Uuid;

struct User {
  Uuid id;
  std::string username;
  std::string display_name;
  std::optional<std::string> avatar_url;
  bool is_bot = false;

  static constexpr std::string_view wire_name = "User";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("id", &User::id), field("username", &User::username),
                      field("display_name", &User::display_name), field("avatar_url", &User::avatar_url),
                      field("is_bot", &User::is_bot)};
  }
  bool operator==(const User&) const = default;
};

struct Me {
  bool invisible = false;
  std::int32_t visibility_revision = 0;
  User user;
  std::optional<std::string> email;
  std::vector<Uuid> role_ids;
  // Kept as an integer, since a double would round 9007199254740993 to 9007199254740992 and lose
  // the lowest permission bit.
  std::uint64_t permissions = 0;

  static constexpr std::string_view wire_name = "Me";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    // Input without these two keys reads as not invisible, at revision 0.
    return std::tuple{defaulted("invisible", &Me::invisible),
                      defaulted("visibility_revision", &Me::visibility_revision),
                      field("user", &Me::user),
                      field("email", &Me::email),
                      field("role_ids", &Me::role_ids),
                      field("permissions", &Me::permissions)};
  }
  bool operator==(const Me&) const = default;
};

}  // namespace qm::model
