// Every request of the contract that the administration areas serve reaches a handler of the
// demo: sent as the interface sends it, none is answered as an unknown path.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "api/api_client.hpp"
#include "demo_fixture.hpp"
#include "tests/support/temp_dir.hpp"
#include "testserver/demo/run.hpp"
#include "testserver/test_server.hpp"

namespace qm::testserver::demo {
namespace {

// The paths of these areas: a prefix, or a prefix and a segment that follows an id.
constexpr std::string_view kPrefixes[] = {"/approvals/",
                                          "/admin/",
                                          "/apps",
                                          "/bots/",
                                          "/org/",
                                          "/groups",
                                          "/roles",
                                          "/categories",
                                          "/webhooks/",
                                          "/users/@me/profile",
                                          "/users/@me/presence",
                                          "/users/@me/status",
                                          "/users/@me/visibility",
                                          "/users/@me/blocks",
                                          "/users/@me/mcp",
                                          "/users/@me/sections",
                                          "/users/@me/voice/",
                                          "/dms/",
                                          "/channels/browse"};
// Matched as prefixes of what follows the channel id, so "webhooks" also covers a path that goes
// on with "/" and an id. It does not cover "outgoing-webhooks", which therefore has its own entry.
// "voice/" keeps its slash, so a bare "voice" does not match.
constexpr std::string_view kChannelParts[] = {"placement",         "members/@me",  "moderators",
                                              "moderation",        "overwrites",   "webhooks",
                                              "outgoing-webhooks", "integrations", "voice/"};

bool served_here(std::string_view path) {
  // Tried first, so "/channels/browse" is accepted here before the channel rule below could reject
  // it as too short.
  for (auto p : kPrefixes)
    if (path.starts_with(p)) return true;
  constexpr std::string_view kChannels = "/channels/";
  // 37 is a UUID's 36 characters and the slash after it. "/channels/" has 10, so a path under 47
  // characters, such as a bare channel path of 46, has no part to compare. The check also keeps
  // substr below from starting past the end, which would throw.
  if (!path.starts_with(kChannels) || path.size() < kChannels.size() + 37) return false;
  std::string_view rest = path.substr(kChannels.size() + 37);  // after "<uuid>/"
  for (auto part : kChannelParts)
    if (rest.starts_with(part)) return true;
  return false;
}

// A document without a "cases" array gives an empty list, which the test notices through its count
// of sent requests.
std::vector<Value> contract_cases() {
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/fixtures/contract/commands/api_call.json");
  std::stringstream all;
  all << in.rdbuf();
  Value doc = parse_json(all.str());
  const Value* cases = member(doc, "cases");
  return cases && cases->is<Value::Array>() ? cases->as<Value::Array>() : std::vector<Value>{};
}

using DemoCoverage = testing::DemoServer;

TEST_F(DemoCoverage, EveryContractRequestOfTheseAreasHasAHandler) {
  api::ApiClient session = client(token());
  std::size_t sent = 0;
  for (const auto& c : contract_cases()) {
    const Value* args = member(c, "args");
    // A case without args gets an empty path, which served_here turns down.
    std::string path = args ? text(*args, "path") : std::string();
    if (!served_here(path)) continue;
    SCOPED_TRACE(text(c, "name"));
    // A JSON null in the contract counts as absent, so no query or body is sent for it.
    auto optional = [&](std::string_view key) -> std::optional<Value> {
      const Value* v = member(*args, key);
      return v && !v->is_null() ? std::optional<Value>(*v) : std::nullopt;
    };
    auto got = session.get_json(text(*args, "method"), path, optional("query"), optional("body"));
    ++sent;
    if (got) continue;
    const auto* e = std::get_if<api::ClientError::Api>(&got.error().kind);
    // Any failure without an error record ends the test, as there would be no message to compare.
    ASSERT_TRUE(e) << got.error().debug();
    // Other refusals pass, since a handler gave them. The requests share one demo, so an earlier
    // one may well change what a later one finds.
    EXPECT_NE(e->message, "요청한 경로를 찾을 수 없습니다.") << text(*args, "method") << " " << path;
  }
  // Keeps the test from passing when the filter or the fixture file yields nothing to send.
  EXPECT_GT(sent, 0u);
}

}  // namespace
}  // namespace qm::testserver::demo
