// The interface's example arguments and answers of the commands, checked against the native
// side: every example's arguments go through the real argument readers, and every example
// answer must be one the command can produce, that is, it reads as the record the command
// answers with and writes back to the same JSON. A rejection is the CommandError object.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/command_error.hpp"
#include "commands/tests/harness.hpp"
#include "context/build_info.hpp"
#include "files/org_export.hpp"
#include "files/picked.hpp"
#include "files/transfer_event.hpp"
#include "media_room/owner.hpp"
#include "p2p/cloud.hpp"
#include "probe/run_probe.hpp"
#include "shell/update.hpp"
#include "tests/support/canonical_json.hpp"
#include "testserver/files.hpp"
#include "wire/base64.hpp"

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

using qm::testing::canonical;

// The example as the native side writes it after reading it as T, or why it cannot be read.
template <class T>
std::string produced_as(const wire::Value& example) {
  auto r = wire::from_text<T>(json(example));
  if (!r) return "does not read: " + r.error().text();
  auto back = wire::parse_value(wire::to_json(*r));
  return back ? canonical(*back) : "does not write back: " + back.error().text();
}

std::string answers_null(const wire::Value& example) {
  return example.is_null() ? "null" : "the command answers null, not " + json(example);
}

std::string any_json(const wire::Value& example) { return canonical(example); }

using Producer = std::string (*)(const wire::Value&);
// A command that answers raw bytes: its examples give them as `answerBytes`, in Base64.
constexpr Producer kRawBytes = nullptr;

// Rest: a command that needs the server; Dispatch: one the dispatch carries out itself;
// Offline: one whose examples name another server, so only its answers are checked.
enum class Runs { Rest, Dispatch, Offline };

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
  Producer answer;  // what the command can answer, or kRawBytes
  Runs runs = Runs::Rest;
  // What the command answers in this test's setting when that is not the example's outcome.
  const char* fixed_outcome = nullptr;
};

constexpr const char* kNotInRoom = R"x({"code":"media","message":"음성 채널에 연결되어 있지 않습니다."})x";

constexpr const char* kFileMissing =
    R"x({"code":"file_missing","message":"파일을 찾을 수 없습니다 (이동되었거나 삭제됨)"})x";

