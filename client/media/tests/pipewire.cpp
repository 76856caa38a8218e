/*
 * Runs a PipeWire daemon in a folder of its own with a GStreamer test pattern as a video source.
 * The constructor starts the daemon, waits for its socket, starts the pattern against it and then
 * polls the daemon's listing until the pattern's node id is known. After that connect opens a
 * plain connection to the socket, and link_reader joins the pattern to a reader that has turned
 * up.
 */
#include "pipewire.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/child.hpp"

namespace qm::media::testing {

namespace {

constexpr const char* kPatternName = "qm-test-screen";

// Starts a program with the daemon's folder as its runtime folder, keeping no descriptor of the
// test's.
pid_t start_in(const std::filesystem::path& dir, std::vector<std::string> args) {
  // env replaces itself with the program, so the pid returned is the program's own and stop_child
  // reaches it.
  args.insert(args.begin(), {"env", "XDG_RUNTIME_DIR=" + dir.string(), "PIPEWIRE_DEBUG=0"});
  int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = qm::testing::start_child(args, {{.from = nothing, .to = 1}, {.from = nothing, .to = 2}});
  if (nothing >= 0) ::close(nothing);
  return pid;
}

}  // namespace

PipeWire::PipeWire(int width, int height) {
  daemon_ = start_in(dir_.path, {"pipewire"});
  if (daemon_ <= 0) return;
  std::error_code ec;
  for (int i = 0; i < 100 && !std::filesystem::exists(dir_.path / "pipewire-0", ec); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // the formats a desktop's screen-cast offers
  pattern_ =
      start_in(dir_.path, {"gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "pattern=smpte", "!",
                           "video/x-raw,format=BGRx,width=" + std::to_string(width) +
                               ",height=" + std::to_string(height) + ",framerate=15/1",
                           "!", "pipewiresink", "mode=provide",
                           std::string("stream-properties=p,node.name=") + kPatternName + ",media.class=Video/Source"});
  const std::regex node_line(R"(id (\d+), type PipeWire:Interface:Node)");
  for (int i = 0; i < 100 && node_ == 0; ++i) {
    std::istringstream lines(tool("pw-cli ls Node"));
    std::string line, last_id;
    while (std::getline(lines, line)) {
      std::smatch m;
      // A node's id line comes before its properties, so the last id seen belongs to the name
      // matched below: id 34 followed by the pattern's node.name sets node_ to 34.
      if (std::regex_search(line, m, node_line)) last_id = m[1];
      if (line.find(std::string("node.name = \"") + kPatternName + "\"") != std::string::npos && !last_id.empty())
        node_ = static_cast<std::uint32_t>(std::stoul(last_id));
    }
    if (node_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The pattern is a client of the daemon, so it is stopped first.
PipeWire::~PipeWire() {
  qm::testing::stop_child(pattern_);
  qm::testing::stop_child(daemon_);
}

// The shell applies the folder to the first program of the command only. The exit status is not
// returned, hence the echo in link_reader.
std::string PipeWire::tool(const std::string& command) const {
  std::string out;
  FILE* pipe = ::popen(("XDG_RUNTIME_DIR='" + dir_.path.string() + "' " + command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

int PipeWire::connect() const {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = (dir_.path / "pipewire-0").string();
  if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The constructor starts no session manager to join streams, so the link is made here. The first
// input port that is not the pattern's gets one attempt, whose result is final; only the wait for
// a port repeats, until the limit.
bool PipeWire::link_reader(std::chrono::milliseconds limit) const {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    std::istringstream inputs(tool("pw-link -i"));
    std::string port;
    while (std::getline(inputs, port))
      if (!port.empty() && !port.starts_with(kPatternName)) {
        auto linked = tool("pw-link " + std::string(kPatternName) + ":out_0 '" + port + "' && echo linked");
        return linked.find("linked") != std::string::npos;
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace qm::media::testing
