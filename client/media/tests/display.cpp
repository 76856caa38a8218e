#include "display.hpp"

#include "tests/support/child.hpp"

#include <poll.h>
#include <unistd.h>

#include <vector>

namespace qm::media::testing {

Display::Display() {
  int fds[2];
  if (::pipe(fds) != 0) return;
  // The server picks a free display and writes its number to the pipe (its descriptor 3) once
  // it accepts clients. It keeps no other descriptor of the test: a listening socket it held
  // would keep a restarted server off its port.
  pid_ = qm::testing::start_child({"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-br", "-nolisten", "tcp"},
                                  {{.from = fds[1], .to = 3}});
  ::close(fds[1]);
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  while (pid_ > 0 && ::poll(&wait, 1, 10'000) == 1) {
    char c = 0;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

Display::~Display() { qm::testing::stop_child(pid_); }

}  // namespace qm::media::testing
