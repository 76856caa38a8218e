#pragma once
// Unions tagged inside the object: the tag member ("type", "kind") stands among the fields of
// its variant, anywhere in the object, or first in the array form. Every member but the tag
// is held while the object is read and the variant is read from what was held, so a tag that
// comes last costs nothing special.

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "wire/variants.hpp"

namespace qm::wire {

template <class U>
concept InternallyTagged = WireUnion<U> && !requires { U::wire_content; };

// A struct variant from the held rest of its union: by key from an object, by position from
// an array, whose lengths are judged against the variant.
template <WireUnion U, WireRecord R>
bool read_struct_variant(Value&& v, R& out, Error& err) {
  auto* arr = v.get_if<Value::Array>();
  if (!arr) return Codec<R>::read(std::move(v), out, err);
  using C = Codec<R>;
  auto elements = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " element" : " elements"); };
  for (std::size_t i = 0; i < C::N; ++i) {
    if (i >= arr->size()) {
      if (C::ops[i].settle(out, true)) continue;
      return held_fail(err, invalid_length(i, variant_expected<U, R>("struct variant ") + " with " + elements(C::N)));
    }
    if (!C::ops[i].held(std::move((*arr)[i]), out, err)) return false;
  }
  if (arr->size() > C::N) return held_fail(err, invalid_length(arr->size(), elements(C::N) + " in sequence"));
  return true;
}

template <InternallyTagged U>
struct Codec<U> {
  using Table = typename U::wire_cases;
  static constexpr std::size_t N = Table::size;

  static const std::string& expected() {
    static const std::string s = "internally tagged enum " + std::string(U::wire_name);
    return s;
  }

  // The variant at index I from the held rest: the members other than the tag, or the
  // elements after it.
  template <std::size_t I>
  static bool read_rest_at(Value&& rest, U& out, Error& err) {
    using Alt = Alternative<U, I>;
    auto& alt = out.value.template emplace<I>();
    if constexpr (is_unit<Alt>::value) {
      // Members beside the tag are ignored; elements after it are not allowed.
      if (auto* a = rest.get_if<Value::Array>(); a && !a->empty())
        return held_fail(err, invalid_length(a->size(), "0 elements in sequence"));
      return true;
    } else {
      static_assert(WireRecord<Alt>, "variants of an internally tagged union are units or records");
      return read_struct_variant<U>(std::move(rest), alt, err);
    }
  }
  static constexpr auto rest_ops = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<bool (*)(Value&&, U&, Error&), N>{&read_rest_at<I>...};
  }(std::make_index_sequence<N>{});

  // From JSON text the tag is a string, nothing else.
  static bool read_tag(Reader& r, int& index) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(std::string(msg::eof_value));
    if (c != '"') return r.invalid_type("variant identifier");
    r.eat();
    std::string_view text;
    if (!r.read_string_view(text)) return false;
    index = find_tag<U>(text);
    return index >= 0 || r.fail_here(Codec<TagOf<U>>::unknown(text));
  }

  static bool capture_map(Reader& r, int& index, Value& rest) {
    Value::Object members;
    bool first = true;
    for (;;) {
      int k = r.next_key(first);
      if (k < 0) return false;
      if (k == 0) break;
      std::string_view key;
      if (!r.read_string_view(key)) return false;
      if (key == U::wire_tag) {
        if (index >= 0) return r.fail_later(duplicate_field(U::wire_tag));
        if (!r.object_colon() || !read_tag(r, index)) return false;
        continue;
      }
      members.emplace_back(std::string(key), Value());
      if (!r.object_colon() || !r.read_value(members.back().second)) return false;
    }
    if (index < 0) return r.fail_later(missing_field(U::wire_tag));
    rest = Value(std::move(members));
    return true;
  }

  static bool capture_seq(Reader& r, int& index, Value& rest) {
    bool first = true;
    int e = r.next_element(first);
    if (e < 0) return false;
    if (e == 0) return r.fail_later(missing_field(U::wire_tag));
    if (!read_tag(r, index)) return false;
    Value::Array items;
    for (;;) {
      e = r.next_element(first);
      if (e < 0) return false;
      if (e == 0) break;
      items.emplace_back();
      if (!r.read_value(items.back())) return false;
    }
    rest = Value(std::move(items));
    return true;
  }

  static bool read(Reader& r, U& out) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(std::string(msg::eof_value));
    bool is_map = c == '{';
    if (!is_map && c != '[') return r.invalid_type(expected());
    int index = -1;
    Value rest;
    if (!read_enclosed(r, is_map, [&] { return is_map ? capture_map(r, index, rest) : capture_seq(r, index, rest); }))
      return false;
    Error err;
    if (rest_ops[static_cast<std::size_t>(index)](std::move(rest), out, err)) return true;
    // A fault in the variant's fields is placed at the end of the union's value.
    r.fail_with(std::move(err));
    r.fix_position();
    return false;
  }

  // From a held value the tag may also be the variant's index.
  static bool identify(const Value& v, int& index, Error& err) {
    if (auto* s = v.get_if<std::string>()) {
      index = find_tag<U>(*s);
      return index >= 0 || held_fail(err, Codec<TagOf<U>>::unknown(*s));
    }
    if (auto* u = v.get_if<std::uint64_t>()) {
      if (*u >= N) return held_fail(err, invalid_value(unexpected_unsigned(*u), "variant index 0 <= i < " + std::to_string(N)));
      index = static_cast<int>(*u);
      return true;
    }
    return held_invalid_type(v, "variant identifier", err);
  }

  static bool read(Value&& v, U& out, Error& err) {
    int index = -1;
    Value rest;
    if (auto* obj = v.get_if<Value::Object>()) {
      Value::Object members;
      for (auto& [key, value] : *obj) {
        if (key == U::wire_tag) {
          if (index >= 0) return held_fail(err, duplicate_field(U::wire_tag));
          if (!identify(value, index, err)) return false;
          continue;
        }
        members.emplace_back(std::move(key), std::move(value));
      }
      if (index < 0) return held_fail(err, missing_field(U::wire_tag));
      rest = Value(std::move(members));
    } else if (auto* arr = v.get_if<Value::Array>()) {
      if (arr->empty()) return held_fail(err, missing_field(U::wire_tag));
      if (!identify(arr->front(), index, err)) return false;
      rest = Value(Value::Array(std::make_move_iterator(arr->begin() + 1), std::make_move_iterator(arr->end())));
    } else {
      return held_invalid_type(v, expected(), err);
    }
    return rest_ops[static_cast<std::size_t>(index)](std::move(rest), out, err);
  }

  // {"<tag>":"<name>", then the variant's members}.
  static void write(std::string& o, const U& u) {
    write_tag_member<U>(o, u.value.index());
    std::visit(
        [&](const auto& alt) {
          using Alt = std::remove_cvref_t<decltype(alt)>;
          if constexpr (!is_unit<Alt>::value) {
            std::size_t at = o.size();
            Codec<Alt>::write(o, alt);
            // The record's members join the tag's object: its braces go.
            o.pop_back();
            if (o.size() == at + 1) o.pop_back();
            else o[at] = ',';
          }
        },
        u.value);
    o += '}';
  }
};

}  // namespace qm::wire