const Contract kContracts[] = {
    {"open_dm", &produced_as<model::Channel>},
    {"update_channel", &produced_as<model::Channel>},
    {"create_channel", &produced_as<model::Channel>},
    {"edit_message", &produced_as<model::Message>},
    {"list_messages", &produced_as<std::vector<model::Message>>},
    {"voice_join", &produced_as<model::VoiceJoinResponse>},
    {"list_overwrites", &produced_as<std::vector<model::PermissionOverwrite>>},
    {"update_role", &produced_as<model::Role>},
    {"create_role", &produced_as<model::Role>},
    {"set_user_roles", &produced_as<model::Member>},
    {"update_user", &produced_as<model::Member>},
    {"create_user", &produced_as<model::Member>},
    {"create_webhook", &produced_as<model::Webhook>},
    {"list_webhooks", &produced_as<std::vector<model::Webhook>>},
    {"delete_channel", &answers_null},
    {"delete_role", &answers_null},
    {"delete_webhook", &answers_null},
    {"set_overwrite", &answers_null},
    {"delete_overwrite", &answers_null},
    {"api_call", &any_json},
    {"choose_login_visibility", &answers_null, Runs::Dispatch},
    // Without an update server in the build nobody is asked, and nothing was found to install.
    {"check_update", &produced_as<std::optional<shell::UpdateInfo>>, Runs::Dispatch, "null"},
    {"install_update", &answers_null, Runs::Dispatch, "\"설치할 업데이트가 없습니다. 다시 확인해 주세요.\""},
    // The sign-in examples name a server of their own: only their answers are checked here (the
    // sign-in tests run them against the test server).
    {"login", &produced_as<SignedIn>, Runs::Offline},
    {"qr_start", &produced_as<model::QrLogin>, Runs::Offline},
    {"qr_poll", &produced_as<std::optional<SignedIn>>, Runs::Offline},
    // With nothing stored there is nothing to restore, and signed out these change nothing.
    {"restore_session", &produced_as<std::optional<SignedIn>>, Runs::Rest, "null"},
    {"logout", &answers_null, Runs::Rest, "null"},
    {"reconnect_now", &answers_null, Runs::Rest, "null"},
    {"send_typing", &answers_null, Runs::Rest, "null"},
    {"client_config", &produced_as<model::ClientConfig>},
    {"send_message", &produced_as<model::Message>},
    {"delete_message", &answers_null},
    // The file commands, signed out and without a desktop: no dialog answers, no file is known.
    {"pick_files", &produced_as<std::vector<files::PickedFileInfo>>, Runs::Rest, "[]"},
    {"forget_files", &answers_null, Runs::Rest, "null"},
    {"upload_picked", &produced_as<std::string>, Runs::Rest,
     R"({"code":"file","message":"선택한 파일을 찾을 수 없습니다. 다시 선택해 주세요."})"},
    {"begin_paste", &produced_as<std::string>, Runs::Rest, "\"로그인이 필요합니다.\""},
    {"save_org_export", &produced_as<bool>, Runs::Rest, "\"저장 창을 열 수 없습니다.\""},
    {"preview_picked", kRawBytes, Runs::Rest, "\"선택한 파일을 찾을 수 없습니다. 다시 선택해 주세요.\""},
    {"preview_document", kRawBytes},
    {"append_paste", &answers_null, Runs::Rest, "\"붙여넣은 파일을 읽을 수 없습니다. 다시 붙여넣어 주세요.\""},
    {"download_attachment", &produced_as<wire::Uuid>},
    {"cancel_transfer", &answers_null, Runs::Rest, "null"},
    {"p2p_upload", &answers_null, Runs::Rest, R"({"code":"file","message":"로그인이 필요합니다"})"},
    // Sharing, signed out: nothing is shared and no request is waiting.
    {"send_files", &produced_as<model::Message>, Runs::Rest,
     R"({"code":"file","message":"선택한 파일을 찾을 수 없습니다. 다시 선택해 주세요."})"},
    {"p2p_shared", &produced_as<std::vector<wire::Uuid>>, Runs::Rest, "[]"},
    {"p2p_unshare", &answers_null},
    {"p2p_restart", &produced_as<std::optional<wire::Uuid>>},
    {"p2p_receive", &produced_as<wire::Uuid>},
    {"p2p_cloud_receive", &answers_null, Runs::Rest, R"({"code":"file","message":"로그인이 필요합니다"})"},
    {"p2p_cloud_cancel", &produced_as<bool>, Runs::Rest, "false"},
    {"build_info", &produced_as<context::BuildInfo>, Runs::Offline},
    // No download has finished in this test.
    {"reveal_download", &answers_null, Runs::Rest, kFileMissing},
    {"open_download", &answers_null, Runs::Rest, kFileMissing},
    // The voice room, signed out: no room is joined, and a join needs the sign-in.
    {"media_join", &answers_null},
    {"media_leave", &answers_null, Runs::Dispatch},
    {"media_microphone", &produced_as<bool>, Runs::Rest, kNotInRoom},
    {"media_deafen", &produced_as<bool>, Runs::Rest, kNotInRoom},
    {"media_volume", &answers_null, Runs::Rest, kNotInRoom},
    {"media_video", &answers_null, Runs::Rest, kNotInRoom},
    {"media_share", &answers_null, Runs::Rest, kNotInRoom},
    {"media_capture", &answers_null, Runs::Rest, kNotInRoom},
    // What the machine offers differs from the examples.
    {"media_devices", &produced_as<std::vector<media_room::MediaDevice>>, Runs::Offline},
};

