/*
 * Defines each request as a plain struct whose wire_fields table pairs key names with member
 * pointers. A caller fills the members and the record is written in table order, or an argument is
 * read into it by the same table. An optional member keeps "not given" apart from an empty or zero
 * value, and Patch adds a third state. Nested records such as Button and P2pFile bring their own
 * tables. The structs check no rules between fields, so callers must settle valid combinations
 * before sending.
 */
#pragma once
// The bodies of the server API's requests, and the query of a message page. Each body is the
// record written as compact JSON, keys in declared order; every field is written (none as
// null) except where a field says Omit::IfNone.
//
// The create and update requests also arrive from the interface as a command's "req"
// argument, read with wire::from_argument. Records that carry a password hold it as a
// Secret and conceal their failures.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/embed.hpp"
#include "model/enums.hpp"
#include "model/offer.hpp"
#include "model/reaction.hpp"
#include "model/secret.hpp"
#include "wire/codec.hpp"
#include "wire/patch.hpp"

namespace qm::model {

using wire::Date;
using wire::Patch;
using wire::Uuid;

// The sign-in, sent unsealed to "/auth/login".
struct LoginRequest {
  std::string login;
  // Secret reads only a JSON string. The number 1234 in its place is refused as an "integer",
  // without its digits in the error text.
  Secret password;
  std::optional<std::string> client;
  std::optional<std::string> otp;
  std::optional<std::string> email_code;
  // None is written as null, which differs from a secret holding an empty string.
  std::optional<Secret> new_password;

  static constexpr std::string_view wire_name = "LoginRequest";
  // The flag belongs to the record, not to Secret, so a new record that carries a password must
  // set it as well.
  static constexpr bool wire_conceal = true;
  static auto wire_fields() {
    using wire::field;
    // These strings are the wire keys, so renaming a C++ member does not change the body. Moving
    // an entry does change the order of the keys.
    return std::tuple{
        field("login", &LoginRequest::login),           field("password", &LoginRequest::password),
        field("client", &LoginRequest::client),         field("otp", &LoginRequest::otp),
        field("email_code", &LoginRequest::email_code), field("new_password", &LoginRequest::new_password)};
  }
  bool operator==(const LoginRequest&) const = default;
};

// A message of just "hi" still writes all eight keys: the four lists as [], reply_to and thread_id
// as null, and also_in_channel as false.
struct SendMessageRequest {
  std::string content;
  std::vector<Embed> embeds;
  std::optional<Uuid> reply_to;
  std::vector<Uuid> attachment_ids;
  // Each offer is written by its own table, so a missing cloud_attachment_id leaves its key out,
  // unlike reply_to here, which becomes null.
  std::vector<P2pFile> p2p_files;
  std::optional<Uuid> thread_id;
  // Not tied to thread_id: the record also accepts true when there is no thread.
  bool also_in_channel = false;
  std::vector<Button> buttons;

  static constexpr std::string_view wire_name = "SendMessageRequest";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("content", &SendMessageRequest::content),
                      field("embeds", &SendMessageRequest::embeds),
                      field("reply_to", &SendMessageRequest::reply_to),
                      field("attachment_ids", &SendMessageRequest::attachment_ids),
                      field("p2p_files", &SendMessageRequest::p2p_files),
                      field("thread_id", &SendMessageRequest::thread_id),
                      field("also_in_channel", &SendMessageRequest::also_in_channel),
                      field("buttons", &SendMessageRequest::buttons)};
  }
  bool operator==(const SendMessageRequest&) const = default;
};

// Changing only the text to "hi" writes {"content":"hi","embeds":null,"buttons":null}. The keys of
// the untouched parts stay in the body.
struct EditMessageRequest {
  std::optional<std::string> content;
  // An empty list is a value of its own, written as [], while none is written as null. Do not turn
  // one into the other when filling the record.
  std::optional<std::vector<Embed>> embeds;
  std::optional<std::vector<Button>> buttons;

