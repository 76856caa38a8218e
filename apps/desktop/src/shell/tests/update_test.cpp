// The update check and installation against the loopback test server over TLS: what a check
// answers and keeps, every way an installation is refused with the executable left as it
// was, and installations that replace it.

// g++ 12 takes Asio's sized delete of a coroutine frame for a mismatch with its allocation.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include "probe/run_probe.hpp"
#include "shell/tests/signer.hpp"
#include "shell/update.hpp"
#include "shell/update_install.hpp"
#include "tests/support/child.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/unprivileged.hpp"
#include "testserver/test_server.hpp"
#include "testserver/updates.hpp"
#include "wire/json.hpp"

namespace qm::desktop::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::release_comment;
using testing::Signer;
using testing::SignOptions;
using testserver::Framing;
using testserver::Reply;

// The offer's address and the served file both use this name; if they differed, the download would
// not find the file.
constexpr std::string_view kFileName = "qm-desktop.AppImage";

// Awaits the task and hands its result to the promise. The promise is held by reference and
// belongs to run(), which waits on its future.
template <class T>
runtime::Task<> settle(runtime::Task<T> task, std::promise<T>& done) {
  // A promise of void takes no value, so awaiting and reporting are separate steps here.
  if constexpr (std::is_void_v<T>) {
    co_await std::move(task);
    done.set_value();
  } else {
    done.set_value(co_await std::move(task));
  }
}

// Lets a test on its own thread wait for a coroutine on the runtime. The 20 seconds exceed the
// fixture's time limit of 5, so a stalled download ends with its own error before this wait gives
// up.
template <class T>
T run(runtime::Runtime& rt, runtime::Task<T> task) {
  std::promise<T> done;
  auto result = done.get_future();
  rt.spawn_detached(settle(std::move(task), done));
  if (result.wait_for(20s) != std::future_status::ready) throw std::runtime_error("the task did not end");
  return result.get();
}

// A file that cannot be opened reads as an empty text, so a comparison with the expected content
// fails instead of throwing.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A runnable release: a script that says which one it is, padded so that it arrives in
// several pieces.
std::string release_file(std::string_view says, std::size_t size = 200'000) {
  // The script exits before the padding, and the final "#" turns the padding into a comment, so
  // the shell has nothing to run there. The file is one byte longer than `size`, 200,001 by
  // default, because the line end follows the resize.
  std::string file = "#!/bin/sh\necho " + std::string(says) + "\nexit 0\n#";
  file.resize(size, 'x');
  file += "\n";
  return file;
}

// Holds one test's world: a TLS server, an installed executable that prints "old", and the state
// and settings the updater runs with. A test typically sets the offer and the served file, calls
// check() and then install(), and looks at the executable, the events and the requests the server
// saw.
class UpdateTest : public ::testing::Test {
 protected:
  UpdateTest() {
    auto started = testserver::TestServer::start({.base_folder = home, .lifetime = 120s});
    // A constructor cannot use the ASSERT macros, which return from the function, so a server that
    // does not start is reported by throwing.
    if (!started) throw std::runtime_error(started.error());
    server = std::move(*started);
    routes = testserver::UpdateRoutes::add_to(*server);
    // The executable is alone in its folder, which lets expect_old_version_intact() count the
    // entries to find anything left behind.
    target = home / "bin" / "qm-desktop";
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << old_file;
    fs::permissions(target, fs::perms(0755));
    settings.server = server->base_url();
    settings.current_version = "1.7.0";
    settings.public_key = ours.public_key_setting();
    settings.target = target;
    // The same folder is given to the server as its base folder; the updater finds the server's
    // development certificate through it.
    settings.base_folder = home;
    settings.time_limit = 5s;
    // The tests go on after a successful installation, so it must not restart the program.
    settings.restart = false;
  }
  // The server stops before any member is destroyed, while its folder and the runtime still exist.
  ~UpdateTest() override { server.reset(); }

  // The state and Pending are made on first use, so a test may change `settings` before.
  Pending& pending() {
    // Later calls return the same object, so install() finds what an earlier check() left pending.
    if (!pending_) pending_ = std::make_unique<Pending>(settings);
    return *pending_;
  }

