#include "shell/p2p_start.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "shell/update_install.hpp"
#include "wire/text.hpp"

namespace qm::desktop::shell {

namespace fs = std::filesystem;

namespace {

// The path's bytes as UTF-8: a byte that starts no well-formed character becomes U+FFFD.
std::string path_text(const fs::path& path) {
  const std::string& bytes = path.native();
  if (wire::valid_utf8(bytes)) return bytes;
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t len = 1;
    while (len <= 4 && !(at + len <= bytes.size() && wire::valid_utf8(std::string_view(bytes).substr(at, len)))) ++len;
    if (len > 4) {
      wire::append_utf8(out, 0xFFFD);
      ++at;
    } else {
      out.append(bytes, at, len);
      at += len;
    }
  }
  return out;
}

// A socket of `type` bound to 0.0.0.0:0 (and listening, for TCP); -1 when that failed.
int bound_socket(int type) {
  int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  any.sin_port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
      (type == SOCK_STREAM && ::listen(fd, 1) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool open_p2p_sockets() {
  const int udp = bound_socket(SOCK_DGRAM);
  const int tcp = bound_socket(SOCK_STREAM);
  for (int fd : {tcp, udp})
    if (fd >= 0) ::close(fd);
  return udp >= 0 && tcp >= 0;
}

bool prepare_p2p_start(const fs::path& folder, const fs::path& executable, const std::function<bool()>& open_sockets) {
  const fs::path marker = folder / kP2pStartMarker;
  const std::string text = path_text(executable);
  {
    std::ifstream in(marker, std::ios::binary);
    if (in && std::string(std::istreambuf_iterator<char>(in), {}) == text) return false;
  }
  if (!open_sockets()) return true;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec) std::ofstream(marker, std::ios::binary | std::ios::trunc) << text;
  return true;
}

void prepare_p2p_start(const fs::path& folder) {
  if (auto executable = running_executable()) prepare_p2p_start(folder, *executable);
}

}  // namespace qm::desktop::shell