  static constexpr std::string_view wire_name = "EditMessageRequest";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("content", &EditMessageRequest::content), field("embeds", &EditMessageRequest::embeds),
                      field("buttons", &EditMessageRequest::buttons)};
  }
  bool operator==(const EditMessageRequest&) const = default;
};

// A file offer that its owner offers again: the message that carried it and the offer. Only
// read, from the argument "target" of the restart command.
struct RestartTarget {
  Uuid channel_id;
  Uuid message_id;
  // Only carried here; the record does not compare it with the signed-in account.
  Uuid owner_id;
  std::optional<Uuid> thread_id;
  bool also_in_channel = false;
  // The offer is nested whole and read by P2pFile's table, so its "withdrawn" and
  // "cloud_attachment_id" keys may be missing.
  P2pFile file;

  static constexpr std::string_view wire_name = "RestartTarget";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("channel_id", &RestartTarget::channel_id),
                      field("message_id", &RestartTarget::message_id),
                      field("owner_id", &RestartTarget::owner_id),
                      field("thread_id", &RestartTarget::thread_id),
                      field("also_in_channel", &RestartTarget::also_in_channel),
                      field("file", &RestartTarget::file)};
  }
  bool operator==(const RestartTarget&) const = default;
};

struct OpenDmRequest {
  Uuid user_id;

  static constexpr std::string_view wire_name = "OpenDmRequest";
  // Even with a single entry the body is an object with the key "user_id", not a bare id.
  static auto wire_fields() { return std::tuple{wire::field("user_id", &OpenDmRequest::user_id)}; }
  bool operator==(const OpenDmRequest&) const = default;
};

// The query of a page of messages: written with wire::append_query, absent cursors left out.
struct MessageListQuery {
  // The record does not make the three cursors exclusive, so a caller that wants one direction
  // sets one and leaves the others empty.
  std::optional<Uuid> before;
  std::optional<Uuid> after;
  std::optional<Uuid> around;
  // With only this set to 50, the query holds that one parameter. An explicit 0 is a value and
  // differs from none.
  std::optional<std::uint32_t> limit;

  static constexpr std::string_view wire_name = "MessageListQuery";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("before", &MessageListQuery::before), field("after", &MessageListQuery::after),
                      field("around", &MessageListQuery::around), field("limit", &MessageListQuery::limit)};
  }
  bool operator==(const MessageListQuery&) const = default;
};

struct CreateChannelRequest {
  std::string name;
  // The initialiser serves code that builds the record. "kind" is not a defaulted field, so Text
  // is not declared as the fallback for a missing key.
  ChannelKind kind = ChannelKind::Text;
  std::optional<std::string> topic;
  bool is_private = false;
  std::vector<Uuid> member_ids;
  std::optional<Uuid> org_unit_id;
  bool auto_join = false;
  bool voice_approval = false;
  bool voice_mute_on_join = false;
  bool voice_mic_approval = false;
  std::vector<Uuid> voice_exempt;
  std::optional<Uuid> category_id;

  static constexpr std::string_view wire_name = "CreateChannelRequest";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    // The defaults matter when reading: an argument with just name, kind and topic yields empty
    // lists, false flags and no unit or category. They do not shorten what is written; without
    // Omit::IfNone all twelve keys go out.
    return std::tuple{field("name", &CreateChannelRequest::name),
                      field("kind", &CreateChannelRequest::kind),
                      field("topic", &CreateChannelRequest::topic),
                      defaulted("is_private", &CreateChannelRequest::is_private),
                      defaulted("member_ids", &CreateChannelRequest::member_ids),
                      defaulted("org_unit_id", &CreateChannelRequest::org_unit_id, std::nullopt),
                      defaulted("auto_join", &CreateChannelRequest::auto_join),
                      defaulted("voice_approval", &CreateChannelRequest::voice_approval),
                      defaulted("voice_mute_on_join", &CreateChannelRequest::voice_mute_on_join),
                      defaulted("voice_mic_approval", &CreateChannelRequest::voice_mic_approval),
                      defaulted("voice_exempt", &CreateChannelRequest::voice_exempt),
                      defaulted("category_id", &CreateChannelRequest::category_id, std::nullopt)};
  }
  bool operator==(const CreateChannelRequest&) const = default;
};

