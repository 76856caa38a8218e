// The sharing commands through the real dispatch against the test server: files offered in a
// message, the shares kept in the offers file and restored by the next sign-in, withdrawn and
// offered again, and a shared file received by a second desktop through the server's relay.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "commands/tests/harness.hpp"
#include "model/requests.hpp"
#include "p2p/cloud_owner.hpp"
#include "p2p/offers.hpp"
#include "tests/support/eventually.hpp"
#include "testserver/files.hpp"
#include "testserver/gateway.hpp"
#include "wire/random.hpp"

namespace qm::desktop::commands {
namespace {

using namespace std::chrono_literals;
using qm::testing::eventually;
using testing::Harness;
using testing::Recorder;
using wire::Uuid;
namespace fs = std::filesystem;
namespace ws = testserver::workspace;

// Users beside the workspace's own one: this one receives or asks for files, and kOwner shares
// them. Each needs a token of its own, because the gateway delivers a signal by user.
constexpr std::string_view kOther = "0190a1b2-0000-4000-8000-00000000b002";
constexpr std::string_view kOwner = "0190a1b2-0000-4000-8000-00000000b001";

// Builds a complete message around the two parts the tests look at, the content and the offers,
// which are echoed from the request. The rest is fixed: the author is kMe and the channel kGeneral
// even when someone else sent it or it went to another channel, so neither may be checked from
// this answer.
std::string message_json(const model::SendMessageRequest& body) {
  return R"({"id":"0190a1b2-3000-4000-8000-0000000000f1","channel_id":")" + std::string(ws::kGeneral) +
         R"(","author":{"user_id":")" + std::string(ws::kMe) +
         R"(","webhook_id":null,"name":"김민지","avatar_url":null,"is_bot":false},"content":)" +
         wire::to_json(body.content) +
         R"(,"embeds":[],"mentions":[],"mention_everyone":false,"reply_to":null,"attachments":[],"p2p_files":)" +
         wire::to_json(body.p2p_files) +
         R"(,"created_at":"2026-06-02T01:23:45Z","edited_at":null,"thread_id":null,"also_in_channel":false,)"
         R"("thread":null,"reactions":[],"mention_here":false,"buttons":[],"command":null,"deleted":null,)"
         R"("reply_preview":null})";
}

// The resources of sharing on the test server: messages that carry offers, withdrawals, and
// the configuration with the relay always used.
void add_sharing_routes(testserver::TestServer& server, bool restart_flag = false) {
  // Decoding the body first means that a malformed request from the client shows up as a 400 and
  // not as a made-up message.
  server.route("POST", "/api/v1/channels/*/messages", [](const testserver::Request& r) {
    auto body = wire::from_text<model::SendMessageRequest>(r.body);
    if (!body) return testserver::Reply::error(400, "bad_request", "잘못된 요청입니다.");
    return testserver::Reply::json(200, message_json(*body));
  });
  // Every withdrawal is answered with 404, so each test that unshares a file also shows that the
  // share ends locally although the server does not know the offer.
  server.route("DELETE", "/api/v1/p2p-offers/*", [](const testserver::Request&) {
    return testserver::Reply::error(404, "not_found", "공유를 찾을 수 없습니다.");
  });
  server.route("POST", "/api/v1/p2p-offers/*/restart",
               [](const testserver::Request&) { return testserver::Reply::json(200, ""); });
  // The relay is set to "always" and there are no ICE servers, so received files take the relay
  // route that the tests expect.
  std::string config = R"({"max_upload_bytes":100000000,"ice_servers":[],"p2p_relay":"always","p2p_relay_max_mb":0,)"
                       R"("p2p_restart":)" +
                       std::string(restart_flag ? "true" : "false") + "}";
  // The text is captured by copy because the handler stays on the server after this function has
  // returned.
  server.route("GET", "/api/v1/client-config",
               [config](const testserver::Request&) { return testserver::Reply::json(200, config); });
}

// The promise is set only after the new session has taken the old one's place, so whoever waits on
// it can call commands at once. The state and the promise are references and must outlive the
// coroutine.
runtime::Task<> install_session(shell::AppState& state, shell::Session session, std::promise<void>& done) {
  co_await state.replace_session(std::move(session));
  done.set_value();
}

// Starts a full session (hub, gateway, restore of the offers file) the way a sign-in does.
void start_session(Harness& h, shell::AppState& state, runtime::Runtime& rt, const std::string& token,
                   std::string_view user) {
  auto client = api::ApiClient::create(h.server->base_url(), token, h.home.path);
  ASSERT_TRUE(client) << client.error().debug();
  // The user id is dereferenced without a check and must be valid UUID text. It also decides which
  // offers file is read, so it has to match the user the token belongs to.
  auto session = shell::start_signed_in_session(rt, state, std::move(*client), *wire::Uuid::parse(user));
  std::promise<void> done;
  rt.spawn_detached(install_session(state, std::move(session), done));
  // Bounded, so that a session that never gets installed fails the test instead of hanging it. An
  // ASSERT leaves only this helper; the calling test carries on.
  ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
}

// The name must match exactly and the payload only in part. Everything recorded so far is
// searched, so an event from an earlier step also counts.
bool seen_event(const Recorder& r, std::string_view name, std::string_view part) {
  for (const auto& e : r.seen())
    if (e.name == name && e.json.find(part) != std::string::npos) return true;
  return false;
}

// A missing file reads as an empty string and not as an error, so a check that some text is absent
// would pass for it as well.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Counts by the start of the target: "/api/v1/channels/" covers every channel, while a full offer
// id picks out one request.
std::size_t count_seen(const testserver::TestServer& server, std::string_view method, std::string_view prefix) {
  std::size_t n = 0;
  for (const auto& r : server.seen())
    if (r.method == method && r.target.starts_with(prefix)) ++n;
  return n;
}

