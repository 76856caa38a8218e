#pragma once
// The demo's areas. Each adds its routes, seeds and snapshot parts to the demo (demo.hpp
// says how); areas.cpp lists them in the order they are added, which is the order their
// routes answer in and their seeds run in.

#include <span>
#include <string_view>

#include "testserver/demo/demo.hpp"

namespace qm::testserver::demo {

// Sign-in and sign-out with stored sessions, the account, consent and the client settings.
void add_session_routes(Demo& demo);
// The seeded workspace (people, channels, roles, sections, ...) and the snapshot built from it;
// presence and typing from the gateway.
void add_workspace_routes(Demo& demo);
// Channels, members, direct messages, read marks, messages, reactions, threads, saved and
// scheduled messages, search, uploads and downloads.
void add_conversation_routes(Demo& demo);
// The second member (박준호), who acts now and then while someone is connected.
void add_colleague(Demo& demo);

struct Area {
  std::string_view name;
  void (*add)(Demo&);
};

std::span<const Area> areas();

}  // namespace qm::testserver::demo
