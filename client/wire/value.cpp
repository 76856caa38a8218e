/*
 * Turns JSON text into a held value, and a held value into compact JSON or the phrase a message
 * uses for it. Both describe and write_value visit the variant with one overload per alternative,
 * so a new alternative that no overload accepts fails to compile.
 */
#include "wire/value.hpp"

#include "wire/reader.hpp"
#include "wire/writer.hpp"

namespace qm::wire {

std::string Value::describe() const {
  struct Describe {
    std::string operator()(Null) const { return unexpected_null(); }
    std::string operator()(bool b) const { return unexpected_bool(b); }
    std::string operator()(std::uint64_t u) const { return unexpected_unsigned(u); }
    std::string operator()(std::int64_t i) const { return unexpected_signed(i); }
    std::string operator()(double d) const { return unexpected_float(d); }
    std::string operator()(const std::string& s) const { return unexpected_string(s); }
    std::string operator()(const Array&) const { return unexpected_sequence(); }
    std::string operator()(const Object&) const { return unexpected_map(); }
  };
  return std::visit(Describe{}, v_);
}

std::expected<Value, Error> parse_value(std::string_view text) {
  Reader r(text);
  Value v;
  // A failed read and leftover text share this exit, and in both cases the error comes from the
  // reader. The end check runs only once a value was read: `1 2` reads 1 and is refused here.
  if (!r.read_value(v) || !r.end()) return std::unexpected(r.take_error());
  return v;
}

void write_value(std::string& out, const Value& v) {
  struct Write {
    std::string& out;
    void operator()(Value::Null) const { write_null(out); }
    void operator()(bool b) const { write_bool(out, b); }
    void operator()(std::uint64_t u) const { write_u64(out, u); }
    void operator()(std::int64_t i) const { write_i64(out, i); }
    void operator()(double d) const { write_f64(out, d); }
    void operator()(const std::string& s) const { write_string(out, s); }
    void operator()(const Value::Array& a) const {
      out += '[';
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i) out += ',';
        // Recurses once per level of nesting, so stack use grows with the depth of the value.
        write_value(out, a[i]);
      }
      out += ']';
    }
    void operator()(const Value::Object& o) const {
      out += '{';
      // Repeated keys are not merged; an object holding `a` twice writes both members.
      for (std::size_t i = 0; i < o.size(); ++i) {
        if (i) out += ',';
        write_string(out, o[i].first);
        out += ':';
        write_value(out, o[i].second);
      }
      out += '}';
    }
  };
  std::visit(Write{out}, v.storage());
}

}  // namespace qm::wire