// SetUp prepares the routes and a source file but does not sign in. Each test calls start_session
// for the user it needs, and whatever it does before that runs signed out.
class Sharing : public ::testing::Test {
 protected:
  void SetUp() override {
    add_sharing_routes(*h.server);
    source = h.home.path / "설계안.bin";
    std::ofstream out(source, std::ios::binary);
    // Byte i is i times 13 modulo 256: 0, 13, 26 and so on up to 247, then 4. As 13 is odd, all
    // 256 values occur, including zero and line breaks, which would show a transfer that treats
    // the data as text.
    for (int i = 0; i < 200'000; ++i) out.put(static_cast<char>(i * 13));
  }

  // Stands in for the file dialog: the path is registered on the desktop's side and the command
  // gets only a token for it.
  std::string pick(const fs::path& path) {
    auto infos = h.state.files().picked.register_paths({path});
    EXPECT_EQ(infos.size(), 1u);
    return infos.empty() ? std::string() : infos.front().token.to_string();
  }
  // Values are spliced in unescaped. The mode can be changed so that a test can send one the
  // command does not know.
  std::string send_args(const std::string& token, std::string_view mode = "p2p",
                        std::string_view channel = ws::kGeneral) {
    return R"({"channelId":")" + std::string(channel) + R"(","tokens":[")" + token + R"("],"mode":")" +
           std::string(mode) + R"(","content":"자료 공유합니다"})";
  }
  // Shares the source file and answers its offer.
  model::P2pFile share() { return share(source); }
  // Needs a signed-in session. When sending fails or the answer does not hold exactly one offer,
  // the test is marked failed and an empty offer comes back, so the caller carries on with it.
  model::P2pFile share(const fs::path& path, std::string_view channel = ws::kGeneral) {
    Outcome sent = h.invoke("send_files", send_args(pick(path), "p2p", channel));
    EXPECT_TRUE(sent.ok) << sent.json;
    auto message = wire::from_text<model::Message>(sent.json);
    EXPECT_TRUE(message) << sent.json;
    if (!message || message->p2p_files.size() != 1) return {};
    return message->p2p_files.front();
  }
  std::string shared() { return h.invoke("p2p_shared", "{}").json; }
  // The file belongs to one user, so tests that sign in as kOwner must pass that id; the default
  // reads kMe's file.
  std::string offers_file(std::string_view user = ws::kMe) {
    return read_all(sharing::offers_file_path(h.home.path / "data", *wire::Uuid::parse(user)));
  }

  Harness h;
  fs::path source;
};

// The rows are run with nobody signed in and mix two kinds of failure: arguments that do not
// decode, which name the bad field, and valid calls that need a session. The row with an unknown
// token gets the file error and not the sign-in error, which shows that picked files are looked up
// before the session.
TEST_F(Sharing, SignedOutAndBadArgumentsAnswerTheirErrors) {
  std::string token = pick(source);
  const std::string offer = R"({"offer_id":"0190a1b2-5000-4000-8000-000000000001","filename":"a.pdf",)"
                            R"("content_type":"application/pdf","size":5,"withdrawn":true,"cloud_attachment_id":null})";
  const std::string target = R"({"channel_id":")" + std::string(ws::kGeneral) +
                             R"(","message_id":"0190a1b2-3000-4000-8000-0000000000f1","owner_id":")" +
                             std::string(ws::kMe) + R"(","thread_id":null,"also_in_channel":false,"file":)" + offer +
                             "}";
  struct Case {
    const char* command;
    std::string args;
    bool ok;
    std::string answer;  // the whole answer, or a part of a decoding error's text
  } cases[] = {
      {"send_files", send_args(token), false, testing::unauthorized_json()},
      {"send_files", send_args("0190a1b2-9999-4000-8000-000000000001"), false,
       R"({"code":"file","message":"선택한 파일을 찾을 수 없습니다. 다시 선택해 주세요."})"},
      {"send_files", send_args(token, "fax"), false, "mode"},
      {"p2p_receive", R"({"ownerId":")" + std::string(ws::kMe) + R"(","file":)" + offer + "}", false,
       testing::unauthorized_json()},
      {"p2p_receive", R"({"ownerId":")" + std::string(ws::kMe) + R"("})", false, "file"},
      {"p2p_unshare", R"({"offerId":"0190a1b2-5000-4000-8000-000000000001"})", false, testing::unauthorized_json()},
      {"p2p_restart", R"({"target":)" + target + "}", false, testing::unauthorized_json()},
      {"p2p_restart", R"({"target":{"channel_id":")" + std::string(ws::kGeneral) + R"("}})", false, "message_id"},
      {"p2p_shared", "{}", true, "[]"},
      {"p2p_cloud_receive", R"({"ownerId":")" + std::string(ws::kMe) + R"(","file":)" + offer + "}", false,
       R"({"code":"file","message":"로그인이 필요합니다"})"},
      {"p2p_cloud_cancel", R"({"offerId":"0190a1b2-5000-4000-8000-000000000001"})", true, "false"},
      {"p2p_upload", R"({"offerId":"0190a1b2-5000-4000-8000-000000000001"})", false,
       R"({"code":"file","message":"로그인이 필요합니다"})"},
      {"p2p_upload", "{}", false, "offerId"},
  };
  for (const auto& c : cases) {
    Outcome o = h.invoke(c.command, c.args);
    EXPECT_EQ(o.ok, c.ok) << c.command << " " << c.args << " -> " << o.json;
    // Whole JSON answers are compared exactly. Anything else, such as "mode" or "offerId", is a
    // fragment that the decoding error has to contain.
    if (c.answer.starts_with("{") || c.answer.starts_with("[") || c.answer == "false")
      EXPECT_EQ(o.json, c.answer) << c.command << " " << c.args;
    else
      EXPECT_NE(o.json.find(c.answer), std::string::npos) << c.command << " " << c.args << " -> " << o.json;
  }
  // All of these calls were settled locally; none reached the server.
  EXPECT_TRUE(h.server->seen().empty());
  // The failed calls left the picked file for another try.
  EXPECT_TRUE(h.state.files().get_picked({*wire::Uuid::parse(token)}));
}

