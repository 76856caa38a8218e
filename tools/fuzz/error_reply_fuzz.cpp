// Fuzzes the reading of plain error replies: any body under any declared character set gives
// an `Api` error with the reply's status and valid UTF-8 texts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "api/error_reply.hpp"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

constexpr std::string_view kContentTypes[] = {
    "application/json", "text/html; charset=utf-8", "text/plain; charset=euc-kr", "text/plain; charset=utf-16le",
    "text/plain; charset=UTF-16BE", "text/plain; charset=iso-8859-1", "text/plain; charset=shift_jis",
    "text/plain; charset=\"no-such\"",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::uint16_t status = static_cast<std::uint16_t>(400 + data[0] % 200);
  std::optional<std::string_view> type;
  if (data[1] % 9 < 8) type = kContentTypes[data[1] % 9];
  std::span<const std::uint8_t> body(data + 2, size - 2);

  auto error = qm::api::error_from_reply(status, type, body);
  const auto* api = std::get_if<qm::api::ClientError::Api>(&error.kind);
  require(api && api->status == status && !api->message.empty());
  require(valid_utf8(api->message) && valid_utf8(api->code));

  std::string_view as_type(reinterpret_cast<const char*>(body.data()), body.size());
  require(valid_utf8(qm::api::decode_text(body, qm::api::charset_of(as_type))));
  return 0;
}
