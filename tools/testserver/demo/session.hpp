#pragma once
// The demo account's password and sessions. The password is kept as a salted PBKDF2 hash and
// a session as the SHA-256 of its token, so the database holds neither in the clear.

#include <optional>
#include <string>
#include <string_view>

#include "testserver/demo/store.hpp"
#include "testserver/test_server.hpp"

namespace qm::testserver::demo {

inline constexpr std::string_view kDemoLogin = "minji.kim";

// Makes a new password for the demo account, keeps its hash and returns it (to print once).
std::string new_password(Store& store);
bool password_matches(const Store& store, std::string_view password);
// A new session of `user`: its token, kept until signed out.
std::string open_session(Store& store, std::string_view user);
// A kept session of a token (signed out or not); none when it was never issued.
std::optional<Session> find_session(const Store& store, std::string_view token);
void close_session(Store& store, std::string_view token);

}  // namespace qm::testserver::demo
