#include "wire/argument.hpp"

#include <string_view>

namespace qm::wire {

namespace {

bool digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// The held reader words a surplus as "invalid length <count>, expected <n> element(s) in
// sequence"; nothing else it reports has that exact form.
Error surplus_as_argument(Error e) {
  constexpr std::string_view head = "invalid length ";
  std::string_view m = e.message;
  if (!m.starts_with(head)) return e;
  m.remove_prefix(head.size());
  auto comma = m.find(", expected ");
  if (comma == std::string_view::npos || !digits(m.substr(0, comma))) return e;
  std::string_view count = m.substr(0, comma);
  std::string_view rest = m.substr(comma + 11);
  for (std::string_view tail : {" elements in sequence", " element in sequence"}) {
    if (rest.ends_with(tail) && digits(rest.substr(0, rest.size() - tail.size()))) {
      e.message = std::string(head) + std::string(count) + ", expected fewer elements in array";
      return e;
    }
  }
  return e;
}

}  // namespace qm::wire
