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
// SIGTERM or after N seconds. Voice joins get rooms of a media server of its own (wss:// on
// another loopback port, its development certificate beside the server's), where the second
// member sits in the meeting room with a 330 Hz tone. With
// --guests N (1 to 8) and --guest-token-file PATH, N more members join the workspace and PATH
// (readable by the owner only, written before the first line is printed) gets one line
// "USER_ID SESSION_TOKEN" for each.
//
//   qm-testserver --media-room ROOM [--grants N --grant-file PATH] [--tone HZ] [--seconds N]
//
// runs the test media server alone with one room: the first line of output is its address
// ("ws://127.0.0.1:<port>"); with --grants, PATH (readable by the owner only) gets one line
// "IDENTITY TOKEN" for each of the N participants "guest-1" to "guest-N"; with --tone, a
// participant of the server's own ("tone") sits in the room publishing a sine tone of HZ.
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
#include <optional>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "testserver/demo/run.hpp"
#include "testserver/files.hpp"
#include "testserver/media/media_server.hpp"
#include "testserver/test_server.hpp"
#include "testserver/workspace.hpp"

namespace {

using namespace qm::testserver;

constexpr const char* kUsage =
    "usage: qm-testserver --demo [--port N] [--home DIR] [--seconds N] [--fresh] [--new-password] [--seed N]\n"
    "                            [--no-colleague]\n"
    "                            [--file-bytes N] [--token-file PATH] [--guests N --guest-token-file PATH]\n"
    "  --fresh: starts from the seeded workspace, dropping what DIR/.qm-demo kept\n"
    "  --new-password: makes and prints a new password for the demo account\n"
    "  --seed N: seeds the demo's random source\n"
    "  --no-colleague: the second member (박준호) acts only when asked (answers no mentions)\n"
    "  --file-bytes N: also serves N bytes as the attachment 00000000-0000-4000-8000-0000000000f1\n"
    "  --token-file PATH: writes the session token it accepts to PATH (readable by the owner only)\n"
    "  --guests N: N (1 to 8) more members, each signed in; --guest-token-file PATH gets their\n"
    "       \"USER_ID SESSION_TOKEN\" lines (readable by the owner only)\n"
    "       qm-testserver --media-room ROOM [--grants N --grant-file PATH] [--tone HZ] [--seconds N]\n"
    "       qm-testserver --list-routes\n";

bool number(const char* text, unsigned long& out) {
  std::string_view s(text);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && p == s.data() + s.size();
}

// Writes `text` to a new file at `path` that only the owner may read.
bool write_private(const std::string& path, const std::string& text) {
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) ::close(fd);
  return ok;
}

// Waits for SIGINT or SIGTERM (blocked in `stop`), or until `seconds` have passed. A stop
// (Ctrl+Z) and continue interrupts the wait without a stop signal: it waits on.
void wait_for_stop(const sigset_t& stop, unsigned long seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    timespec wait{static_cast<time_t>(left.count() / 1'000'000'000), static_cast<long>(left.count() % 1'000'000'000)};
    if (sigtimedwait(&stop, nullptr, &wait) >= 0 || errno != EINTR) break;
  }
}

struct MediaRun {
  std::string room;
  unsigned long grants = 0;
  std::string grant_file;
  double tone = 0;
};

