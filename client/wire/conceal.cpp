#include "wire/conceal.hpp"

#include <string_view>

namespace qm::wire {

namespace {

// The found value right after `at`: its kind, and where the rest of the message starts.
bool found_value(std::string_view s, std::size_t at, std::string_view& kind, std::size_t& rest) {
  std::string_view tail = s.substr(at);
  if (tail.starts_with("string \"")) {
    kind = "string";
    // The text was written with JSON escaping: its first unescaped quote ends it.
    for (std::size_t i = 8; i < tail.size(); ++i) {
      if (tail[i] == '\\')
        ++i;
      else if (tail[i] == '"') {
        rest = at + i + 1;
        return true;
      }
    }
    return false;
  }
  for (std::string_view word : {std::string_view("integer"), std::string_view("floating point")}) {
    if (tail.size() > word.size() + 1 && tail.starts_with(word) && tail.substr(word.size(), 2) == " `") {
      auto close = tail.find('`', word.size() + 2);
      if (close == std::string_view::npos) return false;
      kind = word;
      rest = at + close + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

void conceal_found_text(std::string& message) {
  std::string_view s = message;
  constexpr std::string_view kVariant = "unknown variant `";
  if (s.starts_with(kVariant)) {
    // The name is raw input; the list of names after it never holds "`, expected ".
    auto end = s.rfind("`, expected ");
    if (end == std::string_view::npos) end = s.rfind("`, there are no variants");
    if (end != std::string_view::npos && end >= kVariant.size() - 1)
      message = "unknown variant" + std::string(s.substr(end + 1));
    return;
  }
  for (std::string_view prefix : {std::string_view("invalid type: "), std::string_view("invalid value: ")}) {
    if (!s.starts_with(prefix)) continue;
    std::string_view kind;
    std::size_t rest = 0;
    if (found_value(s, prefix.size(), kind, rest))
      message = std::string(prefix) + std::string(kind) + std::string(s.substr(rest));
    return;
  }
  constexpr std::string_view kCharacter = "invalid character: found `";
  auto at = s.find(kCharacter);
  if (at != std::string_view::npos) {
    auto close = s.find("` at ", at + kCharacter.size());
    if (close != std::string_view::npos)
      message = std::string(s.substr(0, at)) + "invalid character" + std::string(s.substr(close + 1));
  }
}

}  // namespace qm::wire