TEST_F(Sharing, SharesAreKeptWithdrawnAndOfferedAgain) {
  start_session(h, h.state, h.rt, h.server->token(), ws::kMe);
  model::P2pFile offer = share();
  const std::string id = offer.offer_id.to_string();
  EXPECT_EQ(offer.filename, "설계안.bin");
  EXPECT_EQ(offer.size, 200'000u);
  EXPECT_EQ(shared(), "[\"" + id + "\"]");
  // The offers file holds the id and the canonical path, which is what a later sign-in needs to
  // find the file again.
  EXPECT_NE(offers_file().find(id), std::string::npos);
  EXPECT_NE(offers_file().find(fs::canonical(source).string()), std::string::npos);

  // A 404 from the server still withdraws the share here.
  EXPECT_EQ(h.invoke("p2p_unshare", R"({"offerId":")" + id + R"("})").json, "null");
  EXPECT_EQ(shared(), "[]");
  // Taking out the last share leaves an empty JSON object in the file rather than removing the
  // file.
  EXPECT_EQ(offers_file(), "{}");
  EXPECT_EQ(count_seen(*h.server, "DELETE", "/api/v1/p2p-offers/" + id), 1u);

  // Builds the page's view of the old offer. Only the two facts the command judges by are
  // variable: whether the offer is withdrawn and who owns it.
  auto target = [&](bool withdrawn, std::string_view owner) {
    model::P2pFile f = offer;
    f.withdrawn = withdrawn;
    return R"({"target":{"channel_id":")" + std::string(ws::kGeneral) +
           R"(","message_id":"0190a1b2-3000-4000-8000-0000000000f1","owner_id":")" + std::string(owner) +
           R"(","thread_id":null,"also_in_channel":false,"file":)" + wire::to_json(f) + "}}";
  };
  // One refusal covers both wrong cases: an offer not marked as withdrawn, and an offer that
  // belongs to someone else.
  const std::string refused = R"({"code":"file","message":"내가 공유 중지한 파일만 재시작할 수 있습니다."})";
  EXPECT_EQ(h.invoke("p2p_restart", target(false, ws::kMe)).json, refused);
  EXPECT_EQ(h.invoke("p2p_restart", target(true, kOther)).json, refused);

  // The file is untouched and the place the same: offered again without a dialog, in a new
  // message that carries only the new offer.
  std::size_t posts = count_seen(*h.server, "POST", "/api/v1/channels/");
  Outcome again = h.invoke("p2p_restart", target(true, ws::kMe));
  ASSERT_TRUE(again.ok) << again.json;
  auto new_id = wire::from_text<std::string>(again.json);
  ASSERT_TRUE(new_id);
  // The file is offered under a new id. The old one stays withdrawn, so messages that carry it do
  // not come back to life.
  EXPECT_NE(*new_id, id);
  EXPECT_EQ(shared(), "[\"" + *new_id + "\"]");
  EXPECT_NE(offers_file().find(*new_id), std::string::npos);
  EXPECT_EQ(count_seen(*h.server, "POST", "/api/v1/channels/"), posts + 1);
  // The withdrawn entry is used up: the same old id is still shared no more, and without a
  // remembered file and without a dialog nothing is chosen.
  EXPECT_EQ(h.invoke("p2p_unshare", R"({"offerId":")" + *new_id + R"("})").json, "null");
  // The answer null means that nothing was shared, and it is not an error. It is the old id that
  // is asked for here; the share withdrawn just before was the new one.
  EXPECT_EQ(h.invoke("p2p_restart", target(true, ws::kMe)).json, "null");
  EXPECT_EQ(shared(), "[]");
}

// A file deleted after it was picked is offered as it was picked: its picked size, no upload
// target; the image uploaded with it is in the message that was sent.
TEST_F(Sharing, AFileDeletedSincePickingIsOfferedAsPicked) {
  auto store = std::make_shared<testserver::FileStore>();
  testserver::add_file_routes(*h.server, store);
  start_session(h, h.state, h.rt, h.server->token(), ws::kMe);
  fs::path image = h.home.path / "그림.png", gone = h.home.path / "사라진.bin";
  std::ofstream(image, std::ios::binary) << "\x89PNG";
  std::ofstream(gone, std::ios::binary) << std::string(1234, 'g');
  // Both files are registered while they still exist, so the size of 1234 bytes is known before
  // the next line deletes one of them.
  std::string image_token = pick(image), token = pick(gone);
  fs::remove(gone);
  // The two lists take different ways: the file in tokens is only offered, while the one in
  // imageTokens is uploaded and attached to the same message.
  Outcome sent = h.invoke("send_files", R"({"channelId":")" + std::string(ws::kGeneral) + R"(","tokens":[")" + token +
                                            R"("],"imageTokens":[")" + image_token +
                                            R"("],"mode":"p2p","content":"자료 공유합니다"})");
  ASSERT_TRUE(sent.ok) << sent.json;
  auto message = wire::from_text<model::Message>(sent.json);
  ASSERT_TRUE(message);
  ASSERT_EQ(message->p2p_files.size(), 1u);
  EXPECT_EQ(message->p2p_files[0].filename, "사라진.bin");
  EXPECT_EQ(message->p2p_files[0].size, 1234u);
  // Just the image was uploaded; the offered file stays with its owner until somebody asks for it.
  ASSERT_EQ(store->uploads().size(), 1u);
  bool referenced = false;
  for (const auto& r : h.server->seen())
    if (r.method == "POST" && r.target.ends_with("/messages") && r.opened)
      referenced |= r.opened->find(store->uploads()[0].id) != std::string::npos;
  EXPECT_TRUE(referenced) << "the uploaded image is in the message";
  std::string text = offers_file();
  // The file is decoded with the client's own model, so the check covers what a later sign-in
  // would read. The span only views the text, which must therefore stay alive during the call.
  auto shares = model::Shares::read(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(shares) << text;
  ASSERT_EQ(shares->entries().size(), 1u);
  const auto& [offer, file] = *shares->entries().begin();
  EXPECT_EQ(offer, message->p2p_files[0].offer_id);
  EXPECT_EQ(file.path, gone);
  EXPECT_EQ(file.size, 1234u);
  // With the file gone there is nothing to upload, so the entry keeps its path and size but no
  // upload target.
  EXPECT_FALSE(file.upload);
}

