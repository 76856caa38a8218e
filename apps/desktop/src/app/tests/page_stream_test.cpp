// The page's stream of events and answers against a socket the test reads as the page would.

#include "app/page_stream.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>

namespace qm::desktop::app {
namespace {

// Both ends of a page's stream: the stream writes `ours`, the test reads `page`.
struct Ends {
  int ours = -1;
  int page = -1;
  Ends() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0)
      std::tie(ours, page) = std::pair{fds[0], fds[1]};
  }
  Ends(const Ends&) = delete;
  Ends& operator=(const Ends&) = delete;
  ~Ends() {
    if (page >= 0) ::close(page);
  }
};

// Reads what the page's end receives until `size` bytes have come (or the stream stays silent
// for a long while, which fails the comparison), running the main loop so that the stream can
// write what waited for room.
std::string read_page(int fd, std::size_t size) {
  std::string got;
  char chunk[64 * 1024];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (got.size() < size && std::chrono::steady_clock::now() < deadline) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  return got;
}

// Whether anything more has reached the page's end: what the stream had to write went as it was adopted.
bool more_waiting(int fd) {
  char c;
  return ::recv(fd, &c, 1, MSG_DONTWAIT) > 0;
}

TEST(PageStream, WhatIsSentBeforeAPageReadsWaitsForItAndGoesInOrderALineEach) {
  PageStream stream;
  stream.send("{\"event\":\"a\",\n\"payload\":\r\n1}");
  stream.send("{\"answer\":\"p.1\",\"reply\":{\"ok\":\"줄\\n바꿈\"}}");
  Ends ends;
  ASSERT_GE(ends.ours, 0);
  stream.adopt(ends.ours);
  const std::string expected =
      "{\"event\":\"a\", \"payload\":  1}\n"
      "{\"answer\":\"p.1\",\"reply\":{\"ok\":\"줄\\n바꿈\"}}\n";
  EXPECT_EQ(read_page(ends.page, expected.size()), expected);
  stream.send("{\"event\":\"b\"}");
  EXPECT_EQ(read_page(ends.page, 14), "{\"event\":\"b\"}\n");
}

TEST(PageStream, APageThatDoesNotReadForAWhileHoldsNothingUpAndGetsEverythingAfter) {
  PageStream stream;
  Ends ends;
  ASSERT_GE(ends.ours, 0);
  stream.adopt(ends.ours);
  // far more than a socket holds: each send returns at once, the rest waits for room
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    std::string line = "{\"event\":\"e" + std::to_string(i) + "\",\"payload\":\"" + std::string(64 * 1024, 'x') + "\"}";
    expected += line + "\n";
    stream.send(std::move(line));
  }
  EXPECT_EQ(read_page(ends.page, expected.size()), expected);
}

TEST(PageStream, TheNextPageGetsWhatThePageBeforeLeftButNoLineItHadBegun) {
  PageStream stream;
  Ends first;
  ASSERT_GE(first.ours, 0);
  stream.adopt(first.ours);
  // begun: a socket takes only part of it while the page does not read
  stream.send("{\"event\":\"big\",\"payload\":\"" + std::string(8 * 1024 * 1024, 'x') + "\"}");
  stream.send("{\"event\":\"next\"}");
  ::close(std::exchange(first.page, -1));  // the page went
  stream.send("{\"event\":\"after\"}");
  Ends second;
  ASSERT_GE(second.ours, 0);
  stream.adopt(second.ours);
  const std::string expected = "{\"event\":\"next\"}\n{\"event\":\"after\"}\n";
  EXPECT_EQ(read_page(second.page, expected.size()), expected);
}

TEST(PageStream, BeyondItsBoundTheOldestWaitingLinesGoButNeverTheNewest) {
  PageStream stream(100);
  for (int i = 1; i <= 5; ++i) stream.send("{\"event\":\"" + std::to_string(i) + std::string(16, '-') + "\"}");
  Ends ends;
  ASSERT_GE(ends.ours, 0);
  stream.adopt(ends.ours);
  std::string expected;
  for (int i = 3; i <= 5; ++i) expected += "{\"event\":\"" + std::to_string(i) + std::string(16, '-') + "\"}\n";
  EXPECT_EQ(read_page(ends.page, expected.size()), expected);
  EXPECT_FALSE(more_waiting(ends.page));

  PageStream small(10);
  const std::string alone = "{\"event\":\"" + std::string(200, 'y') + "\"}";
  small.send(alone);
  Ends more;
  ASSERT_GE(more.ours, 0);
  small.adopt(more.ours);
  EXPECT_EQ(read_page(more.page, alone.size() + 1), alone + "\n");
  EXPECT_FALSE(more_waiting(more.page));
}

}  // namespace
}  // namespace qm::desktop::app
