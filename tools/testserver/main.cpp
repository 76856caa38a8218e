// qm-testserver: the loopback test server as a program of its own.
//
//   qm-testserver --demo [--port N] [--home DIR] [--seconds N] [--fresh] [--new-password] ...
//
// Without --port it listens on the port it had last time under DIR (any free one otherwise).
//
// serves the demo workspace on 127.0.0.1, kept in DIR (default $HOME)/.qm-demo/demo.db, with
// a demo account whose password is made and printed at the database's first start. The first
// line of output is the base address alone, the second the account. The development
// certificate goes under DIR/.qm-dev/tls/ and is removed when the server stops: on SIGINT,
// SIGTERM or after N seconds.
//
//   qm-testserver --list-routes
//
// prints every route the demo answers, "METHOD /path" a line in the order they answer (on a
// throw-away home), and exits.

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "testserver/demo/run.hpp"
#include "testserver/files.hpp"
#include "testserver/test_server.hpp"

namespace {

using namespace qm::testserver;

constexpr const char* kUsage =
    "usage: qm-testserver --demo [--port N] [--home DIR] [--seconds N] [--fresh] [--new-password] [--seed N]\n"
    "                            [--no-colleague]\n"
    "                            [--file-bytes N] [--token-file PATH]\n"
    "  --fresh: starts from the seeded workspace, dropping what DIR/.qm-demo kept\n"
    "  --new-password: makes and prints a new password for the demo account\n"
    "  --seed N: seeds the demo's random source\n"
    "  --no-colleague: the second member (박준호) acts only when asked (answers no mentions)\n"
    "  --file-bytes N: also serves N bytes as the attachment 00000000-0000-4000-8000-0000000000f1\n"
    "  --token-file PATH: writes the session token it accepts to PATH (readable by the owner only)\n"
    "       qm-testserver --list-routes\n";

bool number(const char* text, unsigned long& out) {
  std::string_view s(text);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && p == s.data() + s.size();
}

}  // namespace

int main(int argc, char** argv) {
  bool demo = false, list_routes = false;
  bool fresh = false, new_password = false, colleague = true;
  unsigned long port = 0, seconds = 24 * 3600, file_bytes = 0, seed = 20270101;
  std::string token_file;
  const char* home_env = std::getenv("HOME");
  std::string home = home_env ? home_env : ".";
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "--demo")
      demo = true;
    else if (a == "--list-routes")
      list_routes = true;
    else if (a == "--fresh")
      fresh = true;
    else if (a == "--new-password")
      new_password = true;
    else if (a == "--no-colleague")
      colleague = false;
    else if (a == "--seed" && has_value && number(argv[++i], seed))
      continue;
    else if (a == "--port" && has_value && number(argv[++i], port) && port <= 65535)
      continue;
    else if (a == "--seconds" && has_value && number(argv[++i], seconds) && seconds > 0)
      continue;
    else if (a == "--home" && has_value)
      home = argv[++i];
    else if (a == "--file-bytes" && has_value && number(argv[++i], file_bytes))
      continue;
    else if (a == "--token-file" && has_value)
      token_file = argv[++i];
    else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (demo == list_routes) {
    std::cerr << kUsage;
    return 2;
  }
  // the listing's demo starts on a home of its own, removed when it is printed
  std::filesystem::path scratch;
  if (list_routes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-routes-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::cerr << "qm-testserver: cannot make a folder for the listing\n";
      return 1;
    }
    home = scratch = pattern;
    fresh = true;
  }

  // The stop signals are taken by sigtimedwait below, not by a handler.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  // Without --port the demo listens where it did last time, so that the application, which
  // keeps its session per server address, is still signed in after a restart.
  const std::string last_port = home + "/.qm-demo/port";
  unsigned long remembered = 0;
  if (std::ifstream in(last_port); port == 0 && in) {
    std::string text;
    in >> text;
    if (!number(text.c_str(), remembered) || remembered > 65535) remembered = 0;
  }
  auto start = [&](unsigned long at) {
    return TestServer::start(
        {.base_folder = home, .port = static_cast<std::uint16_t>(at), .lifetime = std::chrono::seconds(seconds + 5)});
  };
  auto server = start(remembered ? remembered : port);
  if (!server && remembered) server = start(0);
  if (!server) {
    std::cerr << "qm-testserver: " << server.error() << "\n";
    return 1;
  }
  if (file_bytes > 0) {
    auto files = std::make_shared<FileStore>();
    std::string bytes(file_bytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    files->put("/attachments/00000000-0000-4000-8000-0000000000f1", StoredFile{std::move(bytes)});
    add_file_routes(**server, files);
  }
  auto running = demo::start_demo(
      **server, {.home = home, .fresh = fresh, .new_password = new_password, .seed = seed, .colleague = colleague});
  if (!running) {
    std::cerr << "qm-testserver: " << running.error() << "\n";
    return 1;
  }
  if (port == 0) std::ofstream(last_port) << (*server)->port() << "\n";
  // The stored files of other services' downloads answer behind the demo's own; with
  // --file-bytes (the download benchmark) the test file's routes answer first.
  if (file_bytes == 0) add_file_routes(**server, std::make_shared<FileStore>());
  if (list_routes) {
    for (const auto& r : (*server)->routes()) std::cout << r << "\n";
    (*server)->stop();
    server->reset();
    running->reset();
    std::filesystem::remove_all(scratch);
    return 0;
  }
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
  std::cout << (*server)->base_url() << "\n" << (*running)->account_line << std::endl;

  // A stop (Ctrl+Z) and continue interrupts the wait without a stop signal: wait on.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    timespec wait{static_cast<time_t>(left.count() / 1'000'000'000), static_cast<long>(left.count() % 1'000'000'000)};
    if (sigtimedwait(&stop, nullptr, &wait) >= 0 || errno != EINTR) break;
  }
  // The server stops before the demo its routes use goes, and the demo before the server.
  (*server)->stop();
  running->reset();
  server->reset();
  return 0;
}