TEST_F(Sharing, ANewSignInRestoresTheSharesWhoseFileIsUnchanged) {
  start_session(h, h.state, h.rt, h.server->token(), ws::kMe);
  model::P2pFile kept = share();
  fs::path other = h.home.path / "지워질.txt";
  std::ofstream(other) << "곧 지워집니다";
  Outcome sent = h.invoke("send_files", send_args(pick(other)));
  ASSERT_TRUE(sent.ok) << sent.json;
  auto gone = wire::from_text<model::Message>(sent.json);
  ASSERT_TRUE(gone && gone->p2p_files.size() == 1);
  const std::string gone_id = gone->p2p_files.front().offer_id.to_string();
  // Deleted while the share is active. Nothing reacts yet; the next sign-in compares the kept
  // entries with the files on disk.
  fs::remove(other);

  // Signing in again as the same user replaces the running session and reads the offers file
  // afresh.
  start_session(h, h.state, h.rt, h.server->token(), ws::kMe);
  EXPECT_EQ(shared(), "[\"" + kept.offer_id.to_string() + "\"]");
  EXPECT_EQ(offers_file().find(gone_id), std::string::npos);
  // The local list is right as soon as the sign-in returns, but the withdrawal is sent to the
  // server on its own time, so it is waited for.
  EXPECT_TRUE(eventually([&] { return count_seen(*h.server, "DELETE", "/api/v1/p2p-offers/" + gone_id) == 1; }));
}

// The offers file is named after the user's id as hyphenated text; a file kept under the
// earlier name (32 bare hex digits) is read once and moved to it.
TEST_F(Sharing, TheOffersFileIsNamedAfterTheHyphenatedUserIdAndAnEarlierNameMoves) {
  const fs::path data = h.home.path / "data";
  std::string bare(ws::kMe);
  // Taking the four hyphens out of the 36 characters leaves the 32 digits of the earlier name.
  std::erase(bare, '-');
  const fs::path named = data / ("p2p_offers_" + std::string(ws::kMe) + ".json");
  const fs::path earlier = data / ("p2p_offers_" + bare + ".json");

  start_session(h, h.state, h.rt, h.server->token(), ws::kMe);
  model::P2pFile offer = share();
  EXPECT_NE(read_all(named).find(offer.offer_id.to_string()), std::string::npos);
  EXPECT_FALSE(fs::exists(earlier));

  // Recreates the earlier situation with real content: after the rename only the old name exists,
  // so the share can come back only if the next sign-in reads that file.
  fs::rename(named, earlier);
  start_session(h, h.state, h.rt, h.server->token(), ws::kMe);
  EXPECT_EQ(shared(), "[\"" + offer.offer_id.to_string() + "\"]");
  // Not only is the old file read, its content is now found under the new name and the old name is
  // gone.
  EXPECT_NE(read_all(named).find(offer.offer_id.to_string()), std::string::npos);
  EXPECT_FALSE(fs::exists(earlier));
}

// A second desktop of another user on the same server.
struct Desk {
  // The desk shares the harness's server and home folder but has its own recorder, state and
  // runtime, so what each side sees can be checked separately.
  explicit Desk(Harness& h) : state(recorder.sinks(), h.server->base_url(), testing::test_settings(h.home)) {}
  ~Desk() {
    // Takes the session out of the state and waits for it, so that it ends while the runtime and
    // the state still exist. Leaving it to the member destructors would end it after the runtime
    // is gone.
    std::promise<std::optional<shell::Session>> taken;
    rt.spawn_detached(testing::take_session(state, taken));
    taken.get_future().get();
  }
  Outcome invoke(std::string name, std::string_view args_json) {
    Invocation inv;
    inv.command = std::move(name);
    inv.args = *wire::parse_value(args_json);
    // The promise is shared with the responder, so an answer that arrives after the 20 seconds
    // below still finds it alive.
    auto answer = std::make_shared<std::promise<Outcome>>();
    auto fut = answer->get_future();
    inv.responder = Responder([answer](Outcome o) { answer->set_value(std::move(o)); });
    // A command that no handler takes gives a text of its own, which keeps it apart from a handler
    // that never answers.
    if (!dispatch(ctx, std::move(inv))) return Outcome{false, "<not handled>"};
    if (fut.wait_for(20s) != std::future_status::ready) return Outcome{false, "<no answer>"};
    return fut.get();
  }

  Recorder recorder;
  shell::AppState state;
  api::LoginChoice choice;
  shell::Pending pending{testing::updater_settings(fs::temp_directory_path())};
  // Declared after the state and therefore destroyed before it, so the worker threads end while
  // the state they use still exists.
  runtime::Runtime rt{2, 2};
  Context ctx{rt, state, choice, pending};
};

