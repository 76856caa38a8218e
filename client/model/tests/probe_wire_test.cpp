// qm-probe wire: the exact line it prints and its exit status.

#include <gtest/gtest.h>

#include <string>

#include "model/types.hpp"
#include "probe/run_probe.hpp"

namespace {

using qm::probe::testing::run_probe;

// These tests run the probe with an argument string and an input, then compare its whole output
// and its exit status. `wire` reads a record and prints it back, and a failed read is still a
// normal result with status 0. `write` prints a request as it would be sent and returns 1 when the
// input cannot be read. Both return 2 when the command line itself is wrong.
TEST(ProbeWire, PrintsOneLinePerInput) {
  const char* author = R"({"name":"n","is_bot":true,"x":1})";
  const char* written =
      "OK {\"user_id\":null,\"webhook_id\":null,\"name\":\"n\",\"avatar_url\":null,\"is_bot\":true}\n";
  // The empty option stands for the default source, which must print the same line as the three
  // named ones.
  for (const char* from : {"", " --from text", " --from bytes", " --from held"}) {
    auto r = run_probe(std::string("wire MessageAuthor") + from, author);
    EXPECT_EQ(r.out, written) << from;
    EXPECT_EQ(r.status, 0);
  }
  // The closing brace of `{"name":"n"}` is byte 12, where the missing field is noticed. The held
  // read below gives the same message with no position.
  auto bad = run_probe("wire MessageAuthor", R"({"name":"n"})");
  EXPECT_EQ(bad.out, "ERR missing field `is_bot` at line 1 column 12\n");
  EXPECT_EQ(bad.status, 0);
  auto held = run_probe("wire MessageAuthor --from held", R"({"name":"n"})");
  EXPECT_EQ(held.out, "ERR missing field `is_bot`\n");
  auto enum_read = run_probe("wire TaskStatus", R"("done")");
  EXPECT_EQ(enum_read.out, "OK \"done\"\n");
}

TEST(ProbeWire, ReachesThePeopleAndChannelRecords) {
  for (std::string_view name : {"UserStatus",
                                "DndSchedule",
                                "Profile",
                                "Member",
                                "Role",
                                "PermissionOverwrite",
                                "ChannelMembership",
                                "SidebarSection",
                                "ChannelCategory",
                                "Channel",
                                "OrgUnit",
                                "UserGroup",
                                "VoiceParticipant",
                                "ChannelModeration",
                                "VoiceBlock",
                                "SlashCommand",
                                "CommandOption",
                                "CommandChoice",
                                "Webhook",
                                "CreateBotResponse"}) {
    // The lookup result is dereferenced next, so a missing name has to end the test here.
    const auto* t = qm::model::find_wire_type(name);
    ASSERT_NE(t, nullptr) << name;
    // Every name in the list is a struct, and reading null makes its reader state the struct's
    // name. That shows the catalogue entry leads to the reader of the same name.
    EXPECT_EQ(t->from_text("null").error().message, "invalid type: null, expected struct " + std::string(name));
  }
  // The array form has no keys, so its ten values are matched to fields purely by place; 7 is the
  // ninth and lands in `my_permissions`.
  auto channel = run_probe("wire Channel --from held",
                           R"(["77777777-7777-7777-7777-777777777777","dm","n",null,0,true,null,[],7,null])");
  EXPECT_EQ(channel.out,
            "OK {\"id\":\"77777777-7777-7777-7777-777777777777\",\"kind\":\"dm\",\"name\":\"n\",\"topic\":null,"
            "\"position\":0,\"is_private\":true,\"org_unit_id\":null,\"recipients\":[],\"my_permissions\":7,"
            "\"membership\":null}\n");
}

TEST(ProbeWire, UsageErrorsExitWithTwo) {
  // The input is valid JSON here, so the status 2 can only come from the arguments: an unknown
  // type, then an unknown source.
  EXPECT_EQ(run_probe("wire NoSuchType", "{}").status, 2);
  EXPECT_EQ(run_probe("wire User --from paper", "{}").status, 2);
  EXPECT_EQ(run_probe("", "").status, 2);
  EXPECT_EQ(run_probe("wire", "").status, 2);
}

}  // namespace

namespace {

TEST(ProbeWrite, PrintsTheBodyAsSent) {
  // An absent `category_id` is left out of the body while an explicit null is written, so the two
  // stay distinct; `name` is written as null either way. `MessageListQuery` comes out as a query
  // string instead of JSON.
  const struct {
    const char* type;
    const char* input;
    const char* out;
    int status;
  } cases[] = {
      {"UpdateChannelRequest", R"({"name":"a"})",
       "{\"name\":\"a\",\"topic\":null,\"position\":null,\"sync_permissions\":false}\n", 0},
      {"UpdateChannelRequest", R"({"category_id":null})",
       "{\"name\":null,\"topic\":null,\"position\":null,\"category_id\":null,\"sync_permissions\":false}\n", 0},
      {"MessageListQuery", R"({"limit":50})", "limit=50\n", 0},
      {"CreateBotRequest", R"({"username":"b"})", "ERR missing field `display_name`\n", 1},
      {"CreateBotRequest", "{", "ERR EOF while parsing an object at line 1 column 1\n", 1},
  };
  for (const auto& c : cases) {
    auto r = run_probe(std::string("write ") + c.type, c.input);
    EXPECT_EQ(r.out, c.out) << c.type << " " << c.input;
    EXPECT_EQ(r.status, c.status);
  }
  // An unknown or absent type gives 2, which keeps it apart from the 1 of an unreadable body.
  EXPECT_EQ(run_probe("write NoSuchRequest", "{}").status, 2);
  EXPECT_EQ(run_probe("write", "{}").status, 2);
}

}  // namespace
