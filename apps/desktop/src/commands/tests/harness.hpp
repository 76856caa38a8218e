#pragma once
// Runs commands through the real dispatch, signed in to a loopback test server or signed out.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/table.hpp"
#include "tests/support/temp_dir.hpp"
#include "testserver/test_server.hpp"
#include "testserver/workspace.hpp"

namespace qm::desktop::commands::testing {

using qm::testing::TempDir;

inline runtime::Task<> take_session(shell::AppState& state, std::promise<std::optional<shell::Session>>& taken) {
  auto session = co_await state.take_session();
  taken.set_value(std::move(session));
}

inline runtime::Task<> store_session(shell::AppState& state, std::optional<shell::Session> next,
                                     std::promise<void>& done) {
  co_await state.replace_session(std::move(next));
  done.set_value();
}

// The build's update settings, but certificates looked up under `home`, a short time limit
// and no restart.
inline shell::UpdaterSettings updater_settings(const std::filesystem::path& home) {
  shell::UpdaterSettings s = shell::UpdaterSettings::from_build();
  s.base_folder = home;
  s.time_limit = std::chrono::seconds(5);
  s.restart = false;
  return s;
}

// What the shell hands to the page and the desktop, recorded.
struct Recorder {
  struct Event {
    std::string name;
    std::string json;
    bool operator==(const Event&) const = default;
  };
  mutable std::mutex mutex;
  std::vector<Event> events;
  std::vector<std::string> alerts;  // "title|body|flash"

  shell::Sinks sinks() {
    return {[this](std::string_view name, std::string json) {
              std::lock_guard lock(mutex);
              events.push_back({std::string(name), std::move(json)});
            },
            [this](std::string title, std::string body, bool flash) {
              std::lock_guard lock(mutex);
              alerts.push_back(title + "|" + body + "|" + (flash ? "flash" : "quiet"));
            }};
  }
  std::vector<Event> seen() const {
    std::lock_guard lock(mutex);
    return events;
  }
};

inline std::unique_ptr<testserver::TestServer> start_server(const TempDir& home) {
  auto started = testserver::TestServer::start({.base_folder = home.path, .lifetime = std::chrono::seconds(120)});
  if (!started) throw std::runtime_error(started.error());
  return std::move(*started);
}

// Sessions of a test keep their files under the temporary home, trust its server's
// certificate, reconnect on a small scale and have no idle source.
inline shell::SessionSettings test_settings(const TempDir& home) {
  shell::SessionSettings s;
  s.store = shell::SessionStore(home.path / "data");
  s.base_folder = home.path;
  s.gateway.timing.initial_backoff = std::chrono::milliseconds(50);
  s.gateway.timing.max_backoff = std::chrono::milliseconds(200);
  s.idle_source = [] { return std::unique_ptr<desktop::platform::IdleSource>(); };
  return s;
}

// The runtime is declared after the state so that its workers stop first.
class Harness {
 public:
  // With `workspace`, the server serves the seeded workspace; otherwise only what a test adds.
  explicit Harness(bool workspace = true, std::function<void(shell::SessionSettings&)> adjust = {})
      : server(start_server(home)), state(recorder.sinks(), server->base_url(), settings(adjust)) {
    if (workspace) testserver::workspace::add_routes(*server);
  }
  // The session goes while the runtime still runs, and is released here, off the runtime, so
  // that its gateway task has unwound before the runtime stops.
  ~Harness() {
    std::promise<std::optional<shell::Session>> taken;
    rt.spawn_detached(take_session(state, taken));
    taken.get_future().get();
  }

  void sign_in() {
    auto client = api::ApiClient::create(server->base_url(), server->token(), home.path);
    ASSERT_TRUE(client) << client.error().debug();
    wire::Uuid me = *wire::Uuid::parse(testserver::workspace::kMe);
    set_session(shell::Session{std::move(*client), me});
  }
  void sign_out() { set_session(std::nullopt); }

  // Runs the command and waits for its answer; the outcome "<not handled>" for an unknown name.
  Outcome invoke(std::string name, std::string_view args_json) { return invoke(call_of(std::move(name), args_json)); }
  Outcome invoke(Invocation inv) {
    auto fut = answer_of(inv);
    if (!dispatch(ctx, std::move(inv))) return Outcome{false, "<not handled>"};
    if (fut.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return Outcome{false, "<no answer>"};
    return fut.get();
  }
  // Sends the command as the page does, without waiting for the answer, which the future brings.
  std::future<Outcome> send(std::string name, std::string_view args_json) {
    auto inv = call_of(name, args_json);
    auto fut = answer_of(inv);
    EXPECT_TRUE(dispatch(ctx, std::move(inv))) << name;
    return fut;
  }

  TempDir home{"qm-commands"};
  std::unique_ptr<testserver::TestServer> server;
  Recorder recorder;
  shell::AppState state;
  api::LoginChoice choice;
  shell::Pending pending{updater_settings(home.path)};
  runtime::Runtime rt{2, 2};
  Context ctx{rt, state, choice, pending};

 private:
  static Invocation call_of(std::string name, std::string_view args_json) {
    Invocation inv;
    inv.command = std::move(name);
    auto args = wire::parse_value(args_json);
    EXPECT_TRUE(args) << args_json;
    if (args) inv.args = std::move(*args);
    return inv;
  }
  // The call's answer, through the future.
  static std::future<Outcome> answer_of(Invocation& inv) {
    auto answer = std::make_shared<std::promise<Outcome>>();
    inv.responder = Responder([answer](Outcome o) { answer->set_value(std::move(o)); });
    return answer->get_future();
  }
  shell::SessionSettings settings(const std::function<void(shell::SessionSettings&)>& adjust) const {
    auto s = test_settings(home);
    if (adjust) adjust(s);
    return s;
  }
  void set_session(std::optional<shell::Session> next) {
    std::promise<void> done;
    rt.spawn_detached(store_session(state, std::move(next), done));
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  }
};

inline std::string unauthorized_json() { return R"({"code":"unauthorized","message":"로그인이 필요합니다"})"; }

}  // namespace qm::desktop::commands::testing