// Two shares of one name received at once: each gets a name of its own and its own bytes, and
// nothing partial is left behind.
TEST_F(Sharing, AnotherDesktopReceivesTheSharedFilesThroughTheRelay) {
  // The gateway routes signals between users it knows by their own tokens.
  start_session(h, h.state, h.rt, h.server->add_user(std::string(kOwner)), kOwner);
  // Created after the harness and so destroyed first, while the server it is connected to is still
  // running.
  Desk receiver(h);
  fs::path inbox = h.home.path / "in";
  receiver.state.files().set_download_folder(inbox);
  start_session(h, receiver.state, receiver.rt, h.server->add_user(std::string(kOther)), kOther);
  // Both gateways are up and both hubs know that the relay is always used.
  for (const Recorder* r : {&h.recorder, &receiver.recorder})
    ASSERT_TRUE(eventually([r] { return seen_event(*r, "gateway://status", "\"connected\""); }));
  auto relay_always = [](Outcome o) { return o.json.find(R"("p2p_relay":"always")") != std::string::npos; };
  ASSERT_TRUE(eventually([&] { return relay_always(h.invoke("client_config", "{}")); }));
  ASSERT_TRUE(eventually([&] { return relay_always(receiver.invoke("client_config", "{}")); }));

  // The same file name in another folder but with different bytes and a different length, so two
  // mixed-up results would be noticed.
  fs::path other = h.home.path / "other" / source.filename();
  fs::create_directories(other.parent_path());
  std::ofstream(other, std::ios::binary) << std::string(150'000, 'x');
  struct Received {
    fs::path source;
    std::string id;
  };
  std::vector<Received> receives;
  // Both receives are started before either is waited for, so the two compete for one name in the
  // download folder.
  for (const fs::path& file : {source, other}) {
    model::P2pFile offer = share(file);
    Outcome started = receiver.invoke(
        "p2p_receive", R"({"ownerId":")" + std::string(kOwner) + R"(","file":)" + wire::to_json(offer) + "}");
    ASSERT_TRUE(started.ok) << started.json;
    auto id = wire::from_text<std::string>(started.json);
    ASSERT_TRUE(id);
    receives.push_back({file, *id});
  }
  std::set<fs::path> saved_paths;
  for (const auto& r : receives) {
    const std::string completed = R"({"kind":"completed","id":")" + r.id + R"("})";
    // The full payload with this transfer's id, so that one file's completion cannot pass for the
    // other's.
    ASSERT_TRUE(eventually([&] { return seen_event(receiver.recorder, "transfer://event", completed); }, 30s)) << [&] {
      std::string all;
      for (const auto& e : receiver.recorder.seen()) all += e.name + " " + e.json + "\n";
      for (const auto& e : h.recorder.seen()) all += "owner: " + e.name + " " + e.json + "\n";
      return all;
    }();
    // The payload is longer than this, so only the part with the id and the route is compared.
    EXPECT_TRUE(
        seen_event(receiver.recorder, "transfer://event", R"("kind":"route","id":")" + r.id + R"(","route":"relay")"));
    auto saved = receiver.state.files().transfers.completed_path(*wire::Uuid::parse(r.id));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->parent_path(), inbox);
    // Compared inside EXPECT_TRUE so that a mismatch prints the path instead of thousands of raw
    // bytes.
    EXPECT_TRUE(read_all(*saved) == read_all(r.source)) << *saved;
    saved_paths.insert(*saved);
  }
  // The second file gets a number before its extension: 설계안.bin is taken, so it becomes 설계안
  // (1).bin. A set is used because either transfer may claim the plain name first.
  EXPECT_EQ(saved_paths, (std::set<fs::path>{inbox / "설계안.bin", inbox / "설계안 (1).bin"}));
  std::set<fs::path> left;
  for (const auto& entry : fs::directory_iterator(inbox)) left.insert(entry.path());
  // The folder holds exactly the two results, so no temporary file has stayed behind.
  EXPECT_EQ(left, saved_paths);
  EXPECT_TRUE(eventually([&] { return seen_event(h.recorder, "transfer://event", R"("kind":"completed")"); }));
}

// The requesting side of the storage fallback against a bare gateway client standing in for
// the owner's desktop: what the owner answers is what the page is shown.
TEST_F(Sharing, CloudRequestsFollowTheOwnersAnswers) {
  // Here the harness is the side that asks, not the one that shares.
  start_session(h, h.state, h.rt, h.server->add_user(std::string(kOther)), kOther);
  // The signals arrive on the runtime's threads while the test thread reads them, so both sides
  // take this lock.
  std::mutex mutex;
  std::vector<model::ServerEvent::Signal> got;
  auto sink = [&](gateway::GatewayEvent e) {
    // Unpacks two layers: a gateway event may be a server event, and that may be a signal.
    // Everything else, such as status changes, is ignored.
    const auto* ev = std::get_if<model::ServerEvent>(&e.value);
    if (const auto* s = ev ? std::get_if<model::ServerEvent::Signal>(&ev->value) : nullptr) {
      std::lock_guard lock(mutex);
      got.push_back(*s);
    }
  };
  // Counts from 1, so received(2) is the second signal. It returns a copy, which stays valid after
  // the lock is released even if more signals arrive.
  auto received = [&](std::size_t n) {
    std::lock_guard lock(mutex);
    return got.size() >= n ? std::optional(got[n - 1]) : std::nullopt;
  };
  auto url = *api::Url::parse(h.server->base_url());
  auto owner = gateway::spawn(h.rt, gateway::gateway_target(url, h.server->add_user(std::string(kOwner))), sink,
                              gateway::Settings{gateway::Timing{}, h.home.path});
  ASSERT_TRUE(h.server->gateway().wait_for([](const auto& seen) {
    int open = 0;
    for (const auto& c : seen) open += c.status == 101 && !c.ended;
    return open == 2;
  }));
  const Uuid me = *wire::Uuid::parse(kOther);
  auto answer = [&](const Uuid& transfer, model::RtcSignal signal) {
    owner.send_op(gateway::ClientOp{gateway::ClientOp::Signal{me, transfer, std::move(signal)}});
  };
  // The offer has no real file behind it. Its size of 1000 is what the progress below is measured
  // against.
  model::P2pFile file{wire::new_uuid_v4(), "보고서.pdf", "application/pdf", 1000, false, std::nullopt};
  const std::string offer = file.offer_id.to_string();
  auto request = [&](const model::P2pFile& f) {
    return h.invoke("p2p_cloud_receive",
                    R"({"ownerId":")" + std::string(kOwner) + R"(","file":)" + wire::to_json(f) + "}");
  };
  auto status = [&](const std::string& json) { return seen_event(h.recorder, "cloud://event", json); };

  // The call returns null as soon as the request is on its way, and the waiting event has been
  // recorded by then, so the next line needs no polling.
  ASSERT_EQ(request(file).json, "null");
  EXPECT_TRUE(status(R"({"kind":"waiting","offer_id":")" + offer + R"("})"));
  // One request per offer at a time: while the first is open, a second one is refused and no
  // signal is sent for it.
  EXPECT_EQ(request(file).json, R"({"code":"file","message":"이미 클라우드로 받기를 요청했습니다."})");
  ASSERT_TRUE(eventually([&] { return received(1).has_value(); }));
  auto asked = *received(1);
  EXPECT_EQ(asked.from, me);
  EXPECT_EQ(asked.signal, (model::RtcSignal{model::RtcSignal::CloudRequest{file.offer_id}}));
  // Only the owner's answers reach the request.
  EXPECT_FALSE(h.state.cloud().route(me, asked.transfer_id, {model::RtcSignal::CloudProgress{1}}));

  // The owner claims 5000 bytes for a file of 1000, and the page is shown 1000 of 1000.
  answer(asked.transfer_id, {model::RtcSignal::CloudProgress{5000}});
  EXPECT_TRUE(eventually(
      [&] { return status(R"({"kind":"uploading","offer_id":")" + offer + R"(","bytes":1000,"total":1000})"); }));
  std::string long_text;
  // Each of these characters takes three bytes in UTF-8, so a cut made by bytes would show a
  // different length.
  for (int i = 0; i < 1000; ++i) long_text += "가";
  answer(asked.transfer_id, {model::RtcSignal::CloudFailed{long_text}});
  // The owner's reason is cut to 300 characters, which is 900 bytes here, and then follows the
  // fixed opening text.
  const std::string cut = "보낸 사람이 클라우드에 올리지 못했습니다. " + long_text.substr(0, 300 * 3);
  EXPECT_TRUE(
      eventually([&] { return status(R"({"kind":"failed","offer_id":")" + offer + R"(","error":")" + cut + "\"}"); }));

  // Ended, the offer can be asked for again; a cancel here stops it and tells the owner.
  ASSERT_TRUE(eventually([&] { return request(file).json == "null"; }));
  ASSERT_TRUE(eventually([&] { return received(2).has_value(); }));
  EXPECT_EQ(h.invoke("p2p_cloud_cancel", R"({"offerId":")" + offer + R"("})").json, "true");
  EXPECT_TRUE(eventually([&] { return status(R"({"kind":"cancelled","offer_id":")" + offer + R"("})"); }));
  ASSERT_TRUE(eventually([&] { return received(3).has_value(); }));
  // The cancel carries the second request's transfer id, which tells the owner which request has
  // ended.
  EXPECT_EQ(received(3)->transfer_id, received(2)->transfer_id);
  EXPECT_EQ(received(3)->signal, (model::RtcSignal{model::RtcSignal::Cancel{}}));
  // Cancelling answers false once there is no open request for the offer.
  EXPECT_TRUE(
      eventually([&] { return h.invoke("p2p_cloud_cancel", R"({"offerId":")" + offer + R"("})").json == "false"; }));

  model::P2pFile withdrawn = file;
  withdrawn.withdrawn = true;
  // Refused at once from the offer's own flag, without asking the owner.
  EXPECT_EQ(request(withdrawn).json, R"({"code":"file","message":"공유가 중지된 파일입니다."})");
}

