#include "testserver/demo/areas.hpp"

namespace qm::testserver::demo {

namespace {

// One line per area.
constexpr Area kAreas[] = {
    {"session", add_session_routes},
    {"workspace", add_workspace_routes},
    {"conversation", add_conversation_routes},
    {"colleague", add_colleague},
};

}  // namespace

std::span<const Area> areas() { return kAreas; }

}  // namespace qm::testserver::demo
