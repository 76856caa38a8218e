#pragma once
// Guests: more members of the demo workspace for tests with several participants (a second
// person in a voice room beside the window's user). Each is an ordinary member, in every channel
// but the direct messages, signed in with a session of their own.

#include <cstddef>
#include <string>
#include <vector>

#include "testserver/demo/demo.hpp"

namespace qm::testserver::demo {

struct Guest {
  std::string user_id;
  std::string name;   // the shown (Korean) name
  std::string token;  // a session the demo accepts
};

// How many guests the demo's names allow.
inline constexpr std::size_t kMostGuests = 8;

// Makes the first `count` (at most kMostGuests) guests members, each with a new session. The
// guests of an earlier start beyond them leave the workspace, every earlier guest session ends
// and no guest sits in a voice room any more: a start without guests has none.
std::vector<Guest> add_guests(Demo& demo, std::size_t count);

}  // namespace qm::testserver::demo
