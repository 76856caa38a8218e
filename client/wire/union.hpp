#pragma once
// Unions tagged inside their own object: {"kind":"poll","title":...}. A union declares its
// type name, its tag key and the tag text of each alternative of its `value`, in variant
// order:
//
//   struct ChatTool {
//     std::variant<Poll, Ladder> value;
//     static constexpr std::string_view wire_name = "ChatTool";
//     static constexpr std::string_view wire_tag = "kind";
//     static constexpr std::array<std::string_view, 2> wire_variants{"poll", "ladder"};
//   };
//
// Reading takes two steps on every input. First the tag is found and every other member (or,
// in the array form, every element after the leading tag) is kept as a held value; then the
// chosen alternative is read from what was kept by its own held-value reader. From JSON text
// or bytes the tag must be a string; a held value may also name the alternative by its index.
// Each alternative is a record, whose fields follow the tag when written, or a Unit
// (variants.hpp), which has no fields: members beside its tag are ignored, elements after it
// refused.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "wire/codec.hpp"
#include "wire/nested.hpp"
#include "wire/variants.hpp"

namespace qm::wire {

template <class U>
concept WireTaggedUnion = requires(U u) {
  { U::wire_name } -> std::convertible_to<std::string_view>;
  { U::wire_tag } -> std::convertible_to<std::string_view>;
  U::wire_variants;
  u.value;
};

template <WireTaggedUnion U>
struct Codec<U> {
  using Variant = decltype(U::value);
  static constexpr std::size_t count = std::variant_size_v<Variant>;
  static_assert(U::wire_variants.size() == count, "one tag text per alternative");

  static const std::string& expected() {
    static const std::string s = "internally tagged enum " + std::string(U::wire_name);
    return s;
  }
  static constexpr std::string_view identifier = "variant identifier";

  static int find(std::string_view text) {
    for (std::size_t i = 0; i < count; ++i)
      if (U::wire_variants[i] == text) return static_cast<int>(i);
    return -1;
  }
  static std::string unknown(std::string_view text) { return unknown_variant(text, U::wire_variants); }

  // The tag's value in JSON text or bytes: a string naming an alternative.
  static int read_tag(Reader& r) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(std::string(msg::eof_value)), -1;
    if (c != '"') return r.invalid_type(identifier), -1;
    r.eat();
    std::string_view text;
    if (!r.read_string_view(text)) return -1;
    int i = find(text);
    if (i < 0) r.fail_here(unknown(text));
    return i;
  }

  // A held tag: a string, or an unsigned integer taken as the alternative's index.
  static int held_tag(const Value& v, Error& err) {
    if (auto* s = v.get_if<std::string>()) {
      int i = find(*s);
      if (i < 0) held_fail(err, unknown(*s));
      return i;
    }
    if (auto* u = v.get_if<std::uint64_t>()) {
      if (*u < count) return static_cast<int>(*u);
      held_fail(err, invalid_value(unexpected_unsigned(*u), "variant index 0 <= i < " + std::to_string(count)));
      return -1;
    }
    held_invalid_type(v, identifier, err);
    return -1;
  }

  template <std::size_t I>
  static bool read_alternative(Value&& rest, U& out, Error& err) {
    if constexpr (is_unit<std::variant_alternative_t<I, Variant>>::value) {
      if (auto* a = rest.get_if<Value::Array>(); a && !a->empty())
        return held_fail(err, invalid_length(a->size(), "0 elements in sequence"));
      out.value.template emplace<I>();
      return true;
    } else {
      std::variant_alternative_t<I, Variant> alt{};
      if (!Codec<decltype(alt)>::read(std::move(rest), alt, err)) return false;
      out.value.template emplace<I>(std::move(alt));
      return true;
    }
  }
  template <std::size_t... I>
  static constexpr auto readers(std::index_sequence<I...>) {
    return std::array<bool (*)(Value&&, U&, Error&), count>{&read_alternative<I>...};
  }
  static constexpr auto alternatives = readers(std::make_index_sequence<count>{});

  // First step over JSON text or bytes: the tag and the kept rest, inside an entered bracket.
  static bool split_map(Reader& r, int& tag, Value::Object& rest) {
    bool ok = r.for_each_member([&](std::string_view key) {
      if (key == U::wire_tag) {
        if (tag >= 0) return r.fail_later(duplicate_field(U::wire_tag));
        if (!r.object_colon()) return false;
        return (tag = read_tag(r)) >= 0;
      }
      if (!r.object_colon()) return false;
      rest.emplace_back(std::string(key), Value());
      return r.read_value(rest.back().second);
    });
    if (!ok) return false;
    return tag >= 0 || r.fail_later(missing_field(U::wire_tag));
  }
  static bool split_seq(Reader& r, int& tag, Value::Array& rest) {
    bool first = true;
    int e = r.next_element(first);
    if (e < 0) return false;
    if (e == 0) return r.fail_later(missing_field(U::wire_tag));
    if ((tag = read_tag(r)) < 0) return false;
    for (;;) {
      if ((e = r.next_element(first)) < 0) return false;
      if (e == 0) return true;
      rest.emplace_back();
      if (!r.read_value(rest.back())) return false;
    }
  }

  static bool read(Reader& r, U& out) {
    int tag = -1;
    Value rest;
    if (!read_map_or_seq(r, expected(), [&](bool is_map) {
          rest = is_map ? Value(Value::Object{}) : Value(Value::Array{});
          return is_map ? split_map(r, tag, rest.as<Value::Object>()) : split_seq(r, tag, rest.as<Value::Array>());
        }))
      return false;
    // The alternative's own failures carry no position: the caller places them.
    Error err;
    return alternatives[static_cast<std::size_t>(tag)](std::move(rest), out, err) || r.fail_with(std::move(err));
  }

  static bool read(Value&& v, U& out, Error& err) {
    int tag = -1;
    Value rest;
    if (auto* obj = v.get_if<Value::Object>()) {
      Value::Object kept;
      for (auto& [key, value] : *obj) {
        if (key != U::wire_tag) {
          kept.emplace_back(std::move(key), std::move(value));
          continue;
        }
        if (tag >= 0) return held_fail(err, duplicate_field(U::wire_tag));
        if ((tag = held_tag(value, err)) < 0) return false;
      }
      if (tag < 0) return held_fail(err, missing_field(U::wire_tag));
      rest = Value(std::move(kept));
    } else if (auto* arr = v.get_if<Value::Array>()) {
      if (arr->empty()) return held_fail(err, missing_field(U::wire_tag));
      if ((tag = held_tag(arr->front(), err)) < 0) return false;
      rest = Value(Value::Array(std::make_move_iterator(arr->begin() + 1), std::make_move_iterator(arr->end())));
    } else {
      return held_invalid_type(v, expected(), err);
    }
    return alternatives[static_cast<std::size_t>(tag)](std::move(rest), out, err);
  }

  // {"<tag>":"<name>", then the alternative's fields}.
  static void write(std::string& o, const U& v) {
    std::visit(
        [&](const auto& alt) {
          using Alt = std::remove_cvref_t<decltype(alt)>;
          std::size_t at = o.size();
          if constexpr (is_unit<Alt>::value)
            o += "{}";
          else
            Codec<Alt>::write(o, alt);
          std::string head = "\"" + std::string(U::wire_tag) + "\":";
          write_string(head, U::wire_variants[v.value.index()]);
          if (o[at + 1] != '}') head += ',';
          o.insert(at + 1, head);
        },
        v.value);
  }
};

}  // namespace qm::wire
