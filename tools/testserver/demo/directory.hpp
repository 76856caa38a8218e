#pragma once
// Who is who in the demo, for the areas that check rights or change people: the stored member
// records, the permissions their roles give, the channels, and small builders of held values.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testserver/demo/conversation.hpp"
#include "testserver/demo/demo.hpp"
#include "testserver/demo/records.hpp"
#include "wire/timestamp.hpp"

namespace qm::testserver::demo {

// ---- building values -----------------------------------------------------------------------

Value object(std::initializer_list<Value::Member> members);
Value number(std::uint64_t n);
// A string, or null when empty.
Value text_or_null(std::string_view s);
Value strings(const std::vector<std::string>& items);
// The texts of an array member (non-strings skipped).
std::vector<std::string> texts(const Value& object, std::string_view key);
// An unsigned integer member, or `fallback`.
std::uint64_t count(const Value& object, std::string_view key, std::uint64_t fallback = 0);
bool flag(const Value& object, std::string_view key);
bool contains(const std::vector<std::string>& list, std::string_view item);

// ---- routes --------------------------------------------------------------------------------

// A route of an area as data: its handler gets the demo and the call.
struct AreaRoute {
  std::string_view method, path;
  Reply (*handler)(Demo&, const Call&);
};
void add_routes(Demo& demo, std::span<const AreaRoute> routes);

// ---- bodies --------------------------------------------------------------------------------

// The body as an object that passes the rules, or the 400 to answer.
std::expected<Value, Reply> checked_body(const Call& call, std::span<const Field> rules, bool creating = true);

// The rule of a required text of `min` to `max` characters.
constexpr Field needed_text(std::string_view name, std::size_t min, std::size_t max, std::string_view label) {
  return {
      .name = name, .type = Type::Text, .required = true, .nullable = false, .min = min, .max = max, .label = label};
}

// ---- rights --------------------------------------------------------------------------------

// The permission bits the interface names.
enum class Permission : unsigned {
  Administrator = 0,
  ManageChannels = 1,
  ManageRoles = 2,
  ManageUsers = 3,
  ManageWebhooks = 4,
  ManageMessages = 5,
  ManageGroups = 6,
  ManageOrg = 7,
  ManageApps = 8,
  ManageServer = 9,
  ManageApprovalForms = 18,
  ManageLeave = 19,
  Connect = 20,
  AppearOffline = 32,
  UseMcp = 33,
  CreateApps = 34,
};

// Every bit a role can hold.
inline constexpr std::uint64_t kAllPermissions = (std::uint64_t{1} << 35) - 1;

// The union of the permissions of the user's roles (the default role included).
std::uint64_t permissions_of(const Demo& demo, std::string_view user);
// Whether the user holds the permission, or is an administrator.
bool holds(Demo& demo, std::string_view user, Permission p);
// The 403 to answer when the caller lacks the permission.
std::optional<Reply> require(Demo& demo, const Call& call, Permission p);

// The user's permissions in a channel: his roles' permissions with the channel's overwrites
// applied (roles first, then his own); every bit for an administrator.
std::uint64_t channel_permissions(const Demo& demo, const Value& channel, std::string_view user);
// The account record ("me") of a user, and storing it, which tells him.
std::optional<Value> account_record(Demo& demo, std::string_view user);
void save_account(Demo& demo, std::string_view user, const Value& record);
// Brings the stored account of `user` (the "me" record) in line with his roles and tells him.
void refresh_account(Demo& demo, std::string_view user);
// The same for every account.
void refresh_accounts(Demo& demo);

// ---- people --------------------------------------------------------------------------------

std::vector<Value> members(Demo& demo);
// Stores the member record and announces it to everyone.
void save_member(Demo& demo, const Value& record);
// A new member's record: the default roles, an empty profile.
Value new_member(Demo& demo, std::string id, std::string username, std::string name, bool bot);
// Stores a new member and their account (the "me" record, with the profile's email), telling
// everyone.
void add_person(Demo& demo, const Value& record);
// The display name of a user, or "삭제된 사용자" for one who is not stored.
std::string name_of(Demo& demo, std::string_view user);
// The user's profile member (an empty object when missing).
Value profile_of(const Value& member);

// The employment record of a user: {"id","hire_date","resignation_date","is_disabled"}.
Value employment_record(Demo& demo, std::string_view user);
void save_employment(Demo& demo, const Value& record);

// ---- channels ------------------------------------------------------------------------------

std::vector<Value> channels(Demo& demo);
std::optional<Value> channel_record(Demo& demo, std::string_view id);
// Stores the channel and announces it to every member, each with his own view of it.
void save_channel(Demo& demo, const Value& record);

// Repository servers asked for by channels and approved by administrators.
inline constexpr std::string_view kScmRequests = "scm_requests";

}  // namespace qm::testserver::demo