// Two signed-in desktops on the server's file storage for the fallback through it: the
// harness's is the owner of the shares, `receiver` asks for them.
class CloudFallback : public Sharing {
 protected:
  void SetUp() override {
    // The base sets up the sharing routes and the source file first; both desktops then sign in
    // against a complete server.
    Sharing::SetUp();
    // Uploads to the other channel fail for lack of space; everything else is stored.
    h.server->route(
        "POST", "/api/v1/channels/" + std::string(ws::kDev) + "/attachments",
        [](const testserver::Request&) {
          return testserver::Reply::error(507, "storage_full", "저장 공간이 부족합니다");
        },
        false);
    testserver::add_file_routes(*h.server, store);
    start_session(h, h.state, h.rt, h.server->add_user(std::string(kOwner)), kOwner);
    receiver.state.files().set_download_folder(inbox);
    start_session(h, receiver.state, receiver.rt, h.server->add_user(std::string(kOther)), kOther);
    for (const Recorder* r : {&h.recorder, &receiver.recorder})
      ASSERT_TRUE(eventually([r] { return seen_event(*r, "gateway://status", "\"connected\""); }));
  }
  // The owner can be replaced, so that a test can ask a user who is not connected.
  Outcome request(const model::P2pFile& f, std::string_view owner = kOwner) {
    return receiver.invoke("p2p_cloud_receive",
                           R"({"ownerId":")" + std::string(owner) + R"(","file":)" + wire::to_json(f) + "}");
  }
  bool requester_saw(const std::string& json) { return seen_event(receiver.recorder, "cloud://event", json); }
  std::string all_events() {
    std::string all;
    for (const auto& e : receiver.recorder.seen()) all += "requester: " + e.name + " " + e.json + "\n";
    for (const auto& e : h.recorder.seen()) all += "owner: " + e.name + " " + e.json + "\n";
    return all;
  }

  std::shared_ptr<testserver::FileStore> store = std::make_shared<testserver::FileStore>();
  // Destroyed before the base's harness, so this desktop's session ends while the server is still
  // there.
  Desk receiver{h};
  fs::path inbox = h.home.path / "in";
};

