#pragma once
// Runs commands through the real dispatch, signed in to a loopback test server or signed out.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "commands/table.hpp"
#include "testserver/test_server.hpp"
#include "testserver/workspace.hpp"

namespace qm::desktop::commands::testing {

struct TempHome {
  std::filesystem::path path;
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-commands-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempHome() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

inline runtime::Task<> store_session(shell::AppState& state, std::optional<shell::Session> next, std::promise<void>& done) {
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

// The runtime is declared after the state so that its workers stop first.
class Harness {
 public:
  // With `workspace`, the server serves the seeded workspace; otherwise only what a test adds.
  explicit Harness(bool workspace = true) {
    auto started = testserver::TestServer::start({.base_folder = home.path, .lifetime = std::chrono::seconds(120)});
    if (!started) throw std::runtime_error(started.error());
    server = std::move(*started);
    if (workspace) testserver::workspace::add_routes(*server);
  }

  void sign_in() {
    auto client = api::ApiClient::create(server->base_url(), server->token(), home.path);
    ASSERT_TRUE(client) << client.error().debug();
    wire::Uuid me = *wire::Uuid::parse(testserver::workspace::kMe);
    set_session(shell::Session{std::move(*client), me});
  }
  void sign_out() { set_session(std::nullopt); }

  // Runs the command and waits for its answer; the outcome "<not handled>" for an unknown name.
  Outcome invoke(std::string name, std::string_view args_json) {
    Invocation inv;
    inv.command = std::move(name);
    auto args = wire::parse_value(args_json);
    EXPECT_TRUE(args) << args_json;
    if (args) inv.args = std::move(*args);
    return invoke(std::move(inv));
  }
  Outcome invoke(Invocation inv) {
    auto answer = std::make_shared<std::promise<Outcome>>();
    auto fut = answer->get_future();
    inv.responder = Responder([answer](Outcome o) { answer->set_value(std::move(o)); });
    if (!dispatch(ctx, std::move(inv))) return Outcome{false, "<not handled>"};
    if (fut.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return Outcome{false, "<no answer>"};
    return fut.get();
  }

  TempHome home;
  std::unique_ptr<testserver::TestServer> server;
  shell::AppState state;
  api::LoginChoice choice;
  shell::Pending pending{updater_settings(home.path)};
  runtime::Runtime rt{2, 2};
  Context ctx{rt, state, choice, pending};

 private:
  void set_session(std::optional<shell::Session> next) {
    std::promise<void> done;
    rt.spawn_detached(store_session(state, std::move(next), done));
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  }
};

inline std::string unauthorized_json() { return R"({"code":"unauthorized","message":"로그인이 필요합니다"})"; }

}  // namespace qm::desktop::commands::testing
