// What the work and assistant areas share: small readers of request values.

#include <openssl/evp.h>

#include "testserver/demo/work.hpp"

namespace qm::testserver::demo {

std::optional<std::int64_t> integer(const Value* v) {
  if (!v) return std::nullopt;
  if (const auto* u = v->get_if<std::uint64_t>(); u && *u <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(*u);
  if (const auto* i = v->get_if<std::int64_t>()) return *i;
  return std::nullopt;
}

std::optional<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    // "=" only as the last one or two characters
    if (!letter && !(c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=')))
      return std::nullopt;
  }
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as bytes
  std::size_t pad = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

std::optional<std::string> attachment_bytes(Demo& demo, std::string_view attachment) {
  auto blob = demo.store.get("attachments", attachment) ? demo.store.blob(attachment) : std::nullopt;
  if (!blob) return std::nullopt;
  return std::move(blob->bytes);
}

}  // namespace qm::testserver::demo
