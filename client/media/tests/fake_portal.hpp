#pragma once
// A session bus of the test's own (dbus-daemon with no services to start, so a name nobody
// owns stays unknown), which DBUS_SESSION_BUS_ADDRESS then names for this process, and on it a
// stand-in for the desktop's screen-cast portal that answers each request as the test says and
// records what it was asked.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace qm::media::testing {

class SessionBus {
 public:
  SessionBus();
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;
  bool ready() const { return ready_; }
  const std::string& address() const { return address_; }

 private:
  qm::testing::TempDir dir_{"qm-media-bus"};
  pid_t pid_ = -1;
  std::string address_;
  bool ready_ = false;
};

// What the portal answers a request with: the Response code (0 agreed, 1 refused by the user,
// 2 ended otherwise), or none at all.
inline constexpr std::uint32_t kNoAnswer = 99;

struct PortalCall {
  std::string method;
  std::string session;  // the session handle it names; empty for CreateSession
  std::string options;  // its options as GVariant text
};

class FakePortal {
 public:
  // `fd` is handed out (duplicated) by OpenPipeWireRemote; `node` is the stream Start names.
  FakePortal(const SessionBus& bus, int fd, std::uint32_t node);
  ~FakePortal();
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;

  bool ready() const;
  // The Response code of a method's requests; 0 unless set.
  void answer(const std::string& method, std::uint32_t code);
  std::vector<PortalCall> calls() const;
  std::vector<std::string> created_sessions() const;
  std::vector<std::string> closed_sessions() const;
  std::vector<std::string> closed_requests() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm::media::testing
