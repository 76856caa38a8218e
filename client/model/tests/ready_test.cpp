// The ready snapshot: required keys, defaults, its maps and badges, and its array form.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "model/events.hpp"
#include "model/tests/event_check.hpp"

namespace qm::model {
namespace {

using testing::held_outcome;
using testing::ids;
using testing::text_outcome;
using wire::testing::without_position;

// These tests read `ReadyPayload` from text and from a held value and compare the outcome with the
// position removed. `snapshot` builds an input from the required keys plus edits, and `written`
// builds the matching full output, in which defaulted members appear too. Both pass their text
// through `ids`, since the short ids used here are not UUIDs themselves. The last test puts the
// same payload inside a `ServerEvent`.
const char* kMe =
    R"({"user":{"id":"A","username":"u","display_name":"d","is_bot":false},"role_ids":[],"permissions":0})";
const char* kMeWritten =
    R"({"invisible":false,"visibility_revision":0,"user":{"id":"A","username":"u","display_name":"d","avatar_url":null,"is_bot":false},"email":null,"role_ids":[],"permissions":0})";
// The order matters: when several keys are absent the error names the first in the record's order,
// so removing `channels` and `roles` reports `channels`.
const char* kRequired[] = {"me",       "channels", "members",  "roles", "voice",     "reads",
                           "sections", "groups",   "commands", "saved", "scheduled", "unread_threads"};

// The twelve required keys with empty values, changed by `edits`: a key mapped to a value
// replaces or adds it, a key mapped to nothing takes it out. Added keys go last.
std::string snapshot(const std::vector<std::pair<std::string, std::optional<std::string>>>& edits = {}) {
  // A vector of pairs keeps the insertion order, which a map would lose. An empty optional marks a
  // key that has been taken out.
  std::vector<std::pair<std::string, std::optional<std::string>>> members;
  // The key is compared as a string because comparing two `const char*` would compare addresses.
  for (const char* key : kRequired) members.emplace_back(key, std::string(key == std::string("me") ? kMe : "[]"));
  for (const auto& [key, value] : edits) {
    // The search covers keys added by earlier edits as well, so this builder cannot produce a
    // duplicate key. The duplicate tests paste the extra key in front of its result instead.
    auto it = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; });
    if (it == members.end())
      members.emplace_back(key, value);
    else
      it->second = value;
  }
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (!value) continue;
    // A length above 1 means that a member already follows the brace. Counting loop steps would
    // leave a leading comma when `me`, the first key, is taken out.
    if (out.size() > 1) out += ',';
    out += "\"" + key + "\":" + *value;
  }
  return ids(out + "}");
}

std::string written(std::string_view changed = "") {
  std::string all =
      std::string(R"({"me":)") + kMeWritten +
      R"(,"channels":[],"members":[],"online_devices":{},"roles":[],"voice":[],"channel_moderation":[],)"
      R"("reads":[],"dm_receipts":{},"sections":[],"categories":[],"groups":[],"org_units":[],"commands":[],)"
      R"("saved":[],"scheduled":[],"unread_threads":[],"activity_unseen":0,"thread_badges":{}})";
  if (!changed.empty()) {
    // changed is "key":value for one member; it takes the place of that member.
    std::string key = std::string(changed.substr(0, changed.find(':')));
    auto at = all.find(key + ":");
    // The member is taken to end at the next `,"`. That holds for values such as `[]`, `{}` and 0,
    // but not for `me`, whose value contains that sequence. For example, `"activity_unseen":0`
    // ends just before `,"thread_badges"`.
    auto end = all.find(",\"", at + key.size());
    // `thread_badges` is last and has no following key, so its end is set just before the closing
    // brace.
    if (end == std::string::npos) end = all.size() - 1;
    all.replace(at, end - at, changed);
  }
  return "OK " + ids(all);
}

// Real outcomes begin with "OK" or "ERR", so an empty `held` can serve to say that both readers
// agree.
struct Case {
  std::string input;
  std::string outcome;  // without position
  std::string held;     // when the held reader differs
};

void expect(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(without_position(text_outcome<ReadyPayload>(c.input)), c.outcome) << c.input;
    EXPECT_EQ(held_outcome<ReadyPayload>(c.input), c.held.empty() ? c.outcome : c.held) << c.input << " (held)";
  }
}

TEST(ReadyPayload, RequiredKeysAndDefaults) {
  // A defaulted key may be absent but not null: `categories` and `activity_unseen` reject null
  // with the type they expect. `Me` does not stand in for `me`, as keys match by case. `substr(1)`
  // removes the snapshot's opening brace so that other members can be put in front of it.
  expect({
      {snapshot(), written()},
      {"{}", "ERR missing field `me`"},
      {snapshot({{"channels", std::nullopt}, {"roles", std::nullopt}}), "ERR missing field `channels`"},
      {snapshot({{"unread_threads", std::nullopt}}), "ERR missing field `unread_threads`"},
      {snapshot({{"me", std::nullopt}, {"Me", kMe}}), "ERR missing field `me`"},
      {snapshot({{"categories", "null"}}), "ERR invalid type: null, expected a sequence"},
      {snapshot({{"online_devices", "null"}}), "ERR invalid type: null, expected a map"},
      {snapshot({{"online_devices", "[]"}}), "ERR invalid type: sequence, expected a map"},
      {snapshot({{"activity_unseen", "null"}}), "ERR invalid type: null, expected u32"},
      {snapshot({{"extra", R"({"a":[1,{"b":null}]})"}}), written()},
      {ids(std::string(R"({"roles":[],"roles":[],)") + snapshot().substr(1)), "ERR duplicate field `roles`"},
      {R"({"thread_badges":{},)" + snapshot({{"thread_badges", "{}"}}).substr(1),
       "ERR duplicate field `thread_badges`"},
  });
}