TEST_F(CloudFallback, TheOwnerUploadsTheShareAndTheRequesterDownloadsIt) {
  model::P2pFile offer = share();
  const std::string id = offer.offer_id.to_string();
  EXPECT_NE(offers_file(kOwner).find(id), std::string::npos);
  ASSERT_EQ(request(offer).json, "null");
  // Matched only by its kind, because the full event names the stored copy, whose id is not known
  // before it exists.
  ASSERT_TRUE(eventually([&] { return requester_saw(R"("kind":"ready")"); }, 30s)) << all_events();

  auto copies = store->cloud_copies();
  // The store lists the copy under the offer's id, which ties the upload to the share it replaces.
  ASSERT_EQ(copies.count(id), 1u);
  const std::string attachment = copies[id];
  auto upload = store->upload(attachment);
  ASSERT_TRUE(upload);
  // The copy is stored in the channel where the file was offered.
  EXPECT_EQ(upload->channel, ws::kGeneral);
  EXPECT_EQ(upload->filename, "설계안.bin");
  for (const std::string& json :
       {R"({"kind":"waiting","offer_id":")" + id + R"("})",
        R"({"kind":"uploading","offer_id":")" + id + R"(","bytes":0,"total":200000})",
        R"({"kind":"uploading","offer_id":")" + id + R"(","bytes":200000,"total":200000})",
        R"({"kind":"ready","offer_id":")" + id + R"(","attachment_id":")" + attachment + R"("})"})
    EXPECT_TRUE(requester_saw(json)) << json << "\n" << all_events();
  // The owner was told who asked, showed the upload like any other, and the stored copy took
  // the share's place.
  EXPECT_TRUE(
      seen_event(h.recorder, "cloud://event",
                 R"({"kind":"requested","offer_id":")" + id + R"(","requester":")" + std::string(kOther) + R"("})"));
  EXPECT_TRUE(seen_event(
      h.recorder, "transfer://event",
      R"("mode":"server","direction":"send","filename":"설계안.bin","total":200000,"peer":null,"file_id":")" + id +
          "\""));
  // With the copy in place the owner no longer has to be online, so the share is dropped from the
  // list and from the offers file.
  EXPECT_EQ(shared(), "[]");
  EXPECT_EQ(offers_file(kOwner), "{}");

  // The copy arrives byte for byte under the offered name.
  const fs::path saved = inbox / "설계안.bin";
  // Ready starts the download on the requester's side by itself; no further command is called
  // here.
  ASSERT_TRUE(eventually([&] { return seen_event(receiver.recorder, "transfer://event", R"("kind":"completed")"); }))
      << all_events();
  EXPECT_TRUE(read_all(saved) == read_all(source));
  // The name used while the download runs must be gone, leaving just the finished file.
  EXPECT_FALSE(fs::exists(saved.string() + ".part"));
}

TEST_F(CloudFallback, TheOwnersOwnUploadRegistersTheCopyWithoutARequester) {
  model::P2pFile offer = share();
  const std::string args = R"({"offerId":")" + offer.offer_id.to_string() + R"("})";
  // The command answers only after the copy is registered, so the following lines check without
  // waiting.
  EXPECT_EQ(h.invoke("p2p_upload", args).json, "null");
  EXPECT_EQ(store->cloud_copies().count(offer.offer_id.to_string()), 1u);
  EXPECT_EQ(shared(), "[]");
  // The share is gone with it.
  EXPECT_EQ(h.invoke("p2p_upload", args).json, R"({"code":"file","message":"공유가 종료되었습니다."})");
}

// Each row breaks the request at a different place, and each time the requester must get a reason
// and the store no copy. The request itself is accepted with null in every row, as the failure
// arrives later as an event.
TEST_F(CloudFallback, TheRequesterIsToldWhyNoCopyCame) {
  const std::string not_uploaded = "보낸 사람이 클라우드에 올리지 못했습니다. ";
  struct Case {
    const char* name;
    std::string_view channel;
    // Runs between the sharing and the request. It may be empty, in which case the owner's side is
    // left as it was.
    std::function<void(const model::P2pFile&, const fs::path&)> before;  // on the owner's side
    std::string_view owner;
    // The withdrawn share gets no reply at all, so its row waits for the requester's time limit. A
    // clock running at 40 times the speed turns a wait of 40 seconds into one.
    double speed;  // of the requester's clock
    std::string error;
    bool share_stays;
  } cases[] = {
      {"owner offline", ws::kGeneral, nullptr, "0190a1b2-0000-4000-8000-00000000b0ff", 1.0,
       "보낸 사람이 오프라인입니다. 상대가 접속해 있을 때 다시 시도하세요.", true},
      {"share withdrawn", ws::kGeneral,
       [&](const model::P2pFile& f, const fs::path&) {
         EXPECT_EQ(h.invoke("p2p_unshare", R"({"offerId":")" + f.offer_id.to_string() + R"("})").json, "null");
       },
       kOwner, 40.0, "보낸 사람의 앱이 응답하지 않습니다. 상대 앱이 켜져 있고 최신 버전인지 확인해 주세요.", false},
      {"file touched", ws::kGeneral,
       [](const model::P2pFile&, const fs::path& p) { fs::last_write_time(p, fs::last_write_time(p) + 1h); }, kOwner,
       1.0, not_uploaded + "원본 파일이 변경되었습니다. 파일을 다시 공유해 주세요.", true},
      {"upload failed", ws::kDev, nullptr, kOwner, 1.0, not_uploaded + "case3.bin: 저장 공간이 부족합니다", true},
  };
  // Numbers the files by row: the fourth one is case3.bin, the name its expected error quotes, so
  // moving that row means changing that text too.
  int n = 0;
  for (const auto& c : cases) {
    const fs::path path = h.home.path / ("case" + std::to_string(n++) + ".bin");
    std::ofstream(path, std::ios::binary) << std::string(5000, 'x');
    model::P2pFile offer = share(path, c.channel);
    const std::string id = offer.offer_id.to_string();
    if (c.before) c.before(offer, path);
    // Set for every row, so that the fast clock of one does not carry over into the next.
    receiver.state.cloud().clock.speed = c.speed;
    ASSERT_EQ(request(offer, c.owner).json, "null") << c.name;
    const std::string failed = R"({"kind":"failed","offer_id":")" + id + R"(","error":")" + c.error + "\"}";
    EXPECT_TRUE(eventually([&] { return requester_saw(failed); })) << c.name << "\n" << all_events();
    // Only the withdrawn share is gone. After the other failures it is still offered, so the
    // request can be made again.
    EXPECT_EQ(shared().find(id) != std::string::npos, c.share_stays) << c.name;
    // A failed attempt must not leave the offer registered as stored.
    EXPECT_EQ(store->cloud_copies().count(id), 0u) << c.name;
  }
}

