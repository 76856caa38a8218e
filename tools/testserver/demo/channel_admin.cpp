// Channel administration: categories and their permission overwrites, each user's sidebar
// sections and own channel settings, where a channel sits, its permission overwrites, incoming
// and outgoing webhooks, repository integrations, and the channel directory.

#include <algorithm>
#include <random>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/conversation.hpp"
#include "testserver/demo/ordered.hpp"
#include "testserver/demo/session.hpp"

namespace qm::testserver::demo {

namespace {

constexpr std::string_view kCategories = "categories";
constexpr std::string_view kSections = "sections";
constexpr std::string_view kOverwrites =
    "overwrites";  // under the channel or category, keyed "<owner>:<kind>:<target>"
// Unlike the kinds marked as kept under the channel, these records have no parent in the store and
// name their channel in channel_id.
constexpr std::string_view kWebhooks = "webhooks";
constexpr std::string_view kHookSecrets = "webhook_secrets";      // the digest of each address's secret
constexpr std::string_view kOutgoing = "outgoing_webhooks";       // under the channel
constexpr std::string_view kConnections = "scm_connections";      // under the channel
constexpr std::string_view kSubscriptions = "scm_subscriptions";  // under the channel
constexpr std::string_view kGeneral = "0190a1b2-1000-4000-8000-0000000000c1";

std::string random_text(Demo& demo, std::size_t n) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Both bounds are included, and the array ends with a zero byte that must not be drawn: 62
  // characters make a size of 63, so the last index is 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += kChars[pick(demo.random())];
  return out;
}

// A text or voice channel (not a direct message) the caller may administer, or the reply.
std::expected<Value, Reply> managed_channel(Demo& demo, const Call& call, Permission p = Permission::ManageChannels) {
  // Handlers that use this must have the channel id as their first path parameter. The channel is
  // looked up before the permission, so an unknown id or a direct message reads as not found
  // whatever the caller may do.
  auto ch = channel_record(demo, call.param(0));
  if (!ch || text(*ch, "kind") == "dm") return std::unexpected(not_found("채널을 찾을 수 없습니다."));
  if (auto refused = require(demo, call, p)) return std::unexpected(*refused);
  return std::move(*ch);
}

// ---- categories and sections ---------------------------------------------------------------

std::optional<Reply> removing_category(Demo& demo, const Call&, const Value& category) {
  // Run through the `removing` member of categories_list. It clears what refers to the category
  // and returns no refusal.
  std::string id = text(category, "id");
  // The channels stay and merely lose their category. The loop takes each one by value because it
  // changes it before saving.
  for (auto ch : channels(demo))
    if (text(ch, "category_id") == id) {
      set(ch, "category_id", Value());
      save_channel(demo, ch);
    }
  // The category's overwrites are filed under its id, so they have to go too; otherwise they would
  // remain under an owner that no longer exists.
  for (const auto& o : demo.store.list(kOverwrites, id)) demo.store.remove(kOverwrites, text(o, "key"));
  return std::nullopt;
}

// A removed section's channels go back to their default place in the user's sidebar.
std::optional<Reply> removing_section(Demo& demo, const Call& call, const Value& section) {
  // Only the caller's own memberships are read, since a section belongs to one user's sidebar.
  for (auto m : demo.store.list("memberships", call.user)) {
    if (text(m, "section_id") != text(section, "id")) continue;
    set(m, "section_id", Value());
    // The same key and parent as before, so this replaces the membership and does not add a second
    // one.
    demo.store.put_keyed("memberships", user_key(call.user, text(m, "channel_id")), m, call.user);
    // Sent to the caller alone, because nobody else's sidebar changes. A membership whose channel
    // is gone is still updated, only without an event.
    if (auto ch = channel_record(demo, text(m, "channel_id")))
      demo.emit("channel_upsert", channel_view(demo, *ch, call.user), {call.user});
  }
  return std::nullopt;
}

// Built on the first call and then kept for the rest of the program, so the reference handed to
// add_ordered stays valid.
const Ordered& categories_list() {
  static const Ordered list{.path = "/api/v1/categories",
                            .kind = std::string(kCategories),
                            .event = "categories_update",
                            .permission = Permission::ManageChannels,
                            .label = "카테고리 이름",
                            .not_found = "카테고리를 찾을 수 없습니다.",
                            .removing = removing_category};
  return list;
}

// The same machinery as the categories, but kept for each user separately. No permission is named,
// unlike the categories, which ask for ManageChannels.
const Ordered& sections_list() {
  static const Ordered list{.path = "/api/v1/users/@me/sections",
                            .kind = std::string(kSections),
                            .event = "sections_update",
                            .per_user = true,
                            .label = "섹션 이름",
                            .not_found = "섹션을 찾을 수 없습니다.",
                            .removing = removing_section};
  return list;
}

// ---- permission overwrites -----------------------------------------------------------------

Value overwrite_list(Demo& demo, std::string_view owner) {
  // The stored "key" is left out of the reply; the kind and target id are enough to build the
  // address for a change or removal.
  Value::Array out;
  for (const auto& o : demo.store.list(kOverwrites, owner))
    out.push_back(object({{"kind", Value(text(o, "kind"))},
                          {"target_id", Value(text(o, "target_id"))},
                          {"allow", number(count(o, "allow"))},
                          {"deny", number(count(o, "deny"))}}));
  return Value(std::move(out));
}

// PUT or DELETE <owner>/overwrites/{kind}/{target}; params: owner, kind, target.
std::optional<Reply> overwrite_target(Demo& demo, const Call& call) {
  // An answer here is a refusal; no value means that the target exists. Both PUT and DELETE run
  // this before touching the overwrites.
  std::string kind = call.param(1), target = call.param(2);
  if (kind == "role") {
    if (!demo.store.get("roles", target)) return not_found("역할을 찾을 수 없습니다.");
  } else if (kind == "user") {
    if (!member_record(demo, target)) return not_found("사용자를 찾을 수 없습니다.");
  } else {
    return bad_request("권한 설정 대상을 확인해 주세요.");
  }
  return std::nullopt;
}

// Serves channels and categories alike, because both addresses give owner, kind and target in the
// same order. It does not test the owner or the caller's permission: the wrappers further down do
// that first, so do not route to it directly.
Reply put_overwrite(Demo& demo, const Call& call) {
  if (auto bad = overwrite_target(demo, call)) return *bad;
  static const Field kRules[] = {{.name = "allow", .type = Type::Integer, .required = true, .nullable = false},
                                 {.name = "deny", .type = Type::Integer, .required = true, .nullable = false}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  std::uint64_t allow = count(*body, "allow", ~0ull), deny = count(*body, "deny", ~0ull);
  // Two rules: no bit outside kAllPermissions, and no bit both allowed and denied. An allow of 6
  // with a deny of 3 is refused because both contain the bit 2.
  if (((allow | deny) & ~kAllPermissions) != 0 || (allow & deny) != 0) return bad_request("권한 값을 확인해 주세요.");
  // Owner, kind and target together make the key, so there is one overwrite for each target and a
  // second PUT replaces the first. The owner is also given as the parent, which is how
  // overwrite_list finds the record.
  std::string key = call.param(0) + ":" + call.param(1) + ":" + call.param(2);
  demo.store.put_keyed(kOverwrites, key,
                       object({{"key", Value(key)},
                               {"kind", Value(call.param(1))},
                               {"target_id", Value(call.param(2))},
                               {"allow", number(allow)},
                               {"deny", number(deny)}}),
                       call.param(0));
  return no_content();
}

Reply delete_overwrite(Demo& demo, const Call& call) {
  if (auto bad = overwrite_target(demo, call)) return *bad;
  // The key must be put together exactly as in put_overwrite. A removal that finds nothing is
  // answered with not found.
  if (!demo.store.remove(kOverwrites, call.param(0) + ":" + call.param(1) + ":" + call.param(2)))
    return not_found("권한 설정을 찾을 수 없습니다.");
  return no_content();
}

Reply channel_overwrites(Demo& demo, const Call& call) {
  auto ch = managed_channel(demo, call);
  return ch ? json_reply(200, overwrite_list(demo, call.param(0))) : ch.error();
}

// A changed overwrite changes what members may do there: the channel is announced again.
Reply change_channel_overwrite(Demo& demo, const Call& call, Reply (*change)(Demo&, const Call&)) {
  // The channel and the permission are tested before `change` runs, which is one of the two
  // functions above.
  auto ch = managed_channel(demo, call);
  if (!ch) return ch.error();
  Reply r = change(demo, call);
  // The channel record itself is unchanged, as the overwrites are records of their own; it is
  // saved only to announce it. A refused change has a status of 400 or more and announces nothing.
  if (r.status < 300) save_channel(demo, *ch);
  return r;
}

Reply put_channel_overwrite(Demo& demo, const Call& call) {
  return change_channel_overwrite(demo, call, put_overwrite);
}
Reply delete_channel_overwrite(Demo& demo, const Call& call) {
  return change_channel_overwrite(demo, call, delete_overwrite);
}

// No value means that the caller may go on. As with channels, existence is tested first and the
// permission second.
std::optional<Reply> managed_category(Demo& demo, const Call& call) {
  if (!demo.store.get(kCategories, call.param(0))) return not_found("카테고리를 찾을 수 없습니다.");
  return require(demo, call, Permission::ManageChannels);
}

Reply category_overwrites(Demo& demo, const Call& call) {
  if (auto refused = managed_category(demo, call)) return *refused;
  return json_reply(200, overwrite_list(demo, call.param(0)));
}

// Both parts read the same call: managed_category takes the first parameter as the category, and
// put_overwrite takes it as the owner.
Reply put_category_overwrite(Demo& demo, const Call& call) {
  if (auto refused = managed_category(demo, call)) return *refused;
  return put_overwrite(demo, call);
}

Reply delete_category_overwrite(Demo& demo, const Call& call) {
  if (auto refused = managed_category(demo, call)) return *refused;
  return delete_overwrite(demo, call);
}

// ---- where a channel sits, and the user's own settings for it ------------------------------

Reply placement(Demo& demo, const Call& call) {
  auto ch = managed_channel(demo, call);
  if (!ch) return ch.error();
  static const Field kRules[] = {{.name = "category_id", .type = Type::Id},
                                 {.name = "anchor_id", .type = Type::Id},
                                 {.name = "after", .type = Type::Bool, .nullable = false}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  std::string category = text(*body, "category_id"), anchor = text(*body, "anchor_id");
  // An empty category_id, sent or left out, places the channel outside any category, so only a
  // given one is looked up.
  if (!category.empty() && !demo.store.get(kCategories, category)) return not_found("카테고리를 찾을 수 없습니다.");
  // A channel that belongs to an organization unit keeps its place.
  if (!text(*ch, "org_unit_id").empty()) return bad_request("부서 채널은 옮길 수 없습니다.");
  // The other channels of the target category, as they stand before the move. The moved channel is
  // left out even if it is already there, so that it cannot be its own anchor or appear twice.
  std::vector<Value> row;
  for (auto& c : channels(demo))
    if (text(c, "kind") != "dm" && text(c, "id") != call.param(0) && text(c, "category_id") == category)
      row.push_back(std::move(c));
  // A stable sort leaves channels with equal positions in the order they were listed, so repeated
  // moves do not shuffle them.
  std::stable_sort(row.begin(), row.end(),
                   [](const Value& a, const Value& b) { return count(a, "position") < count(b, "position"); });
  // Without an anchor the channel goes to the end of the row.
  auto at = row.end();
  if (!anchor.empty()) {
    at = std::find_if(row.begin(), row.end(), [&](const Value& c) { return text(c, "id") == anchor; });
    // The anchor has to be in the target category, not in the one the channel comes from.
    if (at == row.end()) return not_found("기준 채널이 그 카테고리에 없습니다.");
    // With a row of A, B, C and the anchor B, the channel lands in A, X, B, C; with "after" set it
    // lands in A, B, X, C.
    if (flag(*body, "after")) ++at;
  }
  set(*ch, "category_id", text_or_null(category));
  // The category has to be set before this line, because the row receives the channel as it is
  // now. The insert also makes `at` invalid, so it must not be used further down.
  row.insert(at, *ch);
  Store::Transaction tx(demo.store);
  // The row is numbered again from 0, and only channels whose number differs are saved. With A, B,
  // C at 0, 1, 2 and X put before B, A is left alone while X, B and C are saved as 1, 2 and 3. The
  // moved channel is saved even if its number is the same, since its category may have changed.
  std::uint64_t position = 0;
  for (auto& c : row) {
    bool moved = text(c, "id") == call.param(0);
    if (moved || count(c, "position", ~0ull) != position) {
      set(c, "position", number(position));
      save_channel(demo, c);
    }
    ++position;
  }
  // Read again from the store because `ch` still has the old position; only the copy in the row
  // was given the new one.
  return json_reply(200, channel_view(demo, *channel_record(demo, call.param(0)), call.user));
}

// ---- incoming webhooks ---------------------------------------------------------------------

// The address a webhook posts to; its secret part is shown once, when it is issued, and only
// its digest is kept, so an address issued again replaces the one before.
std::string hook_address(Demo& demo, std::string_view id) {
  // The digest is filed under the webhook's own id, so each webhook has at most one working
  // secret. The address built below ends in the id and the secret, in the order post_to_webhook
  // reads its two path parameters.
  std::string secret = random_text(demo, 32);
  demo.store.put_keyed(kHookSecrets, id, Value(Value::Object{{"sha256", Value(sha256_hex(secret))}}));
  return demo.server.base_url() + "/api/v1/webhooks/" + std::string(id) + "/" + secret;
}

// A post to a webhook's address, which needs no session: the secret in the address is the
// credential. The message appears in the webhook's channel with the webhook as its author.
Reply post_to_webhook(Demo& demo, const Call& call) {
  // Both records are needed: the webhook says where the message goes and the other holds the
  // digest. A webhook that has never been given an address has no such record and is answered like
  // a wrong secret.
  auto hook = demo.store.get(kWebhooks, call.param(0));
  auto secret = demo.store.get(kHookSecrets, call.param(0));
  // a wrong secret reads as an unknown address, so the address of a webhook is never confirmed
  if (!hook || !secret || !digest_matches(text(*secret, "sha256"), call.param(1)))
    return not_found("웹훅을 찾을 수 없습니다.");
  auto body = object_body(call.request);
  if (!body) return body.error();
  // The message may come under either name.
  static const Field kRules[] = {{.name = "text", .max = 4000, .label = "메시지"},
                                 {.name = "content", .max = 4000, .label = "메시지"}};
  if (auto refused = check(*body, kRules, true)) return *refused;
  // If both fields are present, "text" is used and "content" is ignored.
  std::string content = text(*body, member(*body, "text") ? "text" : "content");
  auto posted = post_as_webhook(demo, *hook, content);
  return posted ? no_content() : posted.error();
}

Reply list_webhooks(Demo& demo, const Call& call) {
  auto ch = managed_channel(demo, call, Permission::ManageWebhooks);
  if (!ch) return ch.error();
  Value::Array out;
  // Incoming webhooks are not filed under their channel, so all of them are read and filtered.
  // Their stored url is null, because the address is put only into the reply that issues it.
  for (const auto& w : demo.store.list(kWebhooks))
    if (text(w, "channel_id") == call.param(0)) out.push_back(w);
  return json_reply(200, Value(std::move(out)));
}

Reply create_webhook(Demo& demo, const Call& call) {
  auto ch = managed_channel(demo, call, Permission::ManageWebhooks);
  if (!ch) return ch.error();
  static const Field kRules[] = {needed_text("name", 1, 80, "웹훅 이름")};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  std::string id = new_id();
  Value hook = object({{"id", Value(id)},
                       {"channel_id", Value(call.param(0))},
                       {"name", Value(text(*body, "name"))},
                       {"avatar_url", Value()},
                       {"created_by", Value(call.user)},
                       {"created_at", Value(now())},
                       {"url", Value()},
                       {"pending_url", Value(false)}});
  // The order matters: the record is stored while its url is still null, and the address is added
  // afterwards to the copy that is returned. Storing it later would keep the secret in plain text.
  demo.store.put(kWebhooks, hook);
  set(hook, "url", Value(hook_address(demo, id)));
  return json_reply(201, hook);
}

Reply activate_webhook(Demo& demo, const Call& call) {
  auto hook = demo.store.get(kWebhooks, call.param(1));
  // A webhook of another channel reads as not found, so the two ids in the path have to belong
  // together.
  if (!hook || text(*hook, "channel_id") != call.param(0)) return not_found("웹훅을 찾을 수 없습니다.");
  if (text(*hook, "created_by") != call.user) return forbidden("웹훅을 만든 사람만 주소를 받을 수 있습니다.");
  // A webhook hands out its address here only while it is pending, and the flag is cleared below,
  // so a second call ends in this conflict. One made through create_webhook starts with the flag
  // off, as its address was in the reply.
  if (!flag(*hook, "pending_url")) return conflict("이미 주소를 받은 웹훅입니다.");
  set(*hook, "pending_url", Value(false));
  // Stored before the address is set on the copy, for the same reason as in create_webhook.
  demo.store.put(kWebhooks, *hook);
  set(*hook, "url", Value(hook_address(demo, call.param(1))));
  return json_reply(200, *hook);
}

Reply delete_webhook(Demo& demo, const Call& call) {
  // The path names only the webhook and no channel, so managed_channel cannot be used and the
  // permission is asked for directly.
  auto hook = demo.store.get(kWebhooks, call.param(0));
  if (!hook) return not_found("웹훅을 찾을 수 없습니다.");
  if (auto refused = require(demo, call, Permission::ManageWebhooks)) return *refused;
  demo.store.remove(kWebhooks, call.param(0));
  // The digest is a separate record under the same id and would stay behind if only the webhook
  // were removed.
  demo.store.remove(kHookSecrets, call.param(0));
  return no_content();
}

// ---- outgoing webhooks ---------------------------------------------------------------------

bool https_address(std::string_view url) {
  return url.starts_with("https://") && url.size() > 8 && url.find_first_of(" \t\r\n") == std::string_view::npos;
}

Reply list_outgoing(Demo& demo, const Call& call) {
  auto ch = managed_channel(demo, call, Permission::ManageWebhooks);
  // Outgoing webhooks are filed under the channel, so its id is enough to list them without a
  // filter.
  return ch ? json_reply(200, Value(demo.store.list(kOutgoing, call.param(0)))) : ch.error();
}

Reply create_outgoing(Demo& demo, const Call& call) {
  auto ch = managed_channel(demo, call, Permission::ManageWebhooks);
  if (!ch) return ch.error();
  static const Field kRules[] = {needed_text("name", 1, 80, "웹훅 이름"), needed_text("url", 1, 2000, "주소")};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  if (!https_address(text(*body, "url"))) return bad_request("받는 주소는 https://로 시작해야 합니다.");
  Value hook = object({{"id", Value(new_id())},
                       {"channel_id", Value(call.param(0))},
                       {"name", Value(text(*body, "name"))},
                       {"url", Value(text(*body, "url"))},
                       {"created_at", Value(now())},
                       {"last_sent_at", Value()},
                       {"last_result", Value()}});
  // Stored before the secret is added to the copy, so later lists do not contain it. The channel
  // id is given as the parent, which both list_outgoing and managed_record rely on.
  demo.store.put(kOutgoing, hook, call.param(0));
  // the signing secret is shown once and not kept
  set(hook, "secret", Value("ogsec_" + random_text(demo, 32)));
  return json_reply(201, hook);
}

// The record of `kind` a call names (its second path parameter) under the channel it names,
// for a caller who manages the channel's webhooks.
std::expected<Value, Reply> managed_record(Demo& demo, const Call& call, std::string_view kind,
                                           std::string_view missing) {
  auto ch = managed_channel(demo, call, Permission::ManageWebhooks);
  if (!ch) return std::unexpected(ch.error());
  // Comparing the parent does two things: a record of another channel reads as missing, and a
  // match shows that the record exists, which is why the next line dereferences the lookup without
  // a test.
  if (demo.store.parent_of(kind, call.param(1)) != call.param(0)) return std::unexpected(not_found(missing));
  return *demo.store.get(kind, call.param(1));
}

std::expected<Value, Reply> outgoing(Demo& demo, const Call& call) {
  return managed_record(demo, call, kOutgoing, "웹훅을 찾을 수 없습니다.");
}

// The demo sends nothing out of this machine: the test is recorded and answered as a stand-in.
Reply test_outgoing(Demo& demo, const Call& call) {
  auto hook = outgoing(demo, call);
  if (!hook) return hook.error();
  std::string result = "데모 서버는 외부로 보내지 않습니다 (시험 전송 기록만 남김)";
  set(*hook, "last_sent_at", Value(now()));
  set(*hook, "last_result", Value(result));
  // The parent has to be given again on each put, as the record is looked up through its channel.
  demo.store.put(kOutgoing, *hook, call.param(0));
  return json_reply(200, object({{"result", Value(result)}}));
}

Reply delete_outgoing(Demo& demo, const Call& call) {
  auto hook = outgoing(demo, call);
  if (!hook) return hook.error();
  demo.store.remove(kOutgoing, call.param(1));
  return no_content();
}

// ---- repository integrations ---------------------------------------------------------------

constexpr std::string_view kProviders[] = {"gitlab", "github", "svn"};
// The kinds of notice a subscription may ask for; check_watch refuses any other word.
constexpr std::string_view kEvents[] = {"push", "merge_request", "pipeline", "tag", "issue", "comment", "commit"};

std::string origin_of(std::string_view url) {
  auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  auto end = url.find('/', scheme + 3);
  return std::string(url.substr(0, end));
}

// "approved", "pending", "rejected", "revoked" or "none" for a provider's server.
std::string approval_of(Demo& demo, std::string_view provider, std::string_view base_url) {
  std::string origin = origin_of(base_url);
  // The public GitHub server needs no request. The origin has to match exactly, so the same host
  // over plain http goes through the requests below.
  if (provider == "github" && origin == "https://github.com") return "approved";
  std::string state = "none";
  // The status of the last matching request in the list counts, so an earlier refusal gives way to
  // a newer request listed after it. Provider and origin both have to match, and the channel the
  // request came from plays no part.
  for (const auto& r : demo.store.list(kScmRequests))
    if (text(r, "origin") == origin && text(r, "provider") == provider) state = text(r, "status");
  return state;
}

// Reads and tests the provider and server address shared by the three handlers that name a server.
// It returns the full address, and whoever needs the origin works it out from that.
std::expected<std::pair<std::string, std::string>, Reply> server_body(const Call& call) {
  auto body = object_body(call.request);
  if (!body) return std::unexpected(body.error());
  std::string provider = text(*body, "provider"), url = text(*body, "base_url");
  if (std::find(std::begin(kProviders), std::end(kProviders), provider) == std::end(kProviders))
    return std::unexpected(bad_request("저장소 종류를 고르세요."));
  if (url.size() > 500 || (!url.starts_with("https://") && !url.starts_with("http://")) || origin_of(url).size() < 10)
    return std::unexpected(bad_request("서버 주소를 확인해 주세요."));
  return std::pair{provider, url};
}

Reply server_state(Demo& demo, const Call& call) {
  auto ch = managed_channel(demo, call, Permission::ManageWebhooks);
  if (!ch) return ch.error();
  auto s = server_body(call);
  if (!s) return s.error();
  // Only looks up the state and stores nothing, although it is a POST: the server to ask about
  // comes in the body.
  return json_reply(200, object({{"status", Value(approval_of(demo, s->first, s->second))}, {"reason", Value()}}));
}

Reply request_server(Demo& demo, const Call& call) {
  auto ch = managed_channel(demo, call, Permission::ManageWebhooks);
  if (!ch) return ch.error();
  auto s = server_body(call);
  if (!s) return s.error();
  std::string state = approval_of(demo, s->first, s->second);
  // A server that is already approved or waiting gets its present state with 200 and no second
  // request. After "rejected", "revoked" or "none" a new request is filed as pending and answered
  // with 201.
  if (state == "approved" || state == "pending")
    return json_reply(200, object({{"status", Value(state)}, {"reason", Value()}}));
  // The origin is stored, not the full address, because approval_of compares origins. One approval
  // therefore covers each repository on that server, whichever channel asked for it.
  demo.store.put(kScmRequests, object({{"id", Value(new_id())},
                                       {"provider", Value(s->first)},
                                       {"origin", Value(origin_of(s->second))},
                                       {"status", Value("pending")},
                                       {"channel_id", Value(call.param(0))},
                                       {"requester", Value(call.user)},
                                       {"requested_at", Value(now())},
                                       {"reviewer", Value()},
                                       {"reviewed_at", Value()},
                                       {"reason", Value()},
                                       {"private_ip", Value()}}));
  return json_reply(201, object({{"status", Value("pending")}, {"reason", Value()}}));
}

Reply integrations(Demo& demo, const Call& call) {
  auto ch = managed_channel(demo, call, Permission::ManageWebhooks);
  if (!ch) return ch.error();
  // Both lists are filed under the channel, so its id is all that is needed to fetch them.
  return json_reply(200, object({{"connections", Value(demo.store.list(kConnections, call.param(0)))},
                                 {"subscriptions", Value(demo.store.list(kSubscriptions, call.param(0)))},
                                 {"svn_poll_seconds", number(300)},
                                 {"hook_base_url", Value(demo.server.base_url())}}));
}

// A connection keeps the account it signs in as; the token or password it was given is not kept.
Reply connect(Demo& demo, const Call& call) {
  auto ch = managed_channel(demo, call, Permission::ManageWebhooks);
  if (!ch) return ch.error();
  auto s = server_body(call);
  if (!s) return s.error();
  // Used without a test because server_body has just read the same request body successfully.
  auto body = object_body(call.request);
  static const Field kRules[] = {{.name = "token", .type = Type::Text, .max = 500, .label = "토큰"},
                                 {.name = "username", .type = Type::Text, .max = 100, .label = "계정"},
                                 {.name = "password", .type = Type::Text, .max = 500, .label = "비밀번호"},
                                 {.name = "revision_url", .type = Type::Text, .max = 500}};
  if (auto bad = check(*body, kRules, false)) return *bad;
  auto [provider, url] = *s;
  // Only "svn" may be connected without a token; the others are refused here.
  if (provider != "svn" && text(*body, "token").empty()) return bad_request("접근 토큰을 입력하세요.");
  // A pending request is not enough: any state but "approved" ends here. The test runs after the
  // body is checked and before anything is stored.
  if (approval_of(demo, provider, url) != "approved")
    return forbidden("관리자가 승인한 저장소 서버만 연결할 수 있습니다.");
  // For "svn" the account is the username that was sent, which may be empty and is then stored as
  // "anonymous". For the others it is the name of the caller.
  std::string account = provider == "svn" ? text(*body, "username") : std::string(name_of(demo, call.user));
  Value c = object({{"id", Value(new_id())},
                    {"provider", Value(provider)},
                    {"base_url", Value(url)},
                    {"account", Value(account.empty() ? std::string("anonymous") : account)},
                    {"created_at", Value(now())}});
  demo.store.put(kConnections, c, call.param(0));
  return json_reply(201, c);
}

Reply disconnect(Demo& demo, const Call& call) {
  auto ch = managed_channel(demo, call, Permission::ManageWebhooks);
  if (!ch) return ch.error();
  // A connection of another channel, or an unknown one, reads as not found.
  if (demo.store.parent_of(kConnections, call.param(1)) != call.param(0)) return not_found("연결을 찾을 수 없습니다.");
  // The subscriptions name their connection by id, so they go with it in one transaction;
  // otherwise they would point at a connection that is gone.
  Store::Transaction tx(demo.store);
  for (const auto& sub : demo.store.list(kSubscriptions, call.param(0)))
    if (text(sub, "connection_id") == call.param(1)) demo.store.remove(kSubscriptions, text(sub, "id"));
  demo.store.remove(kConnections, call.param(1));
  return no_content();
}

// Shared by subscribe and change_subscription; `creating` is handed to check as its last argument,
// which is what lets a change leave out the events.
std::optional<Reply> check_watch(const Value& body, bool creating) {
  static const Field kRules[] = {
      {.name = "path", .type = Type::Text, .max = 300, .label = "경로"},
      {.name = "events", .type = Type::TextList, .required = true, .nullable = false, .max = 10},
      {.name = "filter", .type = Type::Text, .max = 200, .label = "필터"}};
  if (auto bad = check(body, kRules, creating)) return bad;
  for (const auto& e : texts(body, "events"))
    if (std::find(std::begin(kEvents), std::end(kEvents), e) == std::end(kEvents))
      return bad_request("알림 종류를 확인해 주세요.");
  // Presence is tested first, so a change that does not mention events passes, while an empty list
  // is refused for new and changed subscriptions alike.
  if (member(body, "events") && texts(body, "events").empty()) return bad_request("받을 알림을 하나 이상 고르세요.");
  return std::nullopt;
}

Reply subscribe(Demo& demo, const Call& call) {
  auto ch = managed_channel(demo, call, Permission::ManageWebhooks);
  if (!ch) return ch.error();
  auto body = object_body(call.request);
  if (!body) return body.error();
  if (auto bad = check_watch(*body, true)) return *bad;
  // The rules in check_watch do not cover connection_id, so it is tested here. The connection has
  // to be filed under the channel in the path, which keeps a subscription from using one that
  // belongs to another channel.
  std::string connection = text(*body, "connection_id");
  if (connection.empty() || demo.store.parent_of(kConnections, connection) != call.param(0))
    return not_found("연결을 찾을 수 없습니다.");
  // The fields starting with "last_" begin as null; in this file only check_subscription changes
  // any of them. An empty filter is stored as null.
  Value sub = object({{"id", Value(new_id())},
                      {"connection_id", Value(connection)},
                      {"path", Value(text(*body, "path"))},
                      {"events", strings(texts(*body, "events"))},
                      {"filter", text_or_null(text(*body, "filter"))},
                      {"last_error", Value()},
                      {"last_revision", Value()},
                      {"last_checked_at", Value()},
                      {"last_event_at", Value()},
                      {"created_at", Value(now())}});
  demo.store.put(kSubscriptions, sub, call.param(0));
  return json_reply(201, sub);
}

std::expected<Value, Reply> subscription(Demo& demo, const Call& call) {
  return managed_record(demo, call, kSubscriptions, "구독을 찾을 수 없습니다.");
}

Reply change_subscription(Demo& demo, const Call& call) {
  auto sub = subscription(demo, call);
  if (!sub) return sub.error();
  auto body = object_body(call.request);
  if (!body) return body.error();
  if (auto bad = check_watch(*body, false)) return *bad;
  // Only the keys that were sent are replaced, and each is stored as it came. The connection_id is
  // not among them, so a subscription stays with its connection.
  for (std::string_view key : {"path", "events", "filter"})
    if (const Value* v = member(*body, key)) set(*sub, key, *v);
  demo.store.put(kSubscriptions, *sub, call.param(0));
  return json_reply(200, *sub);
}

Reply end_subscription(Demo& demo, const Call& call) {
  auto sub = subscription(demo, call);
  if (!sub) return sub.error();
  demo.store.remove(kSubscriptions, call.param(1));
  return no_content();
}

// The demo reaches no repository server: a check records when it ran and finds nothing new.
Reply check_subscription(Demo& demo, const Call& call) {
  auto sub = subscription(demo, call);
  if (!sub) return sub.error();
  set(*sub, "last_checked_at", Value(now()));
  set(*sub, "last_error", Value());
  // Only the time of the check and the error are touched; last_revision and last_event_at keep
  // their values.
  demo.store.put(kSubscriptions, *sub, call.param(0));
  return json_reply(200, *sub);
}

// Each star in a path becomes a parameter, counted from 0 on the left, and the handlers depend on
// that order: managed_channel takes 0 as the channel and managed_record takes 1 as the record. The
// post to a webhook's address is not in this table because it is registered with an extra
// argument.
constexpr AreaRoute kRoutes[] = {
    {"GET", "/api/v1/categories/*/overwrites", category_overwrites},
    {"PUT", "/api/v1/categories/*/overwrites/*/*", put_category_overwrite},
    {"DELETE", "/api/v1/categories/*/overwrites/*/*", delete_category_overwrite},
    {"GET", "/api/v1/channels/*/overwrites", channel_overwrites},
    {"PUT", "/api/v1/channels/*/overwrites/*/*", put_channel_overwrite},
    {"DELETE", "/api/v1/channels/*/overwrites/*/*", delete_channel_overwrite},
    {"PUT", "/api/v1/channels/*/placement", placement},
    {"GET", "/api/v1/channels/*/webhooks", list_webhooks},
    {"POST", "/api/v1/channels/*/webhooks", create_webhook},
    {"POST", "/api/v1/channels/*/webhooks/*/activate", activate_webhook},
    {"DELETE", "/api/v1/webhooks/*", delete_webhook},
    {"GET", "/api/v1/channels/*/outgoing-webhooks", list_outgoing},
    {"POST", "/api/v1/channels/*/outgoing-webhooks", create_outgoing},
    {"POST", "/api/v1/channels/*/outgoing-webhooks/*/test", test_outgoing},
    {"DELETE", "/api/v1/channels/*/outgoing-webhooks/*", delete_outgoing},
    {"GET", "/api/v1/channels/*/integrations", integrations},
    {"POST", "/api/v1/channels/*/integrations/server", server_state},
    {"POST", "/api/v1/channels/*/integrations/server-requests", request_server},
    {"POST", "/api/v1/channels/*/integrations/connections", connect},
    {"DELETE", "/api/v1/channels/*/integrations/connections/*", disconnect},
    {"POST", "/api/v1/channels/*/integrations/subscriptions", subscribe},
    {"PATCH", "/api/v1/channels/*/integrations/subscriptions/*", change_subscription},
    {"DELETE", "/api/v1/channels/*/integrations/subscriptions/*", end_subscription},
    {"POST", "/api/v1/channels/*/integrations/subscriptions/*/check", check_subscription},
};

void seed(Demo& demo) {
  std::string me(Demo::me());
  // Put straight into the store, so the record has to hold the fields that the category list and
  // the channel handlers read.
  demo.store.put(kCategories,
                 parse_json(R"({"id":"0190a1b2-e000-4000-8000-000000000001","name":"프로젝트","position":0})"));
  // The two webhooks differ in pending_url: the second is still pending, so activate_webhook can
  // issue its address. No digest is stored for either, so posts to them read as not found until an
  // address is issued.
  demo.store.put(kWebhooks,
                 parse_json(R"({"id":"0190a1b2-3000-4000-8000-000000000001","channel_id":")" + std::string(kGeneral) +
                            R"(","name":"관리 서버","avatar_url":null,"created_by":")" + me +
                            R"(","created_at":"2026-06-01T00:00:00Z","url":null,"pending_url":false})"));
  demo.store.put(kWebhooks,
                 parse_json(R"({"id":"0190a1b2-3000-4000-8000-000000000002","channel_id":")" + std::string(kGeneral) +
                            R"(","name":"배치서버","avatar_url":null,"created_by":")" + me +
                            R"(","created_at":"2026-12-20T00:00:00Z","url":null,"pending_url":true})"));
  // The channel is written in the record and also given as the parent. The parent is what counts
  // for finding it, since list_outgoing and managed_record do not look at channel_id.
  demo.store.put(
      kOutgoing,
      parse_json(R"({"id":"0190a1b2-3100-4000-8000-000000000001","channel_id":")" + std::string(kGeneral) +
                 R"(","name":"배포 기록","url":"https://hooks.example.com/qm","created_at":"2026-12-01T00:00:00Z",
                            "last_sent_at":null,"last_result":null})"),
      kGeneral);
  // The id here is repeated as connection_id in the subscription below. Change both together, or
  // disconnect will no longer remove the subscription along with its connection.
  demo.store.put(kConnections, parse_json(R"({"id":"0190a1b2-5100-4000-8000-000000000001","provider":"github",
                   "base_url":"https://github.com","account":"김민지","created_at":"2026-11-02T09:00:00Z"})"),
                 kGeneral);
  demo.store.put(kSubscriptions, parse_json(R"({"id":"0190a1b2-5200-4000-8000-000000000001",
                   "connection_id":"0190a1b2-5100-4000-8000-000000000001","path":"quillmere/desktop",
                   "events":["push","merge_request","pipeline"],"filter":"main","last_error":null,"last_revision":null,
                   "last_checked_at":null,"last_event_at":"2026-12-30T14:20:00Z","created_at":"2026-11-03T09:00:00Z"})"),
                 kGeneral);
}

}  // namespace

void add_channel_admin_routes(Demo& demo) {
  demo.seed(seed);
  // Categories and sections get their routes from these descriptions, which is why the route table
  // holds only the addresses for category overwrites.
  add_ordered(demo, categories_list());
  add_ordered(demo, sections_list());
  add_routes(demo, kRoutes);
  // The final false marks a route that works without a session; post_to_webhook tests the secret
  // in the path instead. It must not be given to handlers that rely on call.user.
  demo.route(
      "POST", "/api/v1/webhooks/*/*", [&demo](const Call& call) { return post_to_webhook(demo, call); }, false);
}

}  // namespace qm::testserver::demo
