#pragma once
// The pieces every tagged union of the codec is made of. A union is a struct that holds a
// std::variant and one table of cases, each a wire tag and the alternative it selects:
//
//   struct Shape {
//     using Circle = ...;                      // a record, a Unit<...> or a Carrying<...>
//     static constexpr std::string_view wire_name = "Shape";
//     static constexpr std::string_view wire_tag = "type";
//     using wire_cases = Cases<Case<"circle", Circle>, Case<"none", Unit<"None">>>;
//     wire_cases::variant value;
//   };
//
// tagged.hpp reads and writes unions whose tag stands among the fields ("type", "kind");
// adjacent.hpp those whose tag and content are two members ("t" and "d").

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "wire/codec.hpp"
#include "wire/enclosed.hpp"

namespace qm::wire {

// A text usable as a template argument: the names of variants and their tags.
template <std::size_t N>
struct FixedName {
  char text[N]{};
  constexpr FixedName(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// An alternative without data.
template <FixedName Name>
struct Unit {
  static constexpr std::string_view wire_name = Name.view();
  bool operator==(const Unit&) const = default;
};

// An alternative that carries one value of a type defined elsewhere.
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

// One row of a union's table.
template <FixedName Tag, class T>
struct Case {
  static constexpr std::string_view tag = Tag.view();
  using type = T;
};

template <class... C>
struct Cases {
  using variant = std::variant<typename C::type...>;
  static constexpr std::size_t size = sizeof...(C);
  static constexpr std::array<std::string_view, size> tags{C::tag...};
};

template <class U>
concept WireUnion = requires(U u) {
  { U::wire_name } -> std::convertible_to<std::string_view>;
  { U::wire_tag } -> std::convertible_to<std::string_view>;
  typename U::wire_cases;
  u.value;
};

// The tags of a union as a unit enumeration, so that a tag reads with the enumeration rules
// (a name, or an object whose one key is the name) and fails with the list of every tag.
template <WireUnion U>
struct TagsOf {
  enum class Tag : int {};
  friend constexpr auto wire_enum(Tag) {
    return EnumNames<U::wire_cases::size>{U::wire_name, U::wire_cases::tags};
  }
};
template <WireUnion U>
using TagOf = typename TagsOf<U>::Tag;

template <WireUnion U>
int find_tag(std::string_view text) {
  return Codec<TagOf<U>>::find(text);
}

template <WireUnion U, std::size_t I>
using Alternative = std::variant_alternative_t<I, typename U::wire_cases::variant>;

// "<prefix>Union::Variant", the expectation of messages about one variant.
template <WireUnion U, class Alt>
const std::string& variant_expected(std::string_view prefix) {
  static const std::string s = std::string(prefix) + std::string(U::wire_name) + "::" + std::string(Alt::wire_name);
  return s;
}

// Opens a union's object with its tag member: {"<tag key>":"<tag>"; the caller closes it.
template <WireUnion U>
void write_tag_member(std::string& o, std::size_t index) {
  o += "{\"";
  o += U::wire_tag;
  o += "\":\"";
  o += U::wire_cases::tags[index];
  o += '"';
}

// A record in the place of a struct variant: an object only, never its array form.
template <WireRecord R>
bool read_struct_object(Reader& r, R& out, const std::string& expected) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(std::string(msg::eof_value));
  if (c != '{') return r.invalid_type(expected);
  return read_enclosed(r, true, [&] { return Codec<R>::read_map(r, out); });
}

template <WireRecord R>
bool read_struct_object(Value&& v, R& out, const std::string& expected, Error& err) {
  if (!v.is<Value::Object>()) return held_invalid_type(v, expected, err);
  return Codec<R>::read(std::move(v), out, err);
}

}  // namespace qm::wire
