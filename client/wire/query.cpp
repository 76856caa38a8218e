#include "wire/query.hpp"

#include "wire/text.hpp"

namespace qm::wire {

void append_form_encoded(std::string& out, std::string_view text) {
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
                c == '.' || c == '_';
    if (keep) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      append_hex(out, c, HexCase::Upper);
    }
  }
}

}  // namespace qm::wire
