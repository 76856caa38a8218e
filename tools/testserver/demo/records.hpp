#pragma once
// Records that several areas make: a member's author block and a new message.

#include <string>
#include <string_view>

#include "testserver/demo/demo.hpp"

namespace qm::testserver::demo {

// The key of a record each user keeps one of per other record (a read mark per channel).
inline std::string user_key(std::string_view user, std::string_view key) {
  return std::string(user) + "/" + std::string(key);
}

// The stored member record of a user; none when no such member.
std::optional<Value> member_record(const Demo& demo, std::string_view user);
// The display name of a user ("" when unknown).
std::string display_name(const Demo& demo, std::string_view user);
// A message by `user` in `channel`, as the interface reads one, with a new id and now as its time.
Value message_record(const Demo& demo, std::string_view channel, std::string_view user, std::string content);

}  // namespace qm::testserver::demo