  // The check answers a release of `version` for this platform, served at /releases/<name>.
  void offer(std::string_view version, const std::string& signature, std::string extra = "") {
    // `extra` goes in unchanged right after the version, so it has to begin with a comma and be
    // valid JSON members.
    std::string json = R"({"version":")" + std::string(version) + "\"" + extra + R"(,"platforms":{")" + platform_key() +
                       R"(":{"url":")" + testserver::UpdateRoutes::file_url(*server, std::string(kFileName)) +
                       R"(","signature":")" + signature + "\"}}}";
    routes->set_check(Reply::json(200, json));
  }
  // `cut` matters to the framings that stop early, Truncated and Stalled; the tests pass 0 with
  // the others.
  void serve(std::string bytes, Framing framing = Framing::Length, std::size_t cut = 0) {
    routes->set_file(std::string(kFileName), Reply{200, std::move(bytes), "application/octet-stream", framing, cut});
  }
  // A release that installs: `file` signed with our key for 1.8.0, offered and served.
  void publish(const std::string& file, SignOptions options = {}, Framing framing = Framing::Length) {
    offer("1.8.0", ours.sign(file, release_comment("1.8.0"), options));
    serve(file, framing);
  }

  // The answer has three forms: an error, a success holding null when there is no update, and a
  // success holding the offer. A true result alone therefore does not mean that an update was
  // found.
  std::expected<std::optional<UpdateInfo>, std::string> check() { return run(rt, check_update(rt, state, pending())); }
  std::expected<void, std::string> install() {
    // Events of an earlier installation are dropped, so progress() afterwards tells of this one
    // only.
    events_.clear_events();
    return run(rt, install_update(rt, state, pending()));
  }

  std::vector<UpdateProgress> progress() { return events_.progress(); }
  std::size_t downloads() const {
    std::size_t n = 0;
    // The server also records the check requests, so only targets under /releases/ are counted.
    for (const auto& r : server->seen()) n += r.target.starts_with("/releases/");
    return n;
  }

  // The executable still is the old file, it runs, and nothing is left beside it.
  void expect_old_version_intact() {
    EXPECT_EQ(read_all(target), old_file);
    EXPECT_EQ(run_target(), "old\n");
    EXPECT_FALSE(fs::exists(staging_folder(target)));
    // One entry means the executable alone: neither the staging folder nor a stray temporary file
    // remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
  }
  // What the installed program prints; one that hangs fails its test after a minute.
  std::string run_target() const {
    auto run = qm::testing::run_child({target.string()}, "", std::chrono::minutes(1));
    // The added text matches no expected output, so a program that hangs cannot pass for one that
    // printed the right line.
    if (run.overran) return "<still running after a minute>: " + run.out;
    return run.out;
  }

  // The sink fills `seen` from the runtime's threads while the test reads it from its own, so each
  // access takes the mutex.
  struct Events {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> seen;
    void clear_events() {
      std::lock_guard lock(mutex);
      seen.clear();
    }
    std::vector<UpdateProgress> progress() {
      std::lock_guard lock(mutex);
      std::vector<UpdateProgress> out;
      for (const auto& [name, json] : seen) {
        EXPECT_EQ(name, "update-progress");
        auto p = wire::from_text<UpdateProgress>(json);
        EXPECT_TRUE(p) << json;
        if (!p) continue;
        // Writing the parsed event again must give the same text, which shows up keys that the
        // type does not know or that are written differently.
        EXPECT_EQ(wire::to_json(*p), json);
        out.push_back(*p);
      }
      return out;
    }
  };

  // Members are destroyed in reverse order, so the order here matters: the folder comes first and
  // outlives the rest, and the runtime comes last and goes before the state, settings and events
  // its tasks use.
  qm::testing::TempDir home_dir{"qm-update"};
  fs::path home = home_dir.path;
  std::unique_ptr<testserver::TestServer> server;
  std::shared_ptr<testserver::UpdateRoutes> routes;
  fs::path target;
  const std::string old_file = "#!/bin/sh\necho old\n";
  Signer ours;
  UpdaterSettings settings;
  Events events_;
  // The sink stores events through `this`, so `events_` must be declared before the state. The
  // name arrives as a view and is copied into the stored pair.
  AppState state{Sinks{[this](std::string_view name, std::string json) {
                         std::lock_guard lock(events_.mutex);
                         events_.seen.emplace_back(name, std::move(json));
                       },
                       [](std::string, std::string, bool) {}},
                 std::nullopt};
  std::unique_ptr<Pending> pending_;
  runtime::Runtime rt{2, 2};
};

