#pragma once
// An X display of the test's own (Xvfb with a black root window), stopped with the object.

#include <sys/types.h>

#include <string>

namespace qm::media::testing {

class Display {
 public:
  Display();
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // ":N" once the server is up, else empty.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace qm::media::testing
