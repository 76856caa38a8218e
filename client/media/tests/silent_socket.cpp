/*
 * Binds a non-blocking Unix stream socket, then accepts whatever is queued each time a test asks,
 * keeping the clients open and discarding what they send.
 */
#include "silent_socket.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace qm::media::testing {

SilentSocket::SilentSocket(const std::string& address) {
  sockaddr_un where{};
  // The address must be shorter than sun_path; otherwise listener_ stays -1 and listening()
  // reports false.
  if (address.empty() || address.size() >= sizeof where.sun_path) return;
  where.sun_family = AF_UNIX;
  std::memcpy(where.sun_path, address.data(), address.size());
  // The length counts just the given bytes, since trailing zeros would become part of an abstract
  // name.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&where), length) == 0 && ::listen(fd, 8) == 0)
    listener_ = fd;
  else if (fd >= 0)
    ::close(fd);
}

bool SilentSocket::connected() {
  for (int c; listener_ >= 0 && (c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
    clients_.push_back(c);
  return !clients_.empty();
}

bool SilentSocket::waited_on() {
  if (!connected()) return false;
  char buffer[512];
  for (int c : clients_) {
    ssize_t n = 0;
    // Drains pending data first, because a hang-up shows as 0 only once the buffer is empty;
    // EAGAIN means still connected.
    while ((n = ::recv(c, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
      // what the client asks goes unanswered
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
  }
  return true;
}

void SilentSocket::release() {
  // Takes in queued clients so they are closed too.
  connected();
  for (int c : clients_) ::close(c);
  clients_.clear();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

}  // namespace qm::media::testing
