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

// Notices, their files and who read which version.
void add_notices_routes(Demo& demo);
// Calendars, their shares and their events.
void add_calendar_routes(Demo& demo);
// Each user's tasks, projects and weekly review.
void add_tasks_routes(Demo& demo);
// Each user's activity entries and the time they were last looked at.
void add_activity_routes(Demo& demo);
// Polls and ladders posted as messages, their votes and results.
void add_chat_tools_routes(Demo& demo);
// The library, the assistant's stand-in answers, suggestions, meeting notes, the app directory
// and message buttons.
void add_assistant_routes(Demo& demo);

struct Area {
  std::string_view name;
  void (*add)(Demo&);
};

std::span<const Area> areas();

}  // namespace qm::testserver::demo
