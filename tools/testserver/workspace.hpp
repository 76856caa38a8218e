#pragma once
// A small seeded workspace served by the test server: channels, messages, roles, members,
// webhooks and permission overwrites, with the REST routes the client's commands reach.
// Writes are answered as the server would (the changed record) but change nothing: every
// request sees the same seed.

#include <string_view>

#include "testserver/test_server.hpp"

namespace qm::testserver::workspace {

// The seed's identifiers.
inline constexpr std::string_view kMe = "0190a1b2-0000-4000-8000-000000000001";       // 김민지
inline constexpr std::string_view kJunho = "0190a1b2-0000-4000-8000-000000000002";    // 박준호
inline constexpr std::string_view kGeneral = "0190a1b2-1000-4000-8000-0000000000c1";  // 일반, two messages
inline constexpr std::string_view kDev = "0190a1b2-1000-4000-8000-0000000000c2";      // 개발, empty
inline constexpr std::string_view kVoice = "0190a1b2-1000-4000-8000-0000000000e1";    // 회의실
inline constexpr std::string_view kDm = "0190a1b2-1000-4000-8000-0000000000d1";       // with 박준호
inline constexpr std::string_view kNewChannel = "0190a1b2-1000-4000-8000-0000000000c3";
inline constexpr std::string_view kMemberRole = "0190a1b2-2000-4000-8000-000000000001";  // the default role
inline constexpr std::string_view kLeadRole = "0190a1b2-2000-4000-8000-000000000002";
inline constexpr std::string_view kNewRole = "0190a1b2-2000-4000-8000-000000000003";
inline constexpr std::string_view kWebhook = "0190a1b2-3000-4000-8000-000000000001";
inline constexpr std::string_view kNewWebhook = "0190a1b2-3000-4000-8000-000000000002";
inline constexpr std::string_view kBot = "0190a1b2-0000-4000-8000-0000000000b1";
inline constexpr std::string_view kNewUser = "0190a1b2-0000-4000-8000-000000000003";
inline constexpr std::string_view kFirstMessage = "01973c5e-8a00-7000-8000-000000000001";
inline constexpr std::string_view kSecondMessage = "01973c5e-8b00-7000-8000-000000000002";

// The voice room's media address and token.
inline constexpr std::string_view kMediaUrl = "wss://media.quillmere.test";
inline constexpr std::string_view kMediaToken = "eyJhbGciOi.media.token";

void add_routes(TestServer& server);

}  // namespace qm::testserver::workspace
