#pragma once
// The second demo member, 박준호: while someone is connected he answers a mention of him after
// a moment, and now and then types, reacts, says something or steps away, chosen by the demo's
// seeded random source. A test makes him act at once: in-process with colleague_act, against
// the program with POST /api/v1/demo/colleague/{answer|type|react|say|presence} (signed in).

#include "testserver/demo/demo.hpp"

namespace qm::testserver::demo {

enum class Move { Answer, Type, React, Say, Presence };

// Does `move` now: Answer replies to every mention of him not answered yet.
void colleague_act(Demo& demo, Move move);

}  // namespace qm::testserver::demo