int run_media(const MediaRun& run, const sigset_t& stop, unsigned long seconds) {
  auto media = media::MediaServer::start();
  if (!media) {
    std::cerr << "qm-testserver: " << media.error() << "\n";
    return 1;
  }
  if (run.tone > 0)
    if (auto tone = (*media)->add_tone("tone", "tone", run.room, run.tone); !tone) {
      std::cerr << "qm-testserver: " << tone.error() << "\n";
      return 1;
    }
  std::string lines;
  for (unsigned long i = 1; i <= run.grants; ++i) {
    std::string identity = "guest-" + std::to_string(i);
    lines += identity + " " + (*media)->grant(identity, identity, run.room) + "\n";
  }
  if (!run.grant_file.empty() && !write_private(run.grant_file, lines)) {
    std::cerr << "qm-testserver: cannot write " << run.grant_file << "\n";
    return 1;
  }
  std::cout << (*media)->url() << std::endl;
  wait_for_stop(stop, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool demo = false, list_routes = false;
  bool fresh = false, new_password = false, colleague = true;
  unsigned long port = 0, seconds = 24 * 3600, file_bytes = 0, seed = 20270101;
  std::string token_file, guest_file;
  std::optional<unsigned long> guests;
  MediaRun media_run;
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
    else if (a == "--guests" && has_value) {
      unsigned long n = 0;
      if (!number(argv[++i], n) || n == 0 || n > demo::kMostGuests) {
        std::cerr << "qm-testserver: --guests takes a number from 1 to " << demo::kMostGuests << ", not \"" << argv[i]
                  << "\"\n";
        return 2;
      }
      guests = n;
    } else if (a == "--guest-token-file" && has_value)
      guest_file = argv[++i];
    else if (a == "--media-room" && has_value)
      media_run.room = argv[++i];
    else if (a == "--grants" && has_value && number(argv[++i], media_run.grants))
      continue;
    else if (a == "--grant-file" && has_value)
      media_run.grant_file = argv[++i];
    else if (a == "--tone" && has_value) {
      unsigned long hz = 0;
      if (!number(argv[++i], hz) || hz == 0 || hz > 20000) {
        std::cerr << kUsage;
        return 2;
      }
      media_run.tone = static_cast<double>(hz);
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  bool media_alone = !media_run.room.empty();
  if (guests.has_value() != !guest_file.empty() || (guests && !demo)) {
    std::cerr << "qm-testserver: --guests and --guest-token-file go together, with --demo\n" << kUsage;
    return 2;
  }
  if (int(demo) + int(list_routes) + int(media_alone) != 1 || (media_run.grants > 0) != !media_run.grant_file.empty()) {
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
  if (media_alone) return run_media(media_run, stop, seconds);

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
  // The voice rooms: the media server, with the second member in the meeting room, a tone of
  // his own and colour bars as his camera. The listing of routes needs no rooms and starts no media.
  std::unique_ptr<media::MediaServer> media;
  if (!list_routes) {
    auto started = media::MediaServer::start({.tls = media::MediaTls{.base_folder = home}});
    if (!started) {
      std::cerr << "qm-testserver: " << started.error() << "\n";
      return 1;
    }
    media = std::move(*started);
    auto own = media->add_tone(std::string(workspace::kJunho), "박준호", std::string(workspace::kVoice), 330);
    if (own) own = media->add_pattern(std::string(workspace::kJunho), std::string(workspace::kVoice), 640, 360);
    if (!own) {
      std::cerr << "qm-testserver: " << own.error() << "\n";
      return 1;
    }
  }
  auto running = demo::start_demo(**server, {.home = home,
                                             .fresh = fresh,
                                             .new_password = new_password,
                                             .seed = seed,
                                             .colleague = colleague,
                                             .media = media ? demo::media_rooms(*media) : demo::Demo::MediaRooms{},
                                             .guests = guests.value_or(0)});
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
  if (!token_file.empty() && !write_private(token_file, (*server)->token() + "\n")) {
    std::cerr << "qm-testserver: cannot write " << token_file << "\n";
    return 1;
  }
  std::string guest_lines;
  for (const auto& g : (*running)->guests) guest_lines += g.user_id + " " + g.token + "\n";
  if (!guest_file.empty() && !write_private(guest_file, guest_lines)) {
    std::cerr << "qm-testserver: cannot write " << guest_file << "\n";
    return 1;
  }
  std::cout << (*server)->base_url() << "\n" << (*running)->account_line << std::endl;

  wait_for_stop(stop, seconds);
  // The server stops before the demo its routes use goes, and the demo before the server.
  (*server)->stop();
  running->reset();
  server->reset();
  return 0;
}
