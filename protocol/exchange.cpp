#include "protocol/exchange.hpp"

namespace qm::protocol {

static_assert(kRequestContextPrefix.size() == 5 && kRequestContextPrefix.ends_with('/'));
static_assert(kReplyContextPrefix.size() == 6 && kReplyContextPrefix.ends_with('/'));
static_assert(kSealedContentType.size() == 33);

std::string request_context(std::string_view id, std::string_view method, std::string_view target) {
  std::string out;
  out.reserve(kRequestContextPrefix.size() + id.size() + method.size() + target.size() + 2);
  out.append(kRequestContextPrefix).append(id).append(1, '/').append(method).append(1, '/').append(target);
  return out;
}

std::string reply_context(unsigned status, std::string_view request_context) {
  std::string out(kReplyContextPrefix);
  out.append(std::to_string(status)).append(1, '/').append(request_context);
  return out;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> from_hex(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = value(text[i]), lo = value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

}  // namespace qm::protocol
