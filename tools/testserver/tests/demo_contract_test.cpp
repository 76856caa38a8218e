// Every request of the contract's api_call examples has a handler in the demo: none is
// answered as an unknown path, and every refusal reads in Korean.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "demo_fixture.hpp"

namespace qm::testserver::demo {
namespace {

using testing::DemoServer;

// The areas whose paths the demo does not serve yet; each area takes its line out as it lands.
constexpr std::string_view kNotYetServed[] = {
    "/admin/", "/approvals/", "/users/@me/mcp", "/users/@me/profile", "/integrations", "/webhooks/",
};

bool not_yet_served(std::string_view path) {
  for (auto prefix : kNotYetServed)
    if (path.starts_with(prefix) || path.find(prefix) != std::string_view::npos) return true;
  return false;
}

TEST_F(DemoServer, EveryContractRequestHasAHandler) {
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/fixtures/contract/commands/api_call.json");
  std::stringstream all;
  all << in.rdbuf();
  Value doc = parse_json(all.str());
  const Value* cases = member(doc, "cases");
  ASSERT_TRUE(cases && cases->is<Value::Array>());
  std::size_t asked = 0;
  for (const auto& c : cases->as<Value::Array>()) {
    const Value& args = *member(c, "args");
    std::string method = text(args, "method"), path = text(args, "path");
    if (not_yet_served(path)) continue;
    const Value* query = member(args, "query");
    const Value* body = member(args, "body");
    auto r =
        client(token()).get_json(method, path, query && !query->is_null() ? std::optional<Value>(*query) : std::nullopt,
                                 body && !body->is_null() ? std::optional<Value>(*body) : std::nullopt);
    ++asked;
    if (r) continue;
    const auto* e = api_error(r);
    ASSERT_TRUE(e) << text(c, "name") << ": " << r.error().debug();
    EXPECT_NE(e->message, "요청한 경로를 찾을 수 없습니다.") << text(c, "name") << ": " << method << " " << path;
    EXPECT_NE(e->message.find("\xEC"), std::string::npos) << text(c, "name") << ": " << e->message;
  }
  EXPECT_GT(asked, 20u);
}

}  // namespace
}  // namespace qm::testserver::demo
