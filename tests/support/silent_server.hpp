#pragma once
// A loopback listener that accepts one connection and never says a word: a server whose
// answer never comes. Going, it closes the connection, which ends any wait on it.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace qm::testing {

class SilentServer {
 public:
  SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM, 0)), connection_(accepted_.get_future()) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("no loopback listener");
    port_ = ntohs(a.sin_port);
    accepting_ = std::thread([this] {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c >= 0) accepted_.set_value(c);
    });
  }
  ~SilentServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    accepting_.join();
    if (connection_.valid() && connection_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
      ::close(connection_.get());
  }
  std::string address() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // Whether a client connected within `limit`.
  bool connected(std::chrono::seconds limit) { return connection_.wait_for(limit) == std::future_status::ready; }

 private:
  int fd_;
  int port_ = 0;
  std::promise<int> accepted_;
  std::future<int> connection_;
  std::thread accepting_;
};

}  // namespace qm::testing
