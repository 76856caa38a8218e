// Fuzzes the reading of plain error replies: any body under any declared character set gives
// an `Api` error with the reply's status and texts that are valid UTF-8; a body that reads as
// the server's error record gives its code and message as they are (an empty message
// included), any other body the code "http" and a message that is never empty.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <variant>

#include "api/error_reply.hpp"
#include "model/session.hpp"
#include "wire/json.hpp"
#include "wire/reader.hpp"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

constexpr std::string_view kContentTypes[] = {
    "application/json",
    "text/html; charset=utf-8",
    "text/plain; charset=euc-kr",
    "text/plain; charset=utf-16le",
    "text/plain; charset=UTF-16BE",
    "text/plain; charset=iso-8859-1",
    "text/plain; charset=shift_jis",
    "text/plain; charset=\"no-such\"",
    "text/plain; charset=UTF-8//",
    "text/plain; charset=iso-10646/utf8/",
    "text/plain; charset=UTF-7",
};
constexpr std::size_t kChoices = std::size(kContentTypes) + 1;  // the last: no Content-Type

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qm::wire::valid_utf8;
  if (size < 2) return 0;
  std::uint16_t status = static_cast<std::uint16_t>(400 + data[0] % 200);
  std::optional<std::string_view> type;
  if (data[1] % kChoices < std::size(kContentTypes)) type = kContentTypes[data[1] % kChoices];
  std::span<const std::uint8_t> body(data + 2, size - 2);

  auto error = qm::api::error_from_reply(status, type, body);
  const auto* api = std::get_if<qm::api::ClientError::Api>(&error.kind);
  require(api && api->status == status);
  require(valid_utf8(api->message) && valid_utf8(api->code));

  std::string text = qm::api::decode_text(body, type ? qm::api::charset_of(*type) : std::string());
  require(valid_utf8(text));
  if (auto record = qm::wire::from_text<qm::model::ErrorBody>(text)) {
    require(api->code == record->code && api->message == record->message);
  } else {
    require(api->code == "http" && !api->message.empty());
  }

  // The body read as a Content-Type value: its charset, whatever it names, still decodes.
  std::string_view as_type(reinterpret_cast<const char*>(body.data()), body.size());
  require(valid_utf8(qm::api::decode_text(body, qm::api::charset_of(as_type))));
  return 0;
}
