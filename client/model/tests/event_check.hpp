#pragma once
// Test helpers for the event stream: a frame's outcome as "OK <written back>" or
// "ERR <message>", from text, bytes or a held value.

#include <string>
#include <string_view>

#include "model/events.hpp"
#include "wire/tests/wire_check.hpp"

namespace qm::model::testing {

inline constexpr std::string_view kA = "0190a1b2-0000-4000-8000-000000000001";
inline constexpr std::string_view kB = "0190a1b2-0000-4000-8000-000000000002";
inline constexpr std::string_view kC = "0190a1b2-1000-4000-8000-0000000000c1";

// A message as the server sends it, in the order its writer gives back.
inline constexpr std::string_view kMessage =
    R"({"id":"A","channel_id":"C","author":{"user_id":"B","webhook_id":null,"name":"n","avatar_url":null,"is_bot":false},)"
    R"("content":"x","embeds":[],"mentions":[],"mention_everyone":false,"reply_to":null,"attachments":[],"p2p_files":[],)"
    R"("created_at":"2026-06-02T01:23:45Z","edited_at":null,"thread_id":null,"also_in_channel":false,"thread":null,)"
    R"("reactions":[],"mention_here":false,"buttons":[],"command":null,"deleted":null,"reply_preview":null})";

// Replaces every "A", "B" and "C" written in double quotes with the matching UUID text, so
// that cases stay readable.
inline std::string ids(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"' && i + 2 < s.size() && s[i + 2] == '"' && (s[i + 1] == 'A' || s[i + 1] == 'B' || s[i + 1] == 'C')) {
      out += '"';
      out += s[i + 1] == 'A' ? kA : s[i + 1] == 'B' ? kB : kC;
      out += '"';
      i += 2;
      continue;
    }
    out += s[i];
  }
  return out;
}

template <class T>
std::string text_outcome(std::string_view json) {
  return wire::testing::describe(wire::from_text<T>(json));
}
template <class T>
std::string held_outcome(std::string_view json) {
  auto held = wire::parse_value(json);
  if (!held) return "ERR " + held.error().text();
  return wire::testing::describe(wire::from_held<T>(std::move(*held)));
}

}  // namespace qm::model::testing
