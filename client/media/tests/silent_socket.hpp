#pragma once
// A local socket that takes every connection and never answers: a device opened through it (on
// a display, through a sound server) waits in its opening until its client gives up, or until
// the test lets go.

#include <string>
#include <vector>

namespace qm::media::testing {

class SilentSocket {
 public:
  // Listens at `address` (a path, or an abstract name after a leading '\0'); see listening().
  explicit SilentSocket(const std::string& address);
  ~SilentSocket() { release(); }
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;

  bool listening() const { return listener_ >= 0; }
  // Whether a client has connected by now.
  bool connected();
  // Whether a client connected and every one still waits for its answer (none has hung up).
  bool waited_on();
  // Ends every connection (an opening that waits on one fails) and stops listening.
  void release();

 private:
  int listener_ = -1;
  std::vector<int> clients_;
};

}  // namespace qm::media::testing
