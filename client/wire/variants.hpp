#pragma once
// Alternatives of the tagged unions (union.hpp, adjacent.hpp) that are not records: variants
// without data, and variants that carry one value of a type defined elsewhere. Their names
// follow the records of struct variants, "variant Union::Name", so that messages read
// "unit variant ServerEvent::HeartbeatAck" as "struct variant ServerEvent::TypingStart" do.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "wire/codec.hpp"
#include "wire/nested.hpp"

namespace qm::wire {

// A text usable as a template argument.
template <std::size_t N>
struct FixedName {
  char text[N]{};
  constexpr FixedName(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

template <FixedName Name>
struct Unit {
  static constexpr std::string_view wire_name = Name.view();
  bool operator==(const Unit&) const = default;
};

template <FixedName Name, class T>
struct Carrying {
  static constexpr std::string_view wire_name = Name.view();
  T value;
  bool operator==(const Carrying&) const = default;
};

template <class T>
struct is_unit : std::false_type {};
template <FixedName N>
struct is_unit<Unit<N>> : std::true_type {};

template <class T>
struct is_carrying : std::false_type {};
template <FixedName N, class T>
struct is_carrying<Carrying<N, T>> : std::true_type {
  using carried = T;
};

template <class Alt>
const std::string& unit_expected() {
  static const std::string s = "unit " + std::string(Alt::wire_name);
  return s;
}

// A record in the place of a struct variant: an object only, never its array form.
template <WireRecord R>
bool read_struct_object(Reader& r, R& out) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(std::string(msg::eof_value));
  if (c != '{') return r.invalid_type(Codec<R>::expected());
  return read_nested(r, true, [&] { return Codec<R>::read_map(r, out); });
}

template <WireRecord R>
bool read_struct_object(Value&& v, R& out, Error& err) {
  if (!v.is<Value::Object>()) return held_invalid_type(v, Codec<R>::expected(), err);
  return Codec<R>::read(std::move(v), out, err);
}

}  // namespace qm::wire
