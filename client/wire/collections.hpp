/*
 * Adds two Codec specialisations, so that a record field of either kind is read from text, read
 * from a held Value and written like any other. The text readers check the opening character
 * themselves, then pass read_nested a step that reads the contents. Values and elements go back
 * through Codec, so a map of pairs needs no further code. A read that fails midway returns false
 * and leaves the target partly filled.
 */
#pragma once
// Maps keyed by UUID text and two-element tuples: the collections of the event stream beside
// the engine's lists.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "wire/codec.hpp"
#include "wire/nested.hpp"

namespace qm::wire {

struct UuidHash {
  std::size_t operator()(const Uuid& u) const noexcept {
    std::uint64_t a, b;
    std::memcpy(&a, u.bytes.data(), 8);
    std::memcpy(&b, u.bytes.data() + 8, 8);
    // One half is multiplied before the two are joined: with a plain XOR, a UUID whose halves are
    // equal would hash to 0, and swapping the halves would give the same hash.
    return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ULL));
  }
};

// A JSON object whose keys are UUIDs. A key met again, in any of its text forms, replaces
// the earlier entry. Written in the order of the hash table.
template <class V>
using UuidMap = std::unordered_map<Uuid, V, UuidHash>;

template <class V>
struct Codec<UuidMap<V>> {
  static constexpr std::string_view expected = "a map";

  static bool read_members(Reader& r, UuidMap<V>& out) {
    return r.for_each_member([&](std::string_view text) {
      auto key = Uuid::parse(text);
      if (!key) return r.fail_here(UuidTraits::message(key.error()));
      if (!r.object_colon()) return false;
      // A fresh value for each member, stored only once it has been read whole: a failing member
      // adds no entry, and a repeated key keeps nothing of its earlier value.
      V value{};
      if (!Codec<V>::read(r, value)) return false;
      out.insert_or_assign(*key, std::move(value));
      return true;
    });
  }
  static bool read(Reader& r, UuidMap<V>& out) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(std::string(msg::eof_value));
    if (c != '{') return r.invalid_type(expected);
    // Cleared only after the type check, so input of the wrong type leaves the old entries in
    // place.
    out.clear();
    return read_nested(r, true, [&] { return read_members(r, out); });
  }
  static bool read(Value&& v, UuidMap<V>& out, Error& err) {
    auto* obj = v.get_if<Value::Object>();
    if (!obj) return held_invalid_type(v, expected, err);
    out.clear();
    // Items are moved from as they are read, so the held value is spent even when a later member
    // fails.
    for (auto& [text, item] : *obj) {
      auto key = Uuid::parse(text);
      if (!key) return held_fail(err, UuidTraits::message(key.error()));
      V value{};
      if (!Codec<V>::read(std::move(item), value, err)) return false;
      out.insert_or_assign(*key, std::move(value));
    }
    return true;
  }
  static void write(std::string& o, const UuidMap<V>& m) {
    o += '{';
    bool first = true;
    for (const auto& [key, value] : m) {
      if (!first) o += ',';
      first = false;
      o += '"';
      key.append_to(o);
      o += "\":";
      Codec<V>::write(o, value);
    }
    o += '}';
  }
};

// A pair as the JSON array [first, second].
template <class A, class B>
struct Codec<std::pair<A, B>> {
  static constexpr std::string_view expected = "a tuple of size 2";

  static bool read_elements(Reader& r, std::pair<A, B>& out) {
    // Shared by both next_element calls, so that the second knows an element came before it.
    bool first = true;
    int e = r.next_element(first);
    if (e < 0) return false;
    if (e == 0) return r.fail_later(invalid_length(0, expected));
    if (!Codec<A>::read(r, out.first)) return false;
    e = r.next_element(first);
    if (e < 0) return false;
    if (e == 0) return r.fail_later(invalid_length(1, expected));
    return Codec<B>::read(r, out.second);
  }
  static bool read(Reader& r, std::pair<A, B>& out) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(std::string(msg::eof_value));
    if (c != '[') return r.invalid_type(expected);
    return read_nested(r, false, [&] { return read_elements(r, out); });
  }
  static bool read(Value&& v, std::pair<A, B>& out, Error& err) {
    auto* arr = v.get_if<Value::Array>();
    if (!arr) return held_invalid_type(v, expected, err);
    if (arr->empty()) return held_fail(err, invalid_length(0, expected));
    if (!Codec<A>::read(std::move((*arr)[0]), out.first, err)) return false;
    // Checked after the first element is read: for a pair of integers, ["x"] reports the wrong
    // type, while [5] reports length 1.
    if (arr->size() == 1) return held_fail(err, invalid_length(1, expected));
    if (!Codec<B>::read(std::move((*arr)[1]), out.second, err)) return false;
    // A surplus is refused last, when both members are already set: [1,2,3] fails with length 3.
    if (arr->size() > 2) return held_fail(err, invalid_length(arr->size(), "2 elements in sequence"));
    return true;
  }
  static void write(std::string& o, const std::pair<A, B>& p) {
    o += '[';
    Codec<A>::write(o, p.first);
    o += ',';
    Codec<B>::write(o, p.second);
    o += ']';
  }
};

}  // namespace qm::wire