// Renaming a channel to "ops" writes
// {"name":"ops","topic":null,"position":null,"sync_permissions":false}. The category and privacy
// keys are left out because neither was given.
struct UpdateChannelRequest {
  std::optional<std::string> name;
  std::optional<std::string> topic;
  std::optional<std::int32_t> position;
  // A plain optional has only two states and could not tell "leave it alone" from "take it out of
  // its category".
  Patch<Uuid> category_id;  // not given: the channel stays in its category; cleared: it leaves it
  bool sync_permissions = false;
  std::optional<bool> is_private;

  static constexpr std::string_view wire_name = "UpdateChannelRequest";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    using wire::Omit;
    // The two Omit::IfNone entries differ from the null written for name, topic and position.
    // Dropping the option from "category_id" would blur the difference between not given and
    // cleared.
    return std::tuple{field("name", &UpdateChannelRequest::name),
                      field("topic", &UpdateChannelRequest::topic),
                      field("position", &UpdateChannelRequest::position),
                      defaulted("category_id", &UpdateChannelRequest::category_id, Patch<Uuid>{}, Omit::IfNone),
                      defaulted("sync_permissions", &UpdateChannelRequest::sync_permissions),
                      defaulted("is_private", &UpdateChannelRequest::is_private, std::nullopt, Omit::IfNone)};
  }
  bool operator==(const UpdateChannelRequest&) const = default;
};

struct CreateRoleRequest {
  std::string name;
  // None is written as null; 0 is a real colour value, so it cannot stand for "no colour".
  std::optional<std::int32_t> color;
  // The full 64 bits are used; passing the mask through a double or a signed 32-bit integer on the
  // way here would lose bits.
  std::uint64_t permissions = 0;

  static constexpr std::string_view wire_name = "CreateRoleRequest";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("name", &CreateRoleRequest::name), field("color", &CreateRoleRequest::color),
                      field("permissions", &CreateRoleRequest::permissions)};
  }
  bool operator==(const CreateRoleRequest&) const = default;
};

// Every member is optional, so a change of one property leaves the other three as null in the
// body.
struct UpdateRoleRequest {
  std::optional<std::string> name;
  std::optional<std::int32_t> color;
  std::optional<std::int32_t> position;
  // Some value of 0 is a mask with no permissions, while none gives no mask at all. Test
  // has_value(), not the number.
  std::optional<std::uint64_t> permissions;

  static constexpr std::string_view wire_name = "UpdateRoleRequest";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("name", &UpdateRoleRequest::name), field("color", &UpdateRoleRequest::color),
                      field("position", &UpdateRoleRequest::position),
                      field("permissions", &UpdateRoleRequest::permissions)};
  }
  bool operator==(const UpdateRoleRequest&) const = default;
};

struct CreateUserRequest {
  std::optional<std::string> job_grade;
  std::optional<std::string> phone;
  std::optional<std::string> mobile;
  std::optional<Date> hire_date;
  std::string email;
  std::string username;
  std::string display_name;
  Secret password;
  // Three states: true, false and not given. Reading none as false would drop the difference
  // before the server sees it.
  std::optional<bool> temporary_password;
  // None is written as null and an empty list as []. Being last and defaulted, it may also be
  // missing from an argument.
  std::optional<std::vector<Uuid>> role_ids;