// The example's raw bytes, or none when they are not Base64.
std::optional<std::vector<std::uint8_t>> example_bytes(const wire::Value* base64) {
  const auto* text = base64 ? base64->get_if<std::string>() : nullptr;
  auto bytes = text ? wire::decode_base64(*text) : std::nullopt;
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// The example's invocation: JSON arguments, or raw bytes with their headers.
std::optional<Invocation> example_invocation(const std::string& command, const wire::Value& example_case) {
  Invocation inv;
  inv.command = command;
  if (const auto* args = member(example_case, "args")) {
    inv.args = *args;
    return inv;
  }
  auto body = example_bytes(member(example_case, "bytes"));
  const auto* headers = member(example_case, "headers");
  if (!body || !headers || !headers->is<wire::Value::Object>()) return std::nullopt;
  inv.body = std::move(*body);
  for (const auto& [k, v] : headers->as<wire::Value::Object>()) {
    if (!v.is<std::string>()) return std::nullopt;
    inv.headers.emplace_back(k, v.as<std::string>());
  }
  return inv;
}

// Signed out, a REST command whose arguments read ends at the sign-in check; a command the
// dispatch carries out itself answers as the example says.
std::string expected_outcome(const Contract& c, const wire::Value& example_case) {
  if (c.fixed_outcome) return c.fixed_outcome;
  if (c.runs == Runs::Rest) return testing::unauthorized_json();
  const wire::Value* error = member(example_case, "error");
  return error ? json(*error) : json(*member(example_case, "answer"));
}

TEST(Contract, ExampleArgumentsReadAndExampleAnswersAreWhatTheCommandsProduce) {
  Harness h;  // signed out
  for (const auto& c : kContracts) {
    std::string path = std::string(QM_SOURCE_DIR) + "/tests/fixtures/contract/commands/" + c.command + ".json";
    std::string text = read_file(path);
    ASSERT_FALSE(text.empty()) << "no examples for " << c.command << " at " << path;
    auto doc = wire::parse_value(text);
    ASSERT_TRUE(doc) << path << ": " << doc.error().text();
    const auto* cases = member(*doc, "cases");
    ASSERT_TRUE(cases && cases->is<wire::Value::Array>() && !cases->as<wire::Value::Array>().empty()) << path;
    for (const auto& one : cases->as<wire::Value::Array>()) {
      const auto* case_name = member(one, "name");
      ASSERT_TRUE(case_name && case_name->is<std::string>()) << path;
      std::string name = c.command + std::string("/") + case_name->as<std::string>();
      auto inv = example_invocation(c.command, one);
      const wire::Value* answer = member(one, "answer");
      const wire::Value* raw = member(one, "answerBytes");
      const wire::Value* error = member(one, "error");
      ASSERT_TRUE(inv) << name << ": no arguments, or raw bytes that are not Base64 with text headers";
      ASSERT_EQ((answer ? 1 : 0) + (raw ? 1 : 0) + (error ? 1 : 0), 1)
          << name << ": exactly one of answer, answerBytes and error";
      // No sign-in asks a visibility question: nothing is ever sent on a callback channel.
      EXPECT_EQ(member(one, "channel"), nullptr) << name << ": the native side sends no channel messages";

      if (c.runs != Runs::Offline) {
        Outcome o = h.invoke(std::move(*inv));
        EXPECT_EQ(o.json, expected_outcome(c, one)) << name;
      }

      if (answer) {
        ASSERT_NE(c.answer, kRawBytes) << name << ": the command answers raw bytes, not JSON";
        EXPECT_EQ(c.answer(*answer), canonical(*answer)) << name;
      } else if (raw) {
        EXPECT_EQ(c.answer, kRawBytes) << name << ": the command answers JSON, not raw bytes";
        EXPECT_TRUE(example_bytes(raw)) << name << ": answerBytes is not Base64";
      } else if (c.runs != Runs::Dispatch) {
        EXPECT_EQ(produced_as<CommandError>(*error), canonical(*error)) << name << ": a rejection is a CommandError";
      }
    }
  }
}

// A document preview answers the stored file's bytes exactly as the examples give them.
TEST(Contract, RawAnswerExamplesAreTheBytesOfTheFile) {
  Harness h;
  auto store = std::make_shared<testserver::FileStore>();
  testserver::add_file_routes(*h.server, store);
  h.sign_in();
  auto doc = wire::parse_value(
      read_file(std::string(QM_SOURCE_DIR) + "/tests/fixtures/contract/commands/preview_document.json"));
  ASSERT_TRUE(doc);
  for (const auto& one : member(*doc, "cases")->as<wire::Value::Array>()) {
    auto bytes = example_bytes(member(one, "answerBytes"));
    if (!bytes) continue;  // a rejection
    auto inv = example_invocation("preview_document", one);
    ASSERT_TRUE(inv);
    const auto* id = member(*member(one, "args"), "attachmentId");
    ASSERT_TRUE(id && id->is<std::string>());
    store->put("/attachments/" + id->as<std::string>(), {std::string(bytes->begin(), bytes->end())});
    Outcome o = h.invoke(std::move(*inv));
    ASSERT_TRUE(o.ok && o.bytes) << o.json;
    EXPECT_EQ(*o.bytes, *bytes);
  }
}

// An event example as the native side writes it after reading it as T, key for key.
template <class T>
std::string emitted_as(const wire::Value& example) {
  auto read = wire::from_held<T>(example);
  return read ? wire::to_json(*read) : "does not read: " + read.error().text();
}

// The event examples are what the native side emits: every key it writes, in its order ("total"
// of the update's progress as null without a length).
TEST(Contract, EventExamplesAreWhatTheNativeSideEmits) {
  const std::pair<const char*, Producer> events[] = {
      {"update-progress", &emitted_as<shell::UpdateProgress>},
      {"transfer-event", &emitted_as<files::TransferEvent>},
      {"cloud-event", &emitted_as<sharing::CloudTransferStatus>},
      {"files-drag", &emitted_as<bool>},
      {"files-dropped", &emitted_as<std::vector<files::PickedFileInfo>>},
      {"media-event", &emitted_as<media_room::MediaEvent>},
  };
  for (const auto& [file, emitted] : events) {
    auto doc =
        wire::parse_value(read_file(std::string(QM_SOURCE_DIR) + "/tests/fixtures/contract/events/" + file + ".json"));
    ASSERT_TRUE(doc) << file;
    const auto* payloads = member(*doc, "payloads");
    ASSERT_TRUE(payloads && payloads->is<wire::Value::Array>()) << file;
    for (const auto& p : payloads->as<wire::Value::Array>()) EXPECT_EQ(emitted(p), json(p)) << file;
  }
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

// The token need not stand on the command line: QM_TOKEN or the first line of standard input
// carry it, and --token wins over the environment.
TEST(Probe, TakesTheTokenFromTheEnvironmentOrStandardInput) {
  Harness h;
  ASSERT_EQ(setenv("HOME", h.home.path.c_str(), 1), 0);
  const std::string channel = R"({"channelId":")" + std::string(testserver::workspace::kGeneral) + R"("})";
  const std::string invoke = "invoke list_overwrites --server " + h.server->base_url();
  struct Case {
    const char* what;
    const char* env;  // QM_TOKEN, or none
    std::string args;
    std::string input;
    bool accepted;
  } cases[] = {
      {"environment", "right", invoke, channel, true},
      {"standard input", nullptr, invoke + " --token -", h.server->token() + "\n" + channel, true},
      {"flag over environment", "right", invoke + " --token qm-wrong-token-1234", channel, false},
      {"wrong environment", "qm-wrong-token-1234", invoke, channel, false},
  };
  for (const auto& c : cases) {
    if (c.env) {
      std::string value = std::string_view(c.env) == "right" ? h.server->token() : c.env;
      ASSERT_EQ(setenv("QM_TOKEN", value.c_str(), 1), 0);
    } else {
      ASSERT_EQ(unsetenv("QM_TOKEN"), 0);
    }
    auto run = probe::testing::run_probe(c.args, c.input);
    EXPECT_EQ(run.status, c.accepted ? 0 : 1) << c.what << ": " << run.out;
    EXPECT_EQ(run.out.starts_with("OK ["), c.accepted) << c.what << ": " << run.out;
  }
  ASSERT_EQ(unsetenv("QM_TOKEN"), 0);
  // A server with no token anywhere is a usage error.
  EXPECT_EQ(probe::testing::run_probe(invoke, channel).status, 2);
}

}  // namespace
}  // namespace qm::desktop::commands
