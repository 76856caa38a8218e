#pragma once
// The accounts' passwords and sessions. A password is kept as a salted PBKDF2 hash and a
// session as the SHA-256 of its token, so the database holds neither in the clear.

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
// Keeps the hash of an account's password set by an administrator; a temporary one must be
// changed at the next sign-in.
void set_password(Store& store, std::string_view user, std::string_view password, bool temporary);

// The SHA-256 of a secret, as hexadecimal text, and whether a secret has a kept digest
// (compared in constant time).
std::string sha256_hex(std::string_view text);
bool digest_matches(std::string_view kept, std::string_view secret);
// A new session of `user`: its token, kept until signed out.
std::string open_session(Store& store, std::string_view user);
// A kept session of a token (signed out or not); none when it was never issued.
std::optional<Session> find_session(const Store& store, std::string_view token);
void close_session(Store& store, std::string_view token);
// Signs out every open session of `user`.
void close_sessions_of(Store& store, std::string_view user);

}  // namespace qm::testserver::demo