// One upload per offer: later requesters join it, a request by hand is refused while it
// runs, and only the last requester leaving an upload not started by hand stops it.
TEST(CloudUploads, RequestersShareOneUploadThatTheLastToLeaveStops) {
  using sharing::Joined;
  using sharing::Requester;
  // Tested on its own, without a server or a runtime. Each call names the offer, and the upload id
  // tells one upload of that offer from another.
  sharing::CloudState cloud;
  const Uuid offer = wire::new_uuid_v4(), first = wire::new_uuid_v4(), second = wire::new_uuid_v4();
  const Requester a{wire::new_uuid_v4(), wire::new_uuid_v4()}, b{wire::new_uuid_v4(), wire::new_uuid_v4()};
  // Decides whether progress is to be passed on now. It is given as a function, so the test can
  // say yes or no without real time going by.
  auto due = [] { return true; };
  std::optional<Uuid> stop;

  EXPECT_EQ(cloud.join_upload(offer, a, first).kind, Joined::Started);
  // Returns whom to tell, which is just the one requester who has joined so far.
  EXPECT_EQ(cloud.upload_progress(offer, first, 500, due), std::vector<Requester>{a});
  Joined late = cloud.join_upload(offer, b, second);
  // The id offered with the second request is not used: the upload called `first` keeps running,
  // and the newcomer learns that it has reached 500 bytes.
  EXPECT_EQ(late.kind, Joined::Running);
  EXPECT_EQ(late.bytes, 500u);
  // No requester means that the owner started it by hand, and that is refused as busy while an
  // upload runs.
  EXPECT_EQ(cloud.join_upload(offer, std::nullopt, second).kind, Joined::Busy);
  // When progress is not due, the answer is nullopt and not an empty list.
  EXPECT_EQ(cloud.upload_progress(offer, first, 900, [] { return false; }), std::nullopt);
  EXPECT_TRUE(cloud.leave_upload(a, stop));
  // Someone is still waiting, so the upload goes on and `stop` is left alone.
  EXPECT_EQ(stop, std::nullopt);
  // A requester can leave only once; the second call finds nobody and changes nothing.
  EXPECT_FALSE(cloud.leave_upload(a, stop));
  EXPECT_TRUE(cloud.leave_upload(b, stop));
  // With the last requester gone, the id to stop is that of the running upload, `first`, not the
  // one that came with the second request.
  EXPECT_EQ(stop, first);
  // Everybody has left, so the finished upload has nobody to tell.
  EXPECT_TRUE(cloud.finish_upload(offer, first).empty());

  // Started by hand, it is never stopped by requesters leaving.
  stop.reset();
  EXPECT_EQ(cloud.join_upload(offer, std::nullopt, second).kind, Joined::Started);
  // A requester may join an upload started by hand, although starting by hand during a requested
  // one was refused above.
  EXPECT_EQ(cloud.join_upload(offer, a, first).kind, Joined::Running);
  EXPECT_TRUE(cloud.leave_upload(a, stop));
  EXPECT_EQ(stop, std::nullopt);

  // Forgotten at sign-out, the upload still running tells nobody and leaves a later one of
  // the same offer alone.
  cloud.cancel_all();
  const Uuid third = wire::new_uuid_v4();
  EXPECT_EQ(cloud.join_upload(offer, b, third).kind, Joined::Started);
  // The offer's upload is now `third`, so progress reported under the old id is ignored.
  EXPECT_EQ(cloud.upload_progress(offer, second, 100, due), std::nullopt);
  EXPECT_TRUE(cloud.finish_upload(offer, second).empty());
  // The old upload's end did not remove the later one, which still knows its requester.
  EXPECT_EQ(cloud.finish_upload(offer, third), std::vector<Requester>{b});
}

// On the owner's side a requester's cancel takes it out of the upload it waits for, and the
// last one out stops the upload's transfer; any other signal passes on to the sharing hub.
TEST(CloudUploads, TheLastRequestersCancelStopsTheUploadsTransfer) {
  runtime::Runtime rt{1, 1};
  sharing::CloudState cloud;
  files::FileHub files;
  shell::Sinks sinks;
  // Holds pointers to the locals above, which must outlive it. The session function returns
  // nothing, as if signed out, so cancelling is shown to work without a session.
  sharing::CloudOwner owner{
      &rt,    &cloud,       &files,
      &sinks, std::nullopt, []() -> runtime::Task<std::optional<sharing::OwnerSession>> { co_return std::nullopt; }};
  const Uuid offer = wire::new_uuid_v4(), upload = wire::new_uuid_v4();
  const sharing::Requester a{wire::new_uuid_v4(), wire::new_uuid_v4()}, b{wire::new_uuid_v4(), wire::new_uuid_v4()};
  ASSERT_EQ(cloud.join_upload(offer, a, upload).kind, sharing::Joined::Started);
  // The id given here goes unused, since b joins the upload that is already running.
  ASSERT_EQ(cloud.join_upload(offer, b, wire::new_uuid_v4()).kind, sharing::Joined::Running);
  files::AbortFlag abort = files::new_abort_flag();
  files.transfers.insert(upload, files::TransferEntry{});
  // The flag is kept under the upload's id, the same one that is named for stopping when the last
  // requester leaves, and so the cancel finds it.
  files.transfers.attach_abort(upload, abort);
  const model::RtcSignal cancel{model::RtcSignal::Cancel{}};

  // Three signals that are not for the upload: an unknown transfer, another user's transfer id,
  // and progress in place of a cancel. False tells the caller to hand the signal on.
  EXPECT_FALSE(sharing::on_cloud_signal(owner, a.user, wire::new_uuid_v4(), cancel));
  EXPECT_FALSE(sharing::on_cloud_signal(owner, b.user, a.transfer, cancel));
  EXPECT_FALSE(sharing::on_cloud_signal(owner, a.user, a.transfer, {model::RtcSignal::CloudProgress{1}}));
  EXPECT_TRUE(sharing::on_cloud_signal(owner, a.user, a.transfer, cancel));
  // The first cancel is taken, but b still waits, so the transfer must go on.
  EXPECT_FALSE(abort->load());
  EXPECT_TRUE(sharing::on_cloud_signal(owner, b.user, b.transfer, cancel));
  EXPECT_TRUE(abort->load());
  // The upload has no requesters left, so repeating the cancel matches nothing and is handed on.
  EXPECT_FALSE(sharing::on_cloud_signal(owner, b.user, b.transfer, cancel));
}

}  // namespace
}  // namespace qm::desktop::commands
