// qm-testserver: the loopback test server as a program of its own.
//
//   qm-testserver --demo [--port N] [--home DIR] [--seconds N]
//
// serves the seeded workspace on 127.0.0.1 with a demo account whose password is made for
// this run. The first line of output is the base address alone, the second the account. The
// development certificate goes under DIR (default $HOME)/.qm-dev/tls/ and is removed when the
// server stops: on SIGINT, SIGTERM or after N seconds.

#include <openssl/rand.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "testserver/auth.hpp"
#include "testserver/files.hpp"
#include "testserver/gateway.hpp"
#include "testserver/test_server.hpp"
#include "testserver/workspace.hpp"
#include "wire/json.hpp"
#include "wire/value.hpp"

namespace {

using namespace qm::testserver;

constexpr const char* kUsage =
    "usage: qm-testserver --demo [--port N] [--home DIR] [--seconds N] [--file-bytes N] [--token-file PATH]\n"
    "  --file-bytes N: also serves N bytes as the attachment 00000000-0000-4000-8000-0000000000f1\n"
    "  --token-file PATH: writes the session token it accepts to PATH (readable by the owner only)\n";

std::string random_password() {
  static constexpr char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  unsigned char bytes[16];
  RAND_bytes(bytes, sizeof bytes);
  std::string out;
  for (unsigned char b : bytes) out += kAlphabet[b % (sizeof kAlphabet - 1)];
  return out;
}

const qm::wire::Value* member(const qm::wire::Value& v, std::string_view key) {
  const qm::wire::Value* found = nullptr;
  if (const auto* o = v.get_if<qm::wire::Value::Object>())
    for (const auto& [k, m] : *o)
      if (k == key) found = &m;
  return found;
}

// The demo account's password sign-in: just enough for the interface to sign in.
void add_demo_login(TestServer& server, std::string login, std::string password) {
  server.route(
      "POST", "/api/v1/auth/login",
      [&server, login = std::move(login), password = std::move(password)](const Request& r) {
        auto body = qm::wire::parse_value(r.body);
        auto text = [&](std::string_view key) -> std::string {
          const auto* m = body ? member(*body, key) : nullptr;
          const auto* s = m ? m->get_if<std::string>() : nullptr;
          return s ? *s : std::string();
        };
        if (text("login") != login || text("password") != password)
          return Reply::error(401, "invalid_credentials", "아이디 또는 비밀번호가 올바르지 않습니다.");
        return Reply::json(200, R"({"token":")" + server.token() + R"(","me":{"user":{"id":")" +
                                    std::string(workspace::kMe) +
                                    R"(","username":"minji.kim","display_name":"김민지","avatar_url":null,)"
                                    R"("is_bot":false},"email":"minji.kim@quillmere.test","role_ids":[")" +
                                    std::string(workspace::kMemberRole) + R"("],"permissions":4294967295}})");
      },
      false);
}

// Every demo connection opens with the seeded workspace's snapshot (the interface's own example
// of it) and answers heartbeats, so a signed-in demo shows its channels and stays connected.
void add_demo_gateway(TestServer& server) {
  const std::string path = std::string(QM_SOURCE_DIR) + "/tests/fixtures/contract/events/gateway-event.json";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  auto doc = qm::wire::parse_value(text.str());
  const auto* payloads = doc ? member(*doc, "payloads") : nullptr;
  GatewayPlan plan{.ack_heartbeats = true};
  if (const auto* list = payloads ? payloads->get_if<qm::wire::Value::Array>() : nullptr)
    for (const auto& p : *list)
      if (const auto* t = member(p, "t"); t && t->get_if<std::string>() && *t->get_if<std::string>() == "ready") {
        std::string ready;
        qm::wire::write_value(ready, p);
        plan.on_open.push_back(GatewayAction::sealed(std::move(ready)));
        break;
      }
  if (plan.on_open.empty()) std::cerr << "qm-testserver: no workspace snapshot in " << path << "; the demo starts empty\n";
  server.gateway().set_default_plan(std::move(plan));
}

bool number(const char* text, unsigned long& out) {
  std::string_view s(text);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && p == s.data() + s.size();
}

}  // namespace

int main(int argc, char** argv) {
  bool demo = false;
  unsigned long port = 0, seconds = 24 * 3600, file_bytes = 0;
  std::string token_file;
  const char* home_env = std::getenv("HOME");
  std::string home = home_env ? home_env : ".";
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "--demo") demo = true;
    else if (a == "--port" && has_value && number(argv[++i], port) && port <= 65535) continue;
    else if (a == "--seconds" && has_value && number(argv[++i], seconds) && seconds > 0) continue;
    else if (a == "--home" && has_value) home = argv[++i];
    else if (a == "--file-bytes" && has_value && number(argv[++i], file_bytes)) continue;
    else if (a == "--token-file" && has_value) token_file = argv[++i];
    else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (!demo) {
    std::cerr << kUsage;
    return 2;
  }

  // The stop signals are taken by sigtimedwait below, not by a handler.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  auto server = TestServer::start({.base_folder = home,
                                   .port = static_cast<std::uint16_t>(port),
                                   .lifetime = std::chrono::seconds(seconds + 5)});
  if (!server) {
    std::cerr << "qm-testserver: " << server.error() << "\n";
    return 1;
  }
  workspace::add_routes(**server);
  const std::string login = "minji.kim", password = random_password();
  add_demo_login(**server, login, password);
  // The rest of signing in and out: the own account, client settings, QR sign-in, logout. The
  // demo login above answers first.
  auth::add_routes(**server);
  add_demo_gateway(**server);
  auto files = std::make_shared<FileStore>();
  if (file_bytes > 0) {
    std::string bytes(file_bytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    files->put("/attachments/00000000-0000-4000-8000-0000000000f1", StoredFile{std::move(bytes)});
  }
  add_file_routes(**server, files);
  if (!token_file.empty()) {
    ::unlink(token_file.c_str());
    int fd = ::open(token_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    std::string line = (*server)->token() + "\n";
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      std::cerr << "qm-testserver: cannot write " << token_file << "\n";
      return 1;
    }
    ::close(fd);
  }
  std::cout << (*server)->base_url() << "\n" << "demo account: " << login << " " << password << std::endl;

  timespec wait{static_cast<time_t>(seconds), 0};
  sigtimedwait(&stop, nullptr, &wait);
  (*server)->stop();
  server->reset();
  return 0;
}