TEST_F(UpdateTest, CheckAnswersTheOfferAndAsksWithThisBuildsPlatformAndVersion) {
  // "sig" is no valid signature, and the check succeeds all the same: signatures are judged when
  // installing. The "v" of the version is gone in the answer.
  offer("v1.8.0", "sig", R"(,"notes":"  - 성능 개선","pub_date":"2025-01-31T09:05:00+09:00")");
  auto found = check();
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  EXPECT_EQ(wire::to_json(**found),
            R"({"version":"1.8.0","current":"1.7.0","notes":"  - 성능 개선","date":"2025-01-31 9:05:00.0 +09:00:00"})");
  auto seen = server->seen();
  // One check sends one request, and its path carries the system, the architecture and the running
  // version.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/updates/check/linux/" + std::string(build_architecture()) + "/1.7.0");
}

TEST_F(UpdateTest, CheckWithoutAnOfferAnswersNullAndForgetsTheEarlierOne) {
  struct Case {
    const char* what;
    Reply reply;
  } cases[] = {
      {"no content", Reply{204, "", ""}},
      {"the same version", Reply::json(200, R"({"version":"1.7.0","url":"https://x/y","signature":"s"})")},
      {"a downgrade", Reply::json(200, R"({"version":"1.6.5","url":"https://x/y","signature":"s"})")},
  };
  for (const auto& c : cases) {
    // Each case starts with a real offer, so that there is something pending to forget.
    offer("1.8.0", "sig");
    auto first = check();
    ASSERT_TRUE(first && *first) << c.what;
    routes->set_check(c.reply);
    auto second = check();
    ASSERT_TRUE(second) << c.what << ": " << second.error();
    EXPECT_FALSE(*second) << c.what;
    // A null answer from check() does not show that the earlier offer is gone; only an
    // installation that finds nothing pending does.
    EXPECT_EQ(install(), std::unexpected(std::string(kNothingPending))) << c.what;
  }
}

TEST_F(UpdateTest, FailedChecksSayWhyAndKeepWhatWasPending) {
  const std::string base = server->base_url();
  // `sent` says whether a request may reach the server. An address that is not https, or does not
  // parse, has to be refused before anything is sent.
  struct Case {
    const char* what;
    std::optional<std::string> server;
    Reply reply;
    std::string error;
    bool sent;
  } cases[] = {
      {"an error status", base, Reply::error(404, "not_found", "no"),
       std::string(kCheckFailed) + "the update server answered with status 404", true},
      {"no release for this platform", base,
       Reply::json(200, R"({"version":"1.8.0","platforms":{"plan9-mips":{"url":"https://x/y","signature":"s"}}})"),
       std::string(kCheckFailed) + "no release for the platform " + platform_key(), true},
      {"an answer over 1 MiB", base,
       Reply::json(200, R"({"version":"1.8.0","notes":")" + std::string(1 << 20, 'n') + "\"}"),
       std::string(kCheckFailed) + "reply body larger than 1048576 bytes", true},
      {"an answer that does not read", base, Reply::json(200, "{"),
       std::string(kCheckFailed) + "the release description does not read:", true},
      {"plain http", "http://127.0.0.1:" + std::to_string(server->port()), Reply{},
       std::string(kUnusableAddress) + "the scheme http is not https", false},
      {"an address that does not parse", "https://exa mple.com", Reply{},
       std::string(kBadAddress) + "https://exa mple.com): ", false},
  };
  // Something is pending before each failing check; it stays.
  offer("1.8.0", ours.sign(release_file("new"), release_comment("1.8.0")));
  ASSERT_TRUE(check());
  for (const auto& c : cases) {
    settings.server = c.server;
    // A separate Pending carries the case's own address, while the fixture's keeps the offer made
    // above.
    Pending failing(settings);
    routes->set_check(c.reply);
    std::size_t before = server->seen().size();
    auto r = run(rt, check_update(rt, state, failing));
    ASSERT_FALSE(r) << c.what;
    EXPECT_TRUE(r.error().starts_with(c.error)) << c.what << ": " << r.error();
    // The server's list of requests only grows here, so a larger count means that this check sent
    // one.
    EXPECT_EQ(server->seen().size() > before, c.sent) << c.what;
    // The fixture's Pending meets the same reply and fails too; the offer it holds must survive
    // that, which the end of the test shows.
    r = run(rt, check_update(rt, state, pending()));
    EXPECT_FALSE(r) << c.what;
  }
  // A development certificate that is no certificate is reported, not skipped.
  std::ofstream(server->certificate_path(), std::ios::binary | std::ios::trunc) << "not DER";
  auto refused = check();
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(kCertificateError)) << refused.error();

  // The offer was signed with our key for 1.8.0, so the installation passes the checks before the
  // download and gets as far as the 404. Had one of the failed checks dropped the offer, the error
  // would be that nothing is pending.
  routes->set_file(std::string(kFileName), Reply::error(404, "not_found", "gone"));
  auto installed = install();
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), std::string(kInstallFailed) + "the download server answered with status 404");
}

TEST_F(UpdateTest, WithoutAServerTheCheckFallsBackToTheSignedInServerOrAnswersNull) {
  settings.server = std::nullopt;
  offer("1.8.0", "sig");
  auto signed_out = check();
  ASSERT_TRUE(signed_out);
  // With neither a configured server nor a session there is nobody to ask: the answer is null and
  // not an error, and no request goes out.
  EXPECT_FALSE(*signed_out);
  EXPECT_TRUE(server->seen().empty());

  // The two slashes at the end must not show up in the request, whose target is expected to start
  // with a single one.
  auto client = api::ApiClient::create(server->base_url() + "//", server->token(), home);
  ASSERT_TRUE(client) << client.error().debug();
  run(rt, state.replace_session(Session{std::move(*client), wire::Uuid{}}));
  auto signed_in = check();
  ASSERT_TRUE(signed_in && *signed_in) << (signed_in ? "null" : signed_in.error());
  // Exactly one request also shows that creating the client and setting the session sent nothing.
  ASSERT_EQ(server->seen().size(), 1u);
  EXPECT_TRUE(server->seen()[0].target.starts_with("/updates/check/linux/")) << server->seen()[0].target;
}

TEST_F(UpdateTest, InstallsEitherSignatureFormWithOrWithoutALengthAfterOneDownload) {
  struct Case {
    bool over_hash;
    Framing framing;
  } cases[] = {{false, Framing::Length}, {true, Framing::Length}, {false, Framing::Chunked}, {true, Framing::Chunked}};
  for (const auto& c : cases) {
    std::string what = std::string(c.over_hash ? "ED" : "Ed") + (c.framing == Framing::Chunked ? " chunked" : "");
    // The round before replaced the executable, so the old one is put back first.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << old_file;
    fs::create_directories(staging_folder(target) / "left");  // an interrupted attempt's remains
    const std::string file = release_file("new " + what);
    publish(file, {.over_hash = c.over_hash}, c.framing);
    ASSERT_TRUE(check());
    // The file's identity is taken before the installation. The new file exists beside the old one
    // until it takes its place, so the inode number must differ; the same number would mean that
    // the executable was written over in place.
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    std::size_t downloads_before = downloads();

    auto installed = install();
    ASSERT_TRUE(installed) << what << ": " << installed.error();
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << what;
    EXPECT_EQ(after.st_mode & 0777, 0755u) << what;
    EXPECT_EQ(read_all(target), file) << what;
    EXPECT_EQ(run_target(), "new " + what + "\n");
    EXPECT_FALSE(fs::exists(staging_folder(target))) << what;
    // Checking the signature must not fetch the file a second time.
    EXPECT_EQ(downloads() - downloads_before, 1u) << what;

    auto events = progress();
    ASSERT_GE(events.size(), 2u) << what;
    // Starting at 0 with a strict comparison, the loop refuses an event of 0 bytes as well as a
    // repeated or falling count.
    std::uint64_t last = 0;
    for (const auto& e : events) {
      EXPECT_GT(e.downloaded, last) << what;
      last = e.downloaded;
      // A chunked reply announces no length, so the total is unknown and must be null in each
      // event.
      EXPECT_EQ(e.total, c.framing == Framing::Chunked ? std::nullopt : std::optional<std::uint64_t>(file.size()))
          << what;
    }
    EXPECT_EQ(last, file.size()) << what;
    // A successful installation uses the offer up; a second one finds nothing pending.
    EXPECT_EQ(install(), std::unexpected(std::string(kNothingPending))) << what;
  }
}

TEST_F(UpdateTest, RefusedInstallationsLeaveTheExecutableAndKeepTheUpdate) {
  settings.time_limit = 2s;  // how long the stalled body is waited for
  const std::string file = release_file("new");
  const std::string comment = release_comment("1.8.0");
  Signer other;
  Signer impostor(ours.id());
  // `signature` is made for the real file or comment, and `served` is what the server sends. The
  // truncated file comes with a length that fits its half, so the transfer looks complete and only
  // the signature refuses it; with Framing::Truncated the transfer itself ends too early.
  struct Case {
    const char* what;
    std::string signature;
    std::string served;
    Framing framing;
    std::size_t cut;
    std::string error;
  } cases[] = {
      {"a tampered file", ours.sign(file, comment), file.substr(0, 1000) + "!" + file.substr(1001), Framing::Length, 0,
       "the file does not match its signature"},
      {"a tampered file, hashed", ours.sign(file, comment, {.over_hash = true}), file + "\n", Framing::Chunked, 0,
       "the file does not match its signature"},
      {"a truncated file", ours.sign(file, comment), file.substr(0, file.size() / 2), Framing::Length, 0,
       "the file does not match its signature"},
      {"another key", other.sign(file, comment), file, Framing::Length, 0, "signed with the key "},
      {"another key under our key id", impostor.sign(file, comment), file, Framing::Length, 0,
       "the signature's trusted comment does not verify"},
      {"a comment edited after signing", ours.sign(file, release_comment("1.6.0"), {.shown_comment = comment}), file,
       Framing::Length, 0, "the signature's trusted comment does not verify"},
      {"another version signed", ours.sign(file, release_comment("1.6.0")), file, Framing::Length, 0,
       "signed for 1.6.0, offered 1.8.0"},
      {"no version signed", ours.sign(file, "timestamp:1767139200"), file, Framing::Length, 0,
       "the signature names no version"},
      {"a malformed signature", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK", file, Framing::Length, 0, "malformed signature: "},
      {"a body shorter than announced", ours.sign(file, comment), file, Framing::Truncated, file.size() / 2,
       "the download broke off: "},
      {"a stalled body", ours.sign(file, comment), file, Framing::Stalled, 20'000, "the download broke off: "},
  };
  for (const auto& c : cases) {
    offer("1.8.0", c.signature);
    serve(c.served, c.framing, c.cut);
    ASSERT_TRUE(check()) << c.what;
    for (int attempt = 0; attempt < 2; ++attempt) {  // the update stays pending: it can be tried again
      auto r = install();
      ASSERT_FALSE(r) << c.what;
      // The beginning is enough: the text after "the download broke off: " or "signed with the key
      // " differs from case to case.
      EXPECT_TRUE(r.error().starts_with(std::string(kInstallFailed) + c.error)) << c.what << ": " << r.error();
      expect_old_version_intact();
      auto events = progress();
      // A signature refused before the download leaves no events. Where there are some, the first
      // must be small, at most 16 KiB, or the second attempt would be counting on from the first.
      if (!events.empty()) {
        EXPECT_LE(events.front().downloaded, 16u * 1024) << c.what << ": counts from 0 again";
      }
    }
  }
}

// What a user without the right to replace the executable is told, checked as such a user:
// a target and folder that nobody but their owner may write are refused; ones anybody may
// write are staged.
TEST_F(UpdateTest, ATargetThisUserCannotReplaceIsRefused) {
  // Another user has to be able to pass through the temporary folder to reach the cases' folders.
  fs::permissions(home, fs::perms(0755));
  enum Answer { Staged, Refused, OtherError };
  const struct {
    const char* what;
    fs::perms mode;
    Answer answer;
  } cases[] = {
      {"read-only for others", fs::perms(0555), Refused},
      {"writable by anybody", fs::perms(0777), Staged},
  };
  for (const auto& c : cases) {
    // Each case has its own folder, named after it. The file is written before the modes are
    // tightened, and the folder gets the same mode because replacing a file needs the right to
    // write in its folder.
    fs::path folder = home / c.what, file = folder / "qm-desktop";
    fs::create_directories(folder);
    std::ofstream(file, std::ios::binary) << old_file;
    fs::permissions(file, c.mode);
    fs::permissions(folder, c.mode);
    // The answer comes back as a number, so the error text is compared inside the function that
    // runs as the other user.
    int answer = qm::testing::run_unprivileged([&] {
      auto staged = Staging::open(file);
      if (staged) return Staged;
      return staged.error() ==
                     file.string() +
                         " cannot be replaced by this user; update it with the package manager that installed it"
                 ? Refused
                 : OtherError;
    });
    EXPECT_EQ(answer, c.answer) << c.what;
    // The owner gets write access back, so that the temporary folder can be removed.
    fs::permissions(folder, fs::perms(0755));
    // Even where staging succeeds, opening it leaves the executable as it was.
    EXPECT_EQ(read_all(file), old_file) << c.what;
  }
}

TEST_F(UpdateTest, NothingIsInstalledWithoutTheBuildsKeyOrOverPlainHttp) {
  const std::string file = release_file("new");
  struct Case {
    const char* what;
    std::string key;
    std::string url;
    std::string error;
  } cases[] = {
      {"no key", "", testserver::UpdateRoutes::file_url(*server, std::string(kFileName)),
       "this build has no update signing key"},
      {"http download", ours.public_key_setting(), "http://127.0.0.1:" + std::to_string(server->port()) + "/releases/f",
       "the download address http://"},
  };
  for (const auto& c : cases) {
    settings.public_key = c.key;
    // The key differs between the cases, so each gets its own Pending instead of the fixture's.
    Pending p(settings);
    // The signature is a valid one for this file and version, so nothing but the key or the
    // address can be the reason for the refusal.
    routes->set_check(Reply::json(200, R"({"version":"1.8.0","url":")" + c.url + R"(","signature":")" +
                                           ours.sign(file, release_comment("1.8.0")) + "\"}"));
    serve(file);
    // The check succeeds in both cases; the refusal comes from the installation.
    ASSERT_TRUE(run(rt, check_update(rt, state, p))) << c.what;
    auto r = run(rt, install_update(rt, state, p));
    ASSERT_FALSE(r) << c.what;
    EXPECT_TRUE(r.error().starts_with(std::string(kInstallFailed) + c.error)) << c.what << ": " << r.error();
    expect_old_version_intact();
    // Both refusals come before the file is requested.
    EXPECT_EQ(downloads(), 0u) << c.what;
  }
}

TEST_F(UpdateTest, AProxyInTheEnvironmentIsNotUsedForTheLoopbackServer) {
  constexpr const char* kNames[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY"};
  // A client that took one of these proxies could not connect, so success shows that they were
  // passed over.
  for (const char* name : kNames) ASSERT_EQ(setenv(name, "http://127.0.0.1:9", 1), 0);  // nothing listens there
  const std::string file = release_file("new");
  publish(file);
  auto checked = check();
  auto installed = install();
  // The variables go before the assertions, because a failed ASSERT returns at once and would
  // leave them set for the tests that follow.
  for (const char* name : kNames) unsetenv(name);
  ASSERT_TRUE(checked) << checked.error();
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(run_target(), "new\n");
}

// The probe's answers, and a probe killed in the middle of a download.
class UpdateProbeTest : public UpdateTest {
 protected:
  // The base class has already made `home`, and the probe inherits the variable when a test starts
  // it.
  UpdateProbeTest() { EXPECT_EQ(setenv("HOME", home.c_str(), 1), 0); }  // where the certificate is
  // The arguments form one line that is split at spaces, so no path or value in it may contain
  // one.
  std::string install_args() const {
    return "update install --server " + server->base_url() + " --current-version 1.7.0 --target " + target.string() +
           " --pubkey " + ours.public_key_setting();
  }
};

TEST_F(UpdateProbeTest, ChecksAndInstallsPrintingEveryProgressEvent) {
  using probe::testing::run_probe;
  offer("1.8.0", "sig");
  // The slash after the address must make no difference; the next check goes without it.
  auto found = run_probe("update check --server " + server->base_url() + "/ --current-version 1.7.0", "");
  EXPECT_EQ(found.out, R"(OK {"version":"1.8.0","current":"1.7.0","notes":null,"date":null})"
                       "\n");
  EXPECT_EQ(found.status, 0);
  // The offered version is the running one here, so the answer is null.
  auto none = run_probe("update check --server " + server->base_url() + " --current-version 1.8.0", "");
  EXPECT_EQ(none.out, "OK null\n");

  const std::string file = release_file("new");
  publish(file);
  auto installed = run_probe(install_args(), "");
  EXPECT_EQ(installed.status, 0) << installed.out;
  std::istringstream lines(installed.out);
  std::string line, last;
  std::size_t events = 0;
  // Events are printed one to a line, and the final line is the command's answer, "OK null" for an
  // installation that returns nothing.
  while (std::getline(lines, line)) {
    if (line.starts_with(R"({"event":"update-progress","payload":{"downloaded":)")) ++events;
    last = line;
  }
  EXPECT_GE(events, 2u) << installed.out;
  EXPECT_EQ(last, "OK null");
  EXPECT_EQ(read_all(target), file);

  routes->set_check(Reply::error(500, "boom", "down"));
  // The install command checks first, so a failing check is what it reports, with status 1.
  auto failed = run_probe(install_args(), "");
  EXPECT_EQ(failed.out, "ERR \"" + std::string(kCheckFailed) + "the update server answered with status 500\"\n");
  EXPECT_EQ(failed.status, 1);
  // Missing commands, options or values end with status 2, which sets wrong usage apart from a
  // failed update.
  for (std::string usage : {"update", "update check --server x", "update check --server x --current-version",
                            "update install --server x --current-version 1"})
    EXPECT_EQ(run_probe(usage, "").status, 2) << usage;
}

// An installation this user cannot write (a package's, under /usr) is refused with its reason
// before anything is downloaded, and stays as it was. As root, whom modes do not stop, the
// probe runs as the unprivileged user "nobody"; as any other user the folder and the file are
// made read-only, and the test checks that they really cannot be written.
TEST_F(UpdateProbeTest, AnInstallationThisUserCannotWriteIsRefusedBeforeTheDownload) {
  const fs::path folder = home / "usr" / "bin";
  const fs::path packaged = folder / "qm-desktop";
  fs::create_directories(folder);
  // The copy holds the old file's content, which is compared again at the end.
  fs::copy_file(target, packaged);
  std::string as;
  if (::geteuid() == 0) {
    ASSERT_EQ(std::system("command -v setpriv > /dev/null"), 0) << "running as root, the test needs setpriv";
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    // Readable by that user: the certificate under the home folder and the program's folders.
    for (fs::path p = home;; p = p.parent_path()) {
      // Each folder from the home folder up to the temporary one needs the execute right for
      // others, or the other user cannot reach what lies inside. The end is tested after the
      // change, so the temporary folder itself is included.
      fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
      if (p == p.root_path() || p == fs::temp_directory_path()) break;
    }
    for (const auto& e : fs::recursive_directory_iterator(home))
      fs::permissions(e.path(), fs::perms::others_read | (e.is_directory() ? fs::perms::others_exec : fs::perms::none),
                      fs::perm_options::add);
    // The loop above only adds rights to read and enter; these modes settle that nobody but the
    // owner may write.
    fs::permissions(packaged, fs::perms(0755));
    fs::permissions(folder, fs::perms(0755));
    const std::string probe = "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c 'touch " +
                              (folder / "probe").string() + "' 2>/dev/null";
    // If this user could write here, the refusal expected below would prove nothing, so the test
    // stops.
    ASSERT_NE(std::system(probe.c_str()), 0) << "the unprivileged user can write into " << folder;
  } else {
    fs::permissions(packaged, fs::perms(0555));
    fs::permissions(folder, fs::perms(0555));
    ASSERT_FALSE(std::ofstream(folder / "probe")) << "this user can still write into " << folder;
  }
  const std::string file = release_file("new");
  // The release is complete and rightly signed, which leaves the missing write permission as the
  // only reason to refuse it.
  publish(file);
  const std::string args = "update install --server " + server->base_url() + " --current-version 1.7.0 --target " +
                           packaged.string() + " --pubkey " + ours.public_key_setting();
  auto refused = probe::testing::run_probe(args, "", as);
  fs::permissions(folder, fs::perms(0755));  // so that the fixture can remove it
  EXPECT_EQ(refused.out,
            "ERR \"" + std::string(kInstallFailed) + packaged.string() +
                " cannot be replaced by this user; update it with the package manager that installed it\"\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(read_all(packaged), old_file);
  EXPECT_FALSE(fs::exists(staging_folder(packaged)));
  // The check did reach the server, but the file was never asked for: the permission is tested
  // first.
  EXPECT_EQ(downloads(), 0u);
}

TEST_F(UpdateProbeTest, SignedOutCheckThroughTheDispatchAnswersNullAndSendsNothing) {
  // A server fixed in the build would be asked even when signed out, and the expected null would
  // not hold.
  ASSERT_TRUE(UpdaterSettings::from_build().server == std::nullopt)
      << "this test needs a build without QM_UPDATE_SERVER";
  EXPECT_EQ(probe::testing::run_probe("invoke check_update", "{}").out, "OK null\n");
  EXPECT_TRUE(server->seen().empty());
}

TEST_F(UpdateProbeTest, AKillMidDownloadLeavesTheOldVersionRunnable) {
  const std::string file = release_file("new");
  offer("1.8.0", ours.sign(file, release_comment("1.8.0")));
  // The server sends 50,000 of the 200,001 bytes and then stalls, so the probe is certain to be in
  // the middle of the download when it is killed.
  serve(file, Framing::Stalled, 50'000);

  int out[2];
  // Both ends are closed on exec, so the child keeps only the copy it is given as standard output.
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  std::istringstream split(install_args());
  std::vector<std::string> words{std::string(QM_PROBE)};
  for (std::string w; split >> w;) words.push_back(w);
  const pid_t child = qm::testing::start_child(words, {{.from = out[1], .to = 1}});
  ASSERT_GT(child, 0) << "qm-probe did not start";
  ::close(out[1]);
  // Killed once the first piece is written.
  std::string seen;
  char buf[512];
  // The text gathered so far is searched, not the latest piece, since the word may be split over
  // two reads. It is searched before reading, because a stalled probe may print nothing more and
  // the read would then block. A probe that ends early gives 0 and ends the loop, as this process
  // has closed its own write end.
  for (ssize_t n; seen.find("update-progress") == std::string::npos && (n = ::read(out[0], buf, sizeof buf)) > 0;)
    seen.append(buf, static_cast<std::size_t>(n));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(out[0]);
  // Checked only after the child is reaped and the pipe closed, so a failure here leaves neither
  // behind.
  ASSERT_NE(seen.find("update-progress"), std::string::npos) << seen;

  // The download goes into the staging folder, so the executable is still whole and runs even
  // though SIGKILL left no chance to clean up.
  EXPECT_EQ(read_all(target), old_file);
  EXPECT_EQ(run_target(), "old\n");
  EXPECT_TRUE(fs::exists(staging_folder(target)));  // what the next attempt removes
  // The offer still stands and only the file is served anew, whole this time. The installation
  // must clear the killed attempt's folder and succeed.
  serve(file);
  ASSERT_TRUE(check());
  auto installed = install();
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read_all(target), file);
  EXPECT_FALSE(fs::exists(staging_folder(target)));
}

}  // namespace
}  // namespace qm::desktop::shell
