/*
 * Queues lines for the page and writes them to one end of a socket pair whose other end is the
 * body of a WebKit answer that stays open. send appends to lines_, and flush writes from the front
 * until the socket is full, when a one-shot watch calls flush again. written_ counts how much of
 * the front line the current page has taken, and held_ follows each push and removal so that the
 * bound can be checked without walking the queue.
 */
#include "app/page_stream.hpp"

#include <gio/gunixinputstream.h>
#include <glib-unix.h>
#include <libsoup/soup.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/logging.hpp"
#include "runtime/log.hpp"

namespace qm::desktop::app {

PageStream::~PageStream() {
  if (watch_) g_source_remove(watch_);
  if (fd_ >= 0) ::close(fd_);
}

void PageStream::open(WebKitURISchemeRequest* request) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the page's stream could not be opened");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* body = g_unix_input_stream_new(ends[1], TRUE);
  // A length of -1 means unknown, so the body lasts until this side closes its socket.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, -1);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", "application/x-ndjson; charset=utf-8");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
  adopt(ends[0]);
}

void PageStream::adopt(int fd) {
  close_current();
  // Ours never blocks the main thread; WebKit reads the other end as the page takes it.
  g_unix_set_fd_nonblocking(fd, TRUE, nullptr);
  fd_ = fd;
  flush();
}

void PageStream::send(std::string json) {
  std::replace_if(
      json.begin(), json.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  json += '\n';
  held_ += json.size();
  lines_.push_back(std::move(json));
  // Beyond the bound the oldest lines go, never one being written.
  std::size_t dropped = 0;
  // The newest line stays even when it alone exceeds the bound. With a bound of 10 and lines of 6,
  // 4 and 5 bytes, the first goes if none of it is written, leaving 9; if it is partly written the
  // second goes, leaving 11, and the loop stops at two lines.
  while (held_ > bound_ && lines_.size() > (written_ ? 2u : 1u)) {
    auto at = lines_.begin() + (written_ ? 1 : 0);
    held_ -= at->size();
    lines_.erase(at);
    ++dropped;
  }
  if (dropped)
    runtime::log(runtime::LogLevel::Warn, kLogTarget, "events dropped: no page reads them",
                 {{"count", std::to_string(dropped)}});
  flush();
}

void PageStream::flush() {
  while (fd_ >= 0 && !lines_.empty()) {
    const std::string& line = lines_.front();
    // MSG_NOSIGNAL makes a closed reader an error return here instead of a SIGPIPE, which would
    // end the process by default.
    const ssize_t n = ::send(fd_, line.data() + written_, line.size() - written_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      written_ += static_cast<std::size_t>(n);
      if (written_ == line.size()) {
        held_ -= line.size();
        lines_.pop_front();
        written_ = 0;
      }
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!watch_)
        watch_ = g_unix_fd_add(
            fd_, static_cast<GIOCondition>(G_IO_OUT | G_IO_ERR | G_IO_HUP),
            +[](int, GIOCondition, gpointer self) -> gboolean {
              auto* stream = static_cast<PageStream*>(self);
              // The source ends when this callback returns, so its id is cleared first: flush can
              // then add a new watch, and close_current does not remove a source by a stale id.
              stream->watch_ = 0;
              stream->flush();
              return G_SOURCE_REMOVE;
            },
            this);
      return;
    } else {
      // The page that read it is gone: what it had not taken waits for the next.
      close_current();
    }
  }
}

void PageStream::close_current() {
  if (watch_) g_source_remove(watch_);
  watch_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // The rest of a half-written line would reach the next page as broken JSON, so the whole line is
  // dropped; lines not yet begun stay queued.
  if (written_) {
    held_ -= lines_.front().size();
    lines_.pop_front();
    written_ = 0;
  }
}

}  // namespace qm::desktop::app
