#include "model/secret.hpp"

namespace qm::wire {

namespace {
// A number in place of a secret is described without its digits.
std::string number_kind(bool is_float) { return is_float ? "floating point" : "integer"; }
}  // namespace

bool Codec<model::Secret>::read(Reader& r, model::Secret& out) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(std::string(msg::eof_value));
  if (c == '"') {
    r.eat();
    return r.read_string(out.value_);
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    Number n;
    if (!r.read_number(n)) return false;
    return r.fail_here(invalid_type(number_kind(n.kind == Number::Kind::Float), expected));
  }
  // null, booleans and brackets carry nothing of the value.
  return r.invalid_type(expected);
}

bool Codec<model::Secret>::read(Value&& v, model::Secret& out, Error& err) {
  if (auto* s = v.get_if<std::string>()) {
    out.value_ = std::move(*s);
    return true;
  }
  if (v.get_if<std::uint64_t>() || v.get_if<std::int64_t>())
    return held_fail(err, invalid_type(number_kind(false), expected));
  if (v.get_if<double>()) return held_fail(err, invalid_type(number_kind(true), expected));
  return held_invalid_type(v, expected, err);
}

}  // namespace qm::wire
