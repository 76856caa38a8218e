// The interface's example arguments for the REST commands, read by the real argument readers,
// and its example answers read as the records the commands answer with. Where an example
// disagrees with what the commands do, the case is listed with what the command answers.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "commands/tests/harness.hpp"
#include "probe/run_probe.hpp"

namespace qm::desktop::commands {
namespace {

using testing::Harness;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const wire::Value* member(const wire::Value& v, std::string_view key) {
  const wire::Value* found = nullptr;
  if (const auto* o = v.get_if<wire::Value::Object>())
    for (const auto& [k, m] : *o)
      if (k == key) found = &m;
  return found;
}

std::string json(const wire::Value& v) {
  std::string out;
  wire::write_value(out, v);
  return out;
}

template <class T>
std::string reads_as(const std::string& text) {
  auto r = wire::from_text<T>(text);
  return r ? "" : r.error().text();
}

using Reader = std::string (*)(const std::string&);

// A completed sign-in's answer.
struct SignedIn {
  std::string server_url;
  model::Me me;
  static constexpr std::string_view wire_name = "SignedIn";
  static auto wire_fields() {
    return std::tuple{wire::field("server_url", &SignedIn::server_url), wire::field("me", &SignedIn::me)};
  }
};

struct Contract {
  const char* command;
  Reader answer;  // how the command's answer reads; none: it answers null
  // What the command answers signed out: empty for the login-required error; "-" when it is
  // not run here, because it would reach the example's own server.
  std::string_view signed_out = {};
  bool may_answer_null = false;  // null is one of its answers beside the record
};

const Contract kContracts[] = {
    {"open_dm", &reads_as<model::Channel>},
    {"update_channel", &reads_as<model::Channel>},
    {"create_channel", &reads_as<model::Channel>},
    {"edit_message", &reads_as<model::Message>},
    {"list_messages", &reads_as<std::vector<model::Message>>},
    {"voice_join", &reads_as<model::VoiceJoinResponse>},
    {"list_overwrites", &reads_as<std::vector<model::PermissionOverwrite>>},
    {"update_role", &reads_as<model::Role>},
    {"create_role", &reads_as<model::Role>},
    {"create_bot", &reads_as<model::CreateBotResponse>},
    {"set_user_roles", &reads_as<model::Member>},
    {"update_user", &reads_as<model::Member>},
    {"create_user", &reads_as<model::Member>},
    {"create_webhook", &reads_as<model::Webhook>},
    {"list_webhooks", &reads_as<std::vector<model::Webhook>>},
    {"delete_channel", nullptr},
    {"delete_role", nullptr},
    {"delete_webhook", nullptr},
    {"set_overwrite", nullptr},
    {"delete_overwrite", nullptr},
    {"api_call", nullptr},
    {"choose_login_visibility", nullptr, "null"},
    {"login", &reads_as<SignedIn>, "-"},
    {"qr_start", &reads_as<model::QrLogin>, "-"},
    {"qr_poll", &reads_as<SignedIn>, "-", true},
    {"restore_session", &reads_as<SignedIn>, "null", true},
    {"logout", nullptr, "null"},
    {"client_config", &reads_as<model::ClientConfig>},
    {"reconnect_now", nullptr, "null"},
    {"send_message", &reads_as<model::Message>},
    {"send_typing", nullptr, "null"},
    {"delete_message", nullptr},
};

// "<command>/<case>": what differs from the example, and what the command does instead.
const std::map<std::string, std::string> kDisagreements = {
    // The prompt's id is a UUID, and "invisible" a flag.
    {"choose_login_visibility/appear online",
     R"("invalid args `id` for command `choose_login_visibility`: UUID parsing failed: invalid character: found `v` at 1")"},
    {"choose_login_visibility/cancelled",
     R"("invalid args `id` for command `choose_login_visibility`: UUID parsing failed: invalid character: found `v` at 1")"},
    // These answer the changed record, not null.
    {"edit_message/edit answer", "answers a Message"},
    {"update_role/default role answer", "answers a Role"},
    {"create_role/create answer", "answers a Role"},
    {"set_user_roles/roles answer", "answers a Member"},
    {"update_user/title answer", "answers a Member"},
    // A message's "deleted" is a deletion record or null.
    {"list_messages/newest page answer", "invalid type: boolean `false`, expected struct MessageDeletion at line 1 column 602"},
    // A webhook has a creation time, and more.
    {"create_webhook/create answer", "missing field `created_at` at line 1 column 216"},
    {"list_webhooks/list answer", "missing field `created_at` at line 1 column 121"},
    // Rejections are {"code","message"} objects.
    {"delete_role/missing permission error", "a CommandError object"},
    // A refused stored token is forgotten and the restore answers null.
    {"restore_session/server refused error", "answers null"},
};

TEST(Contract, ExampleArgumentsReadAndExampleAnswersDecode) {
  Harness h;  // signed out: arguments that read end at the sign-in check
  std::vector<std::string> missing_files, seen_disagreements;
  for (const auto& c : kContracts) {
    std::string path = std::string(QM_SOURCE_DIR) + "/tests/fixtures/contract/commands/" + c.command + ".json";
    std::string text = read_file(path);
    if (text.empty()) {
      missing_files.push_back(c.command);
      continue;
    }
    auto doc = wire::parse_value(text);
    ASSERT_TRUE(doc) << path << ": " << doc.error().text();
    const auto* cases = member(*doc, "cases");
    ASSERT_TRUE(cases && cases->is<wire::Value::Array>()) << path;
    for (const auto& one : cases->as<wire::Value::Array>()) {
      std::string name = c.command + std::string("/") + member(one, "name")->as<std::string>();
      const wire::Value* args = member(one, "args");
      ASSERT_TRUE(args) << name;
      if (c.signed_out != "-") {
        Outcome o = h.invoke(c.command, json(*args));
        std::string want = c.signed_out.empty() ? testing::unauthorized_json() : std::string(c.signed_out);
        if (auto d = kDisagreements.find(name); d != kDisagreements.end()) {
          want = d->second;
          seen_disagreements.push_back(name);
        }
        EXPECT_EQ(o.json, want) << name;
      }

      std::string outcome_name = name + (member(one, "error") ? " error" : " answer");
      const wire::Value* answer = member(one, "answer");
      auto d = kDisagreements.find(outcome_name);
      if (d != kDisagreements.end()) seen_disagreements.push_back(outcome_name);
      if (const auto* error = member(one, "error")) {
        // Rejections are {"code","message"} objects.
        if (reads_as<CommandError>(json(*error)) != "") {
          EXPECT_NE(d, kDisagreements.end()) << outcome_name;
        }
      } else if (c.answer && answer && answer->is_null()) {
        EXPECT_TRUE(c.may_answer_null || (d != kDisagreements.end() && d->second.starts_with("answers a")))
            << outcome_name;
      } else if (c.answer && answer) {
        EXPECT_EQ(c.answer(json(*answer)), d == kDisagreements.end() ? "" : d->second) << outcome_name;
      } else if (answer) {
        EXPECT_TRUE(answer->is_null() || std::string_view(c.command) == "api_call") << outcome_name;
      }
    }
  }
  // The interface has no example for the bot creation yet.
  EXPECT_EQ(missing_files, std::vector<std::string>{"create_bot"});
  EXPECT_EQ(seen_disagreements.size(), kDisagreements.size()) << "a listed disagreement no longer occurs";
}

TEST(Probe, InvokesThroughTheRealDispatch) {
  Harness h;
  ASSERT_EQ(setenv("HOME", h.home.path.c_str(), 1), 0);  // where the probe finds the server's certificate
  const std::string channel = R"({"channelId":")" + std::string(testserver::workspace::kGeneral) + R"("})";
  auto signed_in = probe::testing::run_probe(
      "invoke list_overwrites --server " + h.server->base_url() + " --token " + h.server->token(), channel);
  EXPECT_EQ(signed_in.status, 0);
  EXPECT_TRUE(signed_in.out.starts_with(R"(OK [{"kind":"role","target_id":"0190a1b2-2000-4000-8000-000000000001")"))
      << signed_in.out;
  EXPECT_EQ(h.server->seen().size(), 1u);

  auto signed_out = probe::testing::run_probe("invoke list_overwrites", channel);
  EXPECT_EQ(signed_out.out, "ERR " + testing::unauthorized_json() + "\n");
  EXPECT_EQ(signed_out.status, 1);

  auto wrong_token = probe::testing::run_probe(
      "invoke list_overwrites --server " + h.server->base_url() + " --token qm-wrong-token-1234", channel);
  EXPECT_EQ(wrong_token.status, 1);
  EXPECT_EQ(wrong_token.out.find("qm-wrong-token-1234"), std::string::npos) << wrong_token.out;
  EXPECT_EQ(probe::testing::run_probe("invoke nope", "{}").out, "ERR \"Command nope not found\"\n");
}

}  // namespace
}  // namespace qm::desktop::commands
