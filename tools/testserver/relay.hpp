#pragma once
// The test server's relay at "/api/v1/p2p/relay/{transfer id}?side=sender|receiver": one
// WebSocket per side of a transfer whose id went through the gateway as a signal (or was
// routed by the test), both sides paired with {"type":"paired"}, binary messages forwarded
// unchanged, and one side closed when the other goes. Fault switches refuse, hang, never
// pair, damage the Nth binary message of a side, echo key messages or change the pairing text.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testserver/test_server.hpp"

namespace qm::testserver {

struct RelayFaults {
  std::optional<unsigned> refuse;  // answer every upgrade with this status
  bool hang = false;               // read the upgrade and never answer it
  bool never_pair = false;         // accept both sides but never pair them
  enum class Damage { None, Flip, Drop, Replay, Cut };
  // What happens to the `nth` (1-based, the key message is the first) binary message from
  // `from_side`: one bit flipped, dropped, forwarded twice, or both sides cut off at once.
  Damage damage = Damage::None;
  std::size_t nth = 0;
  std::string from_side = "sender";
  bool echo_key = false;  // a side's first binary message goes back to it instead of across
  std::string pairing_text = R"({"type":"paired"})";
};

struct RelaySeen {
  std::string target;
  HeaderList headers;
  std::string transfer_id;
  std::string side;
  unsigned status = 0;
  std::uint64_t forwarded = 0;  // bytes forwarded from this side
  bool ended = false;

  const std::string* header(std::string_view name) const;
};

class Relay {
 public:
  Relay();
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  void set_faults(RelayFaults faults);
  // Lets both sides of a transfer id join (the gateway does this for every routed signal).
  void route(const std::string& transfer_id);
  std::vector<RelaySeen> connections() const;
  bool wait_for(const std::function<bool(const std::vector<RelaySeen>&)>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

}  // namespace qm::testserver
