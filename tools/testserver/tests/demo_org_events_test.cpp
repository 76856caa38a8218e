// The gateway events the demo's administration areas send, as the client's own gateway task
// receives and reads them: each change announces itself, in order, in the shape the client
// decodes (an event it could not read would never arrive here).

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "api/api_client.hpp"
#include "demo_fixture.hpp"
#include "gateway/handle.hpp"
#include "runtime/runtime.hpp"
#include "tests/support/temp_dir.hpp"
#include "testserver/demo/run.hpp"
#include "testserver/test_server.hpp"

namespace qm::testserver::demo {
namespace {

using namespace std::chrono_literals;

// The page events of the gateway task ("t" and the whole payload), in order.
class Heard {
 public:
  // The returned function holds a pointer to this object, so the object must outlive the gateway
  // task that calls it. It only appends under the lock and wakes the waiting test.
  gateway::EventSink sink() {
    return [this](gateway::GatewayEvent e) {
      auto page = gateway::to_page_event(e);
      if (page.name != "gateway://event") return;
      std::lock_guard lock(mutex_);
      payloads_.push_back(std::move(page.payload));
      changed_.notify_all();
    };
  }
  // Waits for the next event of type `t` after those already taken; its payload, or empty.
  std::string next(std::string_view t) {
    std::unique_lock lock(mutex_);
    // Compares the start of the JSON text, so it relies on "t" being written first and without
    // spaces. For "org_update" the tag is {"t":"org_update" and its closing quote keeps a longer
    // type name from matching.
    std::string tag = "{\"t\":\"" + std::string(t) + "\"";
    std::string found;
    // The condition is checked before the first wait, so an event that has already arrived is
    // found at once. The 20 seconds only bound a missing one.
    changed_.wait_for(lock, 20s, [&] {
      // Skipped events are gone for good. With ready, presence_update and org_update queued,
      // asking for org_update moves taken_ to 3, and asking for presence_update afterwards waits
      // for a new one.
      for (; taken_ < payloads_.size(); ++taken_)
        if (payloads_[taken_].starts_with(tag)) {
          // Copied under the lock, because a later push_back may move the stored strings.
          found = payloads_[taken_++];
          return true;
        }
      return false;
    });
    return found;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> payloads_;
  // Index of the first payload not yet looked at; it never goes back.
  std::size_t taken_ = 0;
};

class Events : public testing::DemoServer {
 protected:
  // The base goes first: the client needs the running server's address and the printed password to
  // sign in.
  void SetUp() override {
    DemoServer::SetUp();
    session = std::make_unique<api::ApiClient>(client(token()));
    handle.emplace(gateway::spawn(rt, *session, heard.sink(), {.base_folder = home.path}));
  }
  // The handle goes while the server and the runtime are still there.
  void TearDown() override {
    handle.reset();
    DemoServer::TearDown();
  }

  // An empty body sends none, while "{}" sends an empty object. A body that is given must be valid
  // JSON, as the parse result is used unchecked.
  void send(std::string_view method, std::string_view path, std::string_view body = {}) {
    std::optional<wire::Value> sent;
    if (!body.empty()) sent = *wire::parse_value(body);
    auto got = session->get_json(method, path, std::nullopt, sent);
    // The streamed text is evaluated only when the expectation fails, so got.error() is not
    // touched on success.
    EXPECT_TRUE(got) << method << " " << path << ": " << got.error().debug();
  }

  std::unique_ptr<api::ApiClient> session;
  // Declared before rt and handle, so it is destroyed after them, as the sink points to it.
  Heard heard;
  runtime::Runtime rt{2, 1};
  std::optional<gateway::GatewayHandle> handle;
};

// One request and the event expected from it. An empty `holds` is found in any payload, so such a
// row checks only that the event arrives.
struct Announced {
  std::string_view method, path, body;
  std::string_view event;  // the event the change sends
  std::string_view holds;  // a text its payload carries
};

// Rows run from top to bottom against one demo, so each sees the state left by those above it.
const Announced kAnnounced[] = {
    {"POST", "/org/units", R"({"name":"보안팀","parent_id":null})", "org_update", "보안팀"},
    {"PUT", "/org/members", R"([{"user_id":"0190a1b2-0000-4000-8000-000000000002","org_unit_id":null}])",
     "member_upsert", R"("org_unit_id":null)"},
    {"POST", "/groups", R"({"handle":"sec","name":"보안 담당","description":null,"member_ids":[]})", "group_upsert",
     "보안 담당"},
    {"DELETE", "/groups/0190a1b2-6000-4000-8000-000000000001", "", "group_remove",
     "0190a1b2-6000-4000-8000-000000000001"},
    {"POST", "/roles", R"({"name":"감사","color":null,"permissions":1024})", "role_upsert", "감사"},
    {"POST", "/categories", R"({"name":"운영"})", "categories_update", "운영"},
    {"POST", "/users/@me/sections", R"({"name":"나중에 읽기"})", "sections_update", "나중에 읽기"},
    {"PUT", "/users/@me/status", R"({"emoji":"🏡","text":"재택 근무","expires_at":null})", "member_upsert",
     "재택 근무"},
    {"PATCH", "/users/@me/presence", R"({"away":true})", "presence_update", R"("auto_away":true)"},
    {"PUT", "/users/@me/visibility", R"({"invisible":true})", "me_update", R"("invisible":true)"},
    {"POST", "/channels/0190a1b2-1000-4000-8000-0000000000e1/voice/join", "{}", "voice_join",
     "0190a1b2-0000-4000-8000-000000000001"},
    {"DELETE", "/channels/0190a1b2-1000-4000-8000-0000000000e1/voice/participants/0190a1b2-0000-4000-8000-000000000002",
     "", "voice_leave", "0190a1b2-0000-4000-8000-000000000002"},
    {"PUT", "/channels/0190a1b2-1000-4000-8000-0000000000e1/moderators/0190a1b2-0000-4000-8000-000000000002", "",
     "channel_moderation", "0190a1b2-0000-4000-8000-000000000002"},
    {"PUT", "/dms/0190a1b2-1000-4000-8000-0000000000d1/hide",
     R"({"message_id":"01973c5e-8c00-7000-8000-000000000003"})", "dm_hidden", "01973c5e-8c00-7000-8000-000000000003"},
    {"POST", "/approvals/documents/0190a1b2-4000-4000-8000-000000000001/decision",
     R"({"action":"approve","comment":"확인"})", "approvals_sync", ""},
    {"PUT", "/channels/0190a1b2-1000-4000-8000-0000000000c2/placement",
     R"({"category_id":"0190a1b2-e000-4000-8000-000000000001","anchor_id":null,"after":false})", "channel_upsert",
     "0190a1b2-e000-4000-8000-000000000001"},
};

TEST_F(Events, EveryChangeAnnouncesItselfInTheShapeTheClientReads) {
  // Waits until the connection has delivered its snapshot, so the first change is not made before
  // anything listens.
  ASSERT_FALSE(heard.next("ready").empty());
  for (const auto& a : kAnnounced) {
    SCOPED_TRACE(std::string(a.method) + " " + std::string(a.path));
    send(a.method, a.path, a.body);
    // Each wait uses up its event: the member_upsert taken for the "/org/members" row cannot
    // satisfy the status row further down.
    std::string payload = heard.next(a.event);
    ASSERT_FALSE(payload.empty()) << "no " << a.event;
    EXPECT_NE(payload.find(a.holds), std::string::npos) << payload;
  }
}

}  // namespace
}  // namespace qm::testserver::demo