  static constexpr std::string_view wire_name = "CreateUserRequest";
  // Covers the whole record, because the password is read along with the personal fields beside
  // it.
  static constexpr bool wire_conceal = true;
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    return std::tuple{field("job_grade", &CreateUserRequest::job_grade),
                      field("phone", &CreateUserRequest::phone),
                      field("mobile", &CreateUserRequest::mobile),
                      defaulted("hire_date", &CreateUserRequest::hire_date, std::nullopt),
                      field("email", &CreateUserRequest::email),
                      field("username", &CreateUserRequest::username),
                      field("display_name", &CreateUserRequest::display_name),
                      field("password", &CreateUserRequest::password),
                      field("temporary_password", &CreateUserRequest::temporary_password),
                      defaulted("role_ids", &CreateUserRequest::role_ids, std::nullopt)};
  }
  bool operator==(const CreateUserRequest&) const = default;
};

// A partial update in which none is written as null. Setting only is_disabled to false still sends
// all eight keys, seven of them null, so false must not be confused with not given.
struct UpdateUserRequest {
  std::optional<std::string> job_grade;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
  // Leave this none when the password is not being changed; a Secret with an empty string counts
  // as a given value.
  std::optional<Secret> password;
  std::optional<bool> is_disabled;
  std::optional<std::string> title;
  std::optional<std::string> phone;
  std::optional<std::string> mobile;

  static constexpr std::string_view wire_name = "UpdateUserRequest";
  static constexpr bool wire_conceal = true;
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    // "title" and "phone" fall back to none when missing from the interface's argument. Neither
    // uses Omit::IfNone, so both are still written as null.
    return std::tuple{field("job_grade", &UpdateUserRequest::job_grade),
                      field("display_name", &UpdateUserRequest::display_name),
                      field("avatar_url", &UpdateUserRequest::avatar_url),
                      field("password", &UpdateUserRequest::password),
                      field("is_disabled", &UpdateUserRequest::is_disabled),
                      defaulted("title", &UpdateUserRequest::title, std::nullopt),
                      defaulted("phone", &UpdateUserRequest::phone, std::nullopt),
                      field("mobile", &UpdateUserRequest::mobile)};
  }
  bool operator==(const UpdateUserRequest&) const = default;
};

// Unlike the record that creates a user, this one holds no password, so it does not set
// wire_conceal.
struct CreateBotRequest {
  std::string username;
  std::string display_name;

  static constexpr std::string_view wire_name = "CreateBotRequest";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("username", &CreateBotRequest::username),
                      field("display_name", &CreateBotRequest::display_name)};
  }
  bool operator==(const CreateBotRequest&) const = default;
};

struct SetUserRolesRequest {
  // The body has a single list and no separate additions or removals, so a caller cannot express a
  // difference with it. An empty list is written as {"role_ids":[]}.
  std::vector<Uuid> role_ids;

  static constexpr std::string_view wire_name = "SetUserRolesRequest";
  static auto wire_fields() { return std::tuple{wire::field("role_ids", &SetUserRolesRequest::role_ids)}; }
  bool operator==(const SetUserRolesRequest&) const = default;
};

struct CreateWebhookRequest {
  std::string name;
  // None becomes null, while an empty string would be sent as "", a different value.
  std::optional<std::string> avatar_url;

  static constexpr std::string_view wire_name = "CreateWebhookRequest";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("name", &CreateWebhookRequest::name),
                      field("avatar_url", &CreateWebhookRequest::avatar_url)};
  }
  bool operator==(const CreateWebhookRequest&) const = default;
};

// The permissions a role or user overwrite of a channel allows and denies, as bit masks.
struct SetOverwriteRequest {
  // The masks may overlap: allow 5 and deny 4 share bit 2, and the record keeps both as given.
  // Code that wants them disjoint must clear the shared bits first. Which role or user, and which
  // channel, is not part of this body.
  std::uint64_t allow = 0;
  std::uint64_t deny = 0;

  static constexpr std::string_view wire_name = "SetOverwriteRequest";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("allow", &SetOverwriteRequest::allow), field("deny", &SetOverwriteRequest::deny)};
  }
  bool operator==(const SetOverwriteRequest&) const = default;
};

}  // namespace qm::model
