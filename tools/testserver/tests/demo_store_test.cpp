// The demo's store: documents in creation order under their parents, replaced in place,
// settings, blobs, transactions, and what survives reopening.

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"
#include "testserver/demo/demo.hpp"
#include "testserver/demo/store.hpp"

namespace qm::testserver::demo {
namespace {

// Keeps the order of the documents, so a comparison with a list of ids also checks the order.
std::vector<std::string> ids(const std::vector<Value>& docs) {
  std::vector<std::string> out;
  out.reserve(docs.size());
  for (const auto& d : docs) out.push_back(text(d, "id"));
  return out;
}

class DemoStore : public ::testing::Test {
 protected:
  // A failed open is recorded as a test failure and gives null. Calls within one test open the
  // same file, which is how the tests reopen a store.
  std::unique_ptr<Store> open(bool fresh = false) {
    auto s = Store::open(home.path / "demo.db", fresh);
    EXPECT_TRUE(s) << (s ? "" : s.error());
    return s ? std::move(*s) : nullptr;
  }
  // Belongs to the fixture, so the directory outlasts the stores that a test holds in local
  // variables.
  qm::testing::TempDir home{"qm-demo-store"};
};

TEST_F(DemoStore, KeepsDocumentsInCreationOrderUnderTheirParents) {
  auto store = open();
  ASSERT_TRUE(store->was_empty());
  // The ids go in unsorted, so getting b, a, c back shows creation order and not order by id.
  for (const char* id : {"b", "a", "c"})
    ASSERT_TRUE(store->put("messages", parse_json(std::string(R"({"id":")") + id + R"("})"), "ch1"));
  ASSERT_TRUE(store->put("messages", parse_json(R"({"id":"z"})"), "ch2"));
  // A replaced document keeps its place and takes its new body.
  ASSERT_TRUE(store->put("messages", parse_json(R"({"id":"b","content":"고침"})"), "ch1"));
  EXPECT_EQ(ids(store->list("messages", "ch1")), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(ids(store->list("messages")), (std::vector<std::string>{"b", "a", "c", "z"}));
  EXPECT_EQ(text(*store->get("messages", "b"), "content"), "고침");
  EXPECT_EQ(store->parent_of("messages", "z"), "ch2");
  EXPECT_TRUE(store->remove("messages", "a"));
  // The return value tells whether there was something to remove, so the second call answers
  // false.
  EXPECT_FALSE(store->remove("messages", "a"));
  EXPECT_FALSE(store->get("messages", "a"));
  EXPECT_FALSE(store->get("other", "b"));
}

TEST_F(DemoStore, RefusesDocumentsWithoutAStringId) {
  auto store = open();
  // In turn: no id, a number as id, an empty id, an array and a bare string.
  for (const char* doc : {R"({"name":"x"})", R"({"id":5})", R"({"id":""})", R"(["id"])", R"("id")"})
    EXPECT_FALSE(store->put("things", parse_json(doc))) << doc;
  EXPECT_TRUE(store->list("things").empty());
}

TEST_F(DemoStore, TextWithQuotesIsStoredAsData) {
  auto store = open();
  // The quote would end an SQL string literal if the id were pasted into the statement. put_keyed
  // takes the key separately, as this document has no id of its own.
  std::string id = "x'); DROP TABLE docs; --";
  ASSERT_TRUE(store->put_keyed("things", id, parse_json(R"({"v":1})")));
  store->set_setting("k'\"", "v'\"");
  EXPECT_TRUE(store->get("things", id));
  EXPECT_EQ(store->setting("k'\""), "v'\"");
}

TEST_F(DemoStore, SurvivesReopeningAndFreshDropsEverything) {
  {
    auto store = open();
    store->put("channels", parse_json(R"({"id":"c1"})"));
    store->set_setting("snapshot", "{}");
    // The explicit length is needed because the first byte is NUL; built from the literal alone,
    // the string would be empty and would not test binary content.
    store->put_blob("f1", {std::string("\0\1\2", 3), "image/png"});
  }
  {
    auto store = open();
    EXPECT_FALSE(store->was_empty());
    EXPECT_TRUE(store->get("channels", "c1"));
    EXPECT_EQ(store->setting("snapshot"), "{}");
    auto blob = store->blob("f1");
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->bytes, std::string("\0\1\2", 3));
    EXPECT_EQ(blob->content_type, "image/png");
  }
  // The blocks above have closed their stores by now, so the file is opened by one store at a
  // time.
  auto store = open(true);
  EXPECT_TRUE(store->was_empty());
  EXPECT_FALSE(store->get("channels", "c1"));
}

TEST_F(DemoStore, ARolledBackTransactionLeavesNothing) {
  auto store = open();
  {
    Store::Transaction t(*store);
    store->put("channels", parse_json(R"({"id":"c1"})"));
    {
      // The inner transaction ends without a rollback, yet c2 must vanish with c1 when the outer
      // one is rolled back: nested work lasts just as long as the outermost transaction allows.
      Store::Transaction inner(*store);
      store->put("channels", parse_json(R"({"id":"c2"})"));
    }
    t.rollback();
  }
  EXPECT_TRUE(store->list("channels").empty());
  {
    // With no rollback, leaving the block commits, so c3 stays.
    Store::Transaction t(*store);
    store->put("channels", parse_json(R"({"id":"c3"})"));
  }
  EXPECT_EQ(ids(store->list("channels")), std::vector<std::string>{"c3"});
}

}  // namespace
}  // namespace qm::testserver::demo
