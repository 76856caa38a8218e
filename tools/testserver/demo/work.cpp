// What the work and assistant areas share: small readers of request values.

#include "testserver/demo/work.hpp"

namespace qm::testserver::demo {

std::optional<std::int64_t> integer(const Value* v) {
  if (!v) return std::nullopt;
  if (const auto* u = v->get_if<std::uint64_t>(); u && *u <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(*u);
  if (const auto* i = v->get_if<std::int64_t>()) return *i;
  return std::nullopt;
}

std::optional<std::string> attachment_bytes(Demo& demo, std::string_view attachment) {
  auto blob = demo.store.get("attachments", attachment) ? demo.store.blob(attachment) : std::nullopt;
  if (!blob) return std::nullopt;
  return std::move(blob->bytes);
}

}  // namespace qm::testserver::demo
