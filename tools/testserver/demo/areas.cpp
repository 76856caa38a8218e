/*
 * Keeps the demo's areas in one constant table, each a name paired with the function that
 * registers its routes, and hands it out as a read-only view valid for the whole run.
 */
#include "testserver/demo/areas.hpp"

namespace qm::testserver::demo {

namespace {

// One line per area.
// clang-format off
constexpr Area kAreas[] = {
    {"session", add_session_routes},
    {"workspace", add_workspace_routes},
    {"conversation", add_conversation_routes},
    {"colleague", add_colleague},
    {"notices", add_notices_routes},
    {"calendar", add_calendar_routes},
    {"tasks", add_tasks_routes},
    {"activity", add_activity_routes},
    {"chat tools", add_chat_tools_routes},
    {"assistant", add_assistant_routes},
};
// clang-format on

}  // namespace

std::span<const Area> areas() { return kAreas; }

}  // namespace qm::testserver::demo
