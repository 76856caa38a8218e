#pragma once
// The page's stream of events and answers: the answer to a request the page keeps open, whose
// body is one JSON text per line, written as they come. Lines sent while no page reads wait for
// the next page that opens the stream (up to a bound, the oldest going first beyond it); a line
// the page before had begun to read is not sent again. Main thread only.

#include <webkit2/webkit2.h>

#include <cstddef>
#include <deque>
#include <string>

namespace qm::desktop::app {

class PageStream {
 public:
  static constexpr std::size_t kHeldBytes = 64 * 1024 * 1024;

  explicit PageStream(std::size_t held = kHeldBytes) : bound_(held) {}
  PageStream(const PageStream&) = delete;
  PageStream& operator=(const PageStream&) = delete;
  ~PageStream();

  // Answers `request` with the stream, in place of the one a page opened before.
  void open(WebKitURISchemeRequest* request);

  // Writes from now on to `fd` (a connected stream socket, which this object closes), in place
  // of the page before: what `open` does with its end of the answer.
  void adopt(int fd);

  // One JSON text, sent as one line: its line breaks, which valid JSON holds only between its
  // tokens, go as spaces.
  void send(std::string json);

 private:
  void flush();
  void close_current();

  std::size_t bound_;
  int fd_ = -1;
  unsigned watch_ = 0;
  std::deque<std::string> lines_;
  std::size_t held_ = 0;     // bytes in lines_
  std::size_t written_ = 0;  // of lines_.front(), to the current page
};

}  // namespace qm::desktop::app
