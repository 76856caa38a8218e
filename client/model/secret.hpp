#pragma once
// Text that grants access (a bot's token, a webhook's address). It travels on the wire like
// any text, but is never quoted in an error: a value of the wrong kind is named by its kind
// alone. It has no stream output; code that must pass it on asks for it with reveal().

#include <string>
#include <utility>

#include "wire/codec.hpp"

namespace qm::model {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) : value_(std::move(value)) {}

  const std::string& reveal() const { return value_; }
  bool operator==(const Secret&) const = default;

 private:
  friend struct wire::Codec<Secret>;
  std::string value_;
};

}  // namespace qm::model

namespace qm::wire {

template <>
struct Codec<model::Secret> {
  static constexpr std::string_view expected = "a string";
  static bool read(Reader& r, model::Secret& out);
  static bool read(Value&& v, model::Secret& out, Error& err);
  static void write(std::string& o, const model::Secret& v) { write_string(o, v.value_); }
};

}  // namespace qm::wire