TEST(ReadyPayload, MapsAndBadges) {
  // Map keys are compared as ids, not as text: the upper-case UUID is the same id as `A`, so its
  // empty list replaces `["web"]`. A repeated key inside a map keeps the last value, unlike a
  // repeated field of the record. A badge is a pair of exactly two elements. With three, the text
  // reader stops at the extra one and the held reader reports the length.
  expect({
      {snapshot({{"online_devices", R"({"A":["desktop","mobile"]})"}}),
       written(R"("online_devices":{"A":["desktop","mobile"]})")},
      {snapshot({{"online_devices", R"({"A":["web"],"0190A1B2-0000-4000-8000-000000000001":[]})"}}),
       written(R"("online_devices":{"A":[]})")},
      {snapshot({{"online_devices", R"({"nope":[]})"}}), "ERR UUID parsing failed: invalid character: found `n` at 1"},
      {snapshot({{"online_devices", R"({"A":["Desktop"]})"}}),
       "ERR unknown variant `Desktop`, expected one of `desktop`, `web`, `mobile`, `unknown`"},
      {snapshot({{"dm_receipts", R"({"C":"A","C":"B"})"}}), written(R"("dm_receipts":{"C":"B"})")},
      {snapshot({{"dm_receipts", R"({"C":null})"}}), "ERR invalid type: null, expected a formatted UUID string"},
      {snapshot({{"thread_badges", R"({"A":["C",3]})"}}), written(R"("thread_badges":{"A":["C",3]})")},
      {snapshot({{"thread_badges", R"({"A":[]})"}}), "ERR invalid length 0, expected a tuple of size 2"},
      {snapshot({{"thread_badges", R"({"A":["C"]})"}}), "ERR invalid length 1, expected a tuple of size 2"},
      {snapshot({{"thread_badges", R"({"A":["C",3,4]})"}}), "ERR trailing characters",
       "ERR invalid length 3, expected 2 elements in sequence"},
      {snapshot({{"thread_badges", R"({"A":["C",-1]})"}}), "ERR invalid value: integer `-1`, expected u32"},
      {snapshot({{"thread_badges", R"({"A":{}})"}}), "ERR invalid type: map, expected a tuple of size 2"},
      {snapshot({{"thread_badges", R"({"A":[3,3]})"}}),
       "ERR invalid type: integer `3`, expected a formatted UUID string"},
      {snapshot({{"activity_unseen", "4294967295"}}), written(R"("activity_unseen":4294967295)")},
      {snapshot({{"activity_unseen", "4294967296"}}), "ERR invalid value: integer `4294967296`, expected u32"},
      {snapshot({{"activity_unseen", "-1"}}), "ERR invalid value: integer `-1`, expected u32"},
      {snapshot({{"activity_unseen", "2.0"}}), "ERR invalid type: floating point `2.0`, expected u32"},
      {snapshot({{"unread_threads", R"(["A","x"])"}}), "ERR UUID parsing failed: invalid character: found `x` at 1"},
      {snapshot({{"members", R"([{"user":{"id":"A"}}])"}}), "ERR missing field `username`"},
  });
}

TEST(ReadyPayload, ArrayForm) {
  std::string me = ids(kMe);
  // Seventeen elements reach as far as `unread_threads`, the last required member;
  // `activity_unseen` and `thread_badges` follow it and take their defaults. Defaulted members in
  // the middle still need a place, such as the `{}` for `online_devices`.
  std::string seventeen = "[" + me + ",[],[],{},[],[],[],[],{},[],[],[],[],[],[],[],[]]";
  // One element fewer leaves out `unread_threads`, which has no default, so the length is an
  // error.
  std::string sixteen = "[" + me + ",[],[],{},[],[],[],[],{},[],[],[],[],[],[],[]]";
  std::string twenty = "[" + me + ",[],[],{},[],[],[],[],{},[],[],[],[],[],[],[],[],0,{},null]";
  expect({
      {seventeen, written()},
      {"[" + me + ",[],[],{},[],[],[],[],{},[],[],[],[],[],[],[],[],7,{}]", written(R"("activity_unseen":7)")},
      {sixteen, "ERR invalid length 16, expected struct ReadyPayload with 19 elements"},
      {twenty, "ERR trailing characters", "ERR invalid length 20, expected 19 elements in sequence"},
      {"[]", "ERR invalid length 0, expected struct ReadyPayload with 19 elements"},
      {"7", "ERR invalid type: integer `7`, expected struct ReadyPayload"},
  });
}

TEST(ReadyPayload, InsideTheReadyEvent) {
  std::string frame_t = R"({"t":"ready","d":)" + snapshot() + "}";
  // With `d` first, the payload comes before the tag that tells its type. The result must still
  // equal that of the other order, written with `t` first.
  std::string frame_d = R"({"d":)" + snapshot() + R"(,"t":"ready"})";
  std::string expected = R"(OK {"t":"ready","d":)" + written().substr(3) + "}";
  EXPECT_EQ(text_outcome<ServerEvent>(frame_t), expected);
  EXPECT_EQ(text_outcome<ServerEvent>(frame_d), expected);
  // An error inside a payload that came before its tag must still be the payload's own message.
  EXPECT_EQ(without_position(text_outcome<ServerEvent>(R"({"d":{},"t":"ready"})")), "ERR missing field `me`");
}

}  // namespace
}  // namespace qm::model
