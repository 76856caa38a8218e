#pragma once
// The record codec engine. A record declares its fields once, in declared order:
//
//   struct User {
//     Uuid id; std::string username; std::optional<std::string> avatar_url; bool is_bot = false;
//     static constexpr std::string_view wire_name = "User";
//     static auto wire_fields() {
//       return std::tuple{field("id", &User::id), field("username", &User::username),
//                         field("avatar_url", &User::avatar_url), field("is_bot", &User::is_bot)};
//     }
//   };
//
// and an enumeration names its texts through `wire_enum` found by argument lookup:
//
//   enum class TaskStatus { Inbox, Next };
//   constexpr auto wire_enum(TaskStatus) { return EnumNames<2>{"TaskStatus", {"inbox", "next"}}; }
//
// Codec<T> then reads T from the JSON reader and from a held value and writes it; the same
// behaviour serves every record: object and array forms, unknown keys skipped, duplicate and
// missing keys refused, defaults, and the writer's omissions.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "wire/conceal.hpp"
#include "wire/error.hpp"
#include "wire/nested.hpp"
#include "wire/reader.hpp"
#include "wire/timestamp.hpp"
#include "wire/uuid.hpp"
#include "wire/value.hpp"
#include "wire/writer.hpp"

namespace qm::wire {

enum class Presence : std::uint8_t {
  Required,   // the key must be there
  Optional,   // an optional kind: a missing key or null is none; its array element must be there
  Defaulted,  // a missing key (or missing trailing array element) takes the field's default
};

enum class Omit : std::uint8_t {
  Never,    // the key is always written
  IfNone,   // the key is left out when the value is none (an optional, or a Patch not given)
  IfEmpty,  // the key is left out when the list or text is empty
};

template <class R, class T>
struct Field {
  using value_type = T;
  std::string_view key;
  T R::*member;
  Presence presence;
  Omit omit = Omit::Never;
  T fallback{};
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// A field read by its kind: required, or optional when the kind is optional.
template <class R, class T>
Field<R, T> field(std::string_view key, T R::*member, Omit omit = Omit::Never) {
  return {key, member, is_optional<T>::value ? Presence::Optional : Presence::Required, omit, T{}};
}

// A field that takes `fallback` when its key (or its trailing array element) is missing.
template <class R, class T, class D = T>
Field<R, T> defaulted(std::string_view key, T R::*member, D fallback = D{}, Omit omit = Omit::Never) {
  return {key, member, Presence::Defaulted, omit, T(std::move(fallback))};
}

template <std::size_t N>
struct EnumNames {
  std::string_view name;
  std::array<std::string_view, N> names;
};

template <class R>
concept WireRecord = requires {
  { R::wire_name } -> std::convertible_to<std::string_view>;
  R::wire_fields();
};

// A record that carries a secret (a token, a password) declares
// `static constexpr bool wire_conceal = true;`: its failures then name what was found by its
// kind alone, so that a misplaced secret never reaches an error text.
template <class R>
concept ConcealedRecord = requires { requires R::wire_conceal; };

template <class E>
concept WireEnum = std::is_enum_v<E> && requires(E e) { wire_enum(e); };

// Held-value failures carry no position.
inline bool held_fail(Error& err, std::string message) {
  err = Error{std::move(message)};
  return false;
}
inline bool held_invalid_type(const Value& v, std::string_view expected, Error& err) {
  return held_fail(err, invalid_type(v.describe(), expected));
}

template <class T, class Enable = void>
struct Codec;

// Keys are short: compared in place rather than through a library call.
inline bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// ---- plain kinds -------------------------------------------------------------------------

template <>
struct Codec<std::string> {
  static constexpr std::string_view expected = "a string";
  static bool read(Reader& r, std::string& out) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(std::string(msg::eof_value));
    if (c != '"') return r.invalid_type(expected);
    r.eat();
    return r.read_string(out);
  }
  static bool read(Value&& v, std::string& out, Error& err) {
    if (auto* s = v.get_if<std::string>()) {
      out = std::move(*s);
      return true;
    }
    return held_invalid_type(v, expected, err);
  }
  static void write(std::string& o, const std::string& v) { write_string(o, v); }
};

template <>
struct Codec<bool> {
  static constexpr std::string_view expected = "a boolean";
  static bool read(Reader& r, bool& out) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(std::string(msg::eof_value));
    if (c == 't' || c == 'f') {
      r.eat();
      out = c == 't';
      return out ? r.read_ident("rue") : r.read_ident("alse");
    }
    return r.invalid_type(expected);
  }
  static bool read(Value&& v, bool& out, Error& err) {
    if (auto* b = v.get_if<bool>()) {
      out = *b;
      return true;
    }
    return held_invalid_type(v, expected, err);
  }
  static void write(std::string& o, bool v) { write_bool(o, v); }
};

template <class T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<T, std::uint8_t>)
    return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>)
    return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>)
    return "u64";
  else if constexpr (std::is_same_v<T, std::int8_t>)
    return "i8";
  else if constexpr (std::is_same_v<T, std::int16_t>)
    return "i16";
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return "i32";
  else
    return "i64";
}

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr std::string_view expected = integer_name<T>();
  // Checks a number against T's range: the message, or empty when it fits.
  static std::string check(const Number& n, T& out) {
    switch (n.kind) {
      case Number::Kind::Unsigned:
        if (n.u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
          return invalid_value(unexpected_unsigned(n.u), expected);
        out = static_cast<T>(n.u);
        return {};
      case Number::Kind::Negative:
        if constexpr (std::is_unsigned_v<T>) {
          return invalid_value(unexpected_signed(n.i), expected);
        } else {
          if (n.i < static_cast<std::int64_t>(std::numeric_limits<T>::min()))
            return invalid_value(unexpected_signed(n.i), expected);
          out = static_cast<T>(n.i);
          return {};
        }
      case Number::Kind::Float:
        return invalid_type(unexpected_float(n.f), expected);
    }
    return {};
  }
  static bool read(Reader& r, T& out) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(std::string(msg::eof_value));
    if (c != '-' && (c < '0' || c > '9')) return r.invalid_type(expected);
    Number n;
    if (!r.read_number(n)) return false;
    // The common case, a count or an index in range, without building a message.
    if (n.kind == Number::Kind::Unsigned && n.u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      out = static_cast<T>(n.u);
      return true;
    }
    std::string e = check(n, out);
    return e.empty() || r.fail_here(std::move(e));
  }
  static bool read(Value&& v, T& out, Error& err) {
    Number n;
    if (auto* u = v.get_if<std::uint64_t>())
      n = Number{Number::Kind::Unsigned, *u, 0, 0};
    else if (auto* i = v.get_if<std::int64_t>())
      n = Number{Number::Kind::Negative, 0, *i, 0};
    else if (auto* f = v.get_if<double>())
      n = Number{Number::Kind::Float, 0, 0, *f};
    else
      return held_invalid_type(v, expected, err);
    std::string e = check(n, out);
    return e.empty() || held_fail(err, std::move(e));
  }
  static void write(std::string& o, T v) {
    if constexpr (std::is_unsigned_v<T>)
      write_u64(o, v);
    else
      write_i64(o, v);
  }
};

template <>
struct Codec<double> {
  static constexpr std::string_view expected = "f64";
  static bool read(Reader& r, double& out) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(std::string(msg::eof_value));
    if (c != '-' && (c < '0' || c > '9')) return r.invalid_type(expected);
    Number n;
    if (!r.read_number(n)) return false;
    out = n.kind == Number::Kind::Unsigned   ? static_cast<double>(n.u)
          : n.kind == Number::Kind::Negative ? static_cast<double>(n.i)
                                             : n.f;
    return true;
  }
  static bool read(Value&& v, double& out, Error& err) {
    if (auto* u = v.get_if<std::uint64_t>())
      out = static_cast<double>(*u);
    else if (auto* i = v.get_if<std::int64_t>())
      out = static_cast<double>(*i);
    else if (auto* f = v.get_if<double>())
      out = *f;
    else
      return held_invalid_type(v, expected, err);
    return true;
  }
  static void write(std::string& o, double v) { write_f64(o, v); }
};

// Kinds carried as a JSON string holding a text form: UUIDs, timestamps, dates.
template <class T, class Traits>
struct TextFormCodec {
  static bool read(Reader& r, T& out) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(std::string(msg::eof_value));
    if (c != '"') return r.invalid_type(Traits::expected);
    r.eat();
    std::string_view s;
    if (!r.read_string_view(s)) return false;
    auto parsed = T::parse(s);
    if (!parsed) return r.fail_here(Traits::message(parsed.error()));
    out = *parsed;
    return true;
  }
  static bool read(Value&& v, T& out, Error& err) {
    auto* s = v.get_if<std::string>();
    if (!s) return held_invalid_type(v, Traits::expected, err);
    auto parsed = T::parse(*s);
    if (!parsed) return held_fail(err, Traits::message(parsed.error()));
    out = *parsed;
    return true;
  }
  static void write(std::string& o, const T& v) {
    o += '"';
    v.append_to(o);
    o += '"';
  }
};

struct UuidTraits {
  static constexpr std::string_view expected = "a formatted UUID string";
  static std::string message(const std::string& detail) { return "UUID parsing failed: " + detail; }
};
struct TimestampTraits {
  static constexpr std::string_view expected = "an RFC 3339 formatted date and time string";
  static std::string message(const std::string& detail) { return detail; }
};
struct DateTraits {
  static constexpr std::string_view expected = "a formatted date string";
  static std::string message(const std::string& detail) { return detail; }
};

template <>
struct Codec<Uuid> : TextFormCodec<Uuid, UuidTraits> {
  static constexpr std::string_view expected = UuidTraits::expected;
  using TextFormCodec<Uuid, UuidTraits>::read;
  // The hyphenated form holds no escape, so it is decoded in place when its closing quote
  // follows at once; every other text takes the general way.
  static bool read(Reader& r, Uuid& out) {
    if (r.peek_ws() == '"') {
      std::string_view ahead = r.rest();
      if (ahead.size() > 37 && ahead[37] == '"' && Uuid::parse_hyphenated(ahead.substr(1, 36), out)) {
        r.advance(38);
        return true;
      }
    }
    return TextFormCodec<Uuid, UuidTraits>::read(r, out);
  }
};
template <>
struct Codec<Timestamp> : TextFormCodec<Timestamp, TimestampTraits> {
  static constexpr std::string_view expected = TimestampTraits::expected;
};
template <>
struct Codec<Date> : TextFormCodec<Date, DateTraits> {
  static constexpr std::string_view expected = DateTraits::expected;
};

// A held value as a field: any JSON, kept as it came.
template <>
struct Codec<Value> {
  static bool read(Reader& r, Value& out) { return r.read_value(out); }
  static bool read(Value&& v, Value& out, Error&) {
    out = std::move(v);
    return true;
  }
  static void write(std::string& o, const Value& v) { write_value(o, v); }
};

// ---- containers --------------------------------------------------------------------------

template <class T>
struct Codec<std::optional<T>> {
  static bool read(Reader& r, std::optional<T>& out) {
    if (r.peek_ws() == 'n') {
      r.eat();
      out.reset();
      return r.read_ident("ull");
    }
    out.emplace();
    return Codec<T>::read(r, *out);
  }
  static bool read(Value&& v, std::optional<T>& out, Error& err) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    out.emplace();
    return Codec<T>::read(std::move(v), *out, err);
  }
  static void write(std::string& o, const std::optional<T>& v) {
    if (v)
      Codec<T>::write(o, *v);
    else
      write_null(o);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static constexpr std::string_view expected = "a sequence";
  // Room taken for the first element of a sequence read from text, whose length is not known
  // before its end: most short lists of the records (roles, devices, members of a group) then
  // fill without growing one element at a time. Large elements start with room for one.
  static constexpr std::size_t kFirstRoom = sizeof(T) <= 64 ? 4 : 1;
  // A long sequence (a workspace's members, its read states) grows to the length its first
  // elements suggest: the input left, at the bytes an element has taken so far. Growing by
  // doubling alone would move every element of a list of large records once more on its way.
  // The room grows at most eightfold at a time and takes at most twice the input left in
  // memory; most of a guess that proves far too long is given back at the end.
  static constexpr std::size_t kGuessAfter = 64;
  static constexpr std::size_t kMostGrowth = 8;
  static std::size_t room_for_rest(const Reader& r, std::size_t start, std::size_t count) {
    std::size_t taken = r.offset() - start;
    std::size_t left = r.input().size() - r.offset();
    std::size_t each = std::max<std::size_t>(1, taken / count);
    std::size_t guess = count + left / each;
    return std::min({guess, kMostGrowth * count, count + 2 * left / sizeof(T)});
  }
  static bool read(Reader& r, std::vector<T>& out) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(std::string(msg::eof_value));
    if (c != '[') return r.invalid_type(expected);
    if (!r.enter()) return false;
    out.clear();
    const std::size_t start = r.offset();
    bool first = true;
    for (;;) {
      int e = r.next_element(first);
      if (e < 0) return false;
      if (e == 0) break;
      if (out.size() == out.capacity()) {
        std::size_t n = out.size();
        out.reserve(n == 0 ? kFirstRoom : n < kGuessAfter ? 2 * n : std::max(2 * n, room_for_rest(r, start, n)));
      }
      out.emplace_back();
      if (!Codec<T>::read(r, out.back())) return false;
    }
    if (out.size() >= kGuessAfter && out.size() < out.capacity() / 4) out.shrink_to_fit();
    r.leave();
    return r.end_seq();
  }
  static bool read(Value&& v, std::vector<T>& out, Error& err) {
    auto* a = v.get_if<Value::Array>();
    if (!a) return held_invalid_type(v, expected, err);
    out.clear();
    out.reserve(a->size());
    for (auto& item : *a) {
      out.emplace_back();
      if (!Codec<T>::read(std::move(item), out.back(), err)) return false;
    }
    return true;
  }
  static void write(std::string& o, const std::vector<T>& v) {
    o += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) o += ',';
      Codec<T>::write(o, v[i]);
    }
    o += ']';
  }
};

// ---- enumerations ------------------------------------------------------------------------

template <WireEnum E>
struct Codec<E> {
  static constexpr auto desc = wire_enum(E{});
  static constexpr std::size_t count = desc.names.size();

  static int find(std::string_view text) {
    for (std::size_t i = 0; i < count; ++i)
      if (desc.names[i] == text) return static_cast<int>(i);
    return -1;
  }
  static std::string unknown(std::string_view text) { return unknown_variant(text, desc.names); }

  // From JSON: the name as a string, or an object whose one key is the name and whose value
  // is null.
  static bool read(Reader& r, E& out) {
    int c = r.peek_ws();
    if (c < 0) return r.fail_peek(std::string(msg::eof_value));
    std::string_view text;
    if (c == '"') {
      r.eat();
      if (!r.read_string_view(text)) return false;
      int i = find(text);
      if (i < 0) return r.fail_here(unknown(text));
      out = static_cast<E>(i);
      return true;
    }
    if (c != '{') return r.fail_peek(std::string(msg::expected_value));
    if (!r.enter()) return false;
    int k = r.peek_ws();
    if (k == '}') return r.fail_peek(std::string(msg::expected_value));
    if (k < 0) return r.fail_peek(std::string(msg::eof_value));
    if (k != '"') return r.fail_peek(std::string(msg::key_must_be_string));
    r.eat();
    if (!r.read_string_view(text)) return false;
    int i = find(text);
    if (i < 0) return r.fail_here(unknown(text));
    if (!r.object_colon()) return false;
    int u = r.peek_ws();
    if (u < 0) return r.fail_peek(std::string(msg::eof_value));
    if (u != 'n') return r.invalid_type("unit");
    r.eat();
    if (!r.read_ident("ull")) return false;
    r.leave();
    int close = r.peek_ws();
    if (close == '}') {
      r.eat();
      out = static_cast<E>(i);
      return true;
    }
    return r.fail_here(std::string(close < 0 ? msg::eof_object : msg::expected_value));
  }

  // From a held value: the name as a string, or a one-member object whose value is null or
  // an empty object.
  static bool read(Value&& v, E& out, Error& err) {
    const std::string* name = v.get_if<std::string>();
    Value* inner = nullptr;
    if (!name) {
      auto* obj = v.get_if<Value::Object>();
      if (!obj) return held_invalid_type(v, "string or map", err);
      if (obj->size() != 1) return held_fail(err, invalid_value(unexpected_map(), "map with a single key"));
      name = &(*obj)[0].first;
      inner = &(*obj)[0].second;
    }
    int i = find(*name);
    if (i < 0) return held_fail(err, unknown(*name));
    if (inner && !inner->is_null()) {
      auto* o = inner->get_if<Value::Object>();
      if (!o || !o->empty()) return held_invalid_type(*inner, "unit", err);
    }
    out = static_cast<E>(i);
    return true;
  }

  static void write(std::string& o, E v) {
    o += '"';
    o += desc.names[static_cast<std::size_t>(v)];
    o += '"';
  }
};

// The wire name of an enumeration value.
template <WireEnum E>
constexpr std::string_view enum_name(E v) {
  return Codec<E>::desc.names[static_cast<std::size_t>(v)];
}

// ---- records -----------------------------------------------------------------------------

template <WireRecord R>
struct Codec<R> {
  using Fields = decltype(R::wire_fields());
  static constexpr std::size_t N = std::tuple_size_v<Fields>;
  static_assert(N > 0 && N <= 64, "a record has 1 to 64 fields");

  static const Fields& fields() {
    static const Fields f = R::wire_fields();
    return f;
  }
  static const std::string& expected() {
    static const std::string s = "struct " + std::string(R::wire_name);
    return s;
  }
  static const std::string& with_elements() {
    static const std::string s = expected() + " with " + std::to_string(N) + (N == 1 ? " element" : " elements");
    return s;
  }
  static const std::array<std::string_view, N>& keys() {
    static const auto k =
        std::apply([](const auto&... f) { return std::array<std::string_view, N>{f.key...}; }, fields());
    return k;
  }
  // The keys as they stand in the input, for matching in place.
  static const std::array<KeyPattern, N>& key_patterns() {
    static const auto p = [] {
      std::array<KeyPattern, N> out;
      for (std::size_t i = 0; i < N; ++i) out[i] = KeyPattern::of(keys()[i]);
      return out;
    }();
    return p;
  }
  static int find(std::string_view key) {
    const auto& k = keys();
    for (std::size_t i = 0; i < N; ++i)
      if (same_key(k[i], key)) return static_cast<int>(i);
    return -1;
  }
  // Members mostly come in declared order: the field after the last one is tried first.
  static int find(std::string_view key, std::size_t hint) {
    const auto& k = keys();
    if (hint < N && same_key(k[hint], key)) return static_cast<int>(hint);
    return find(key);
  }

  // Per-field operations, indexed by declared position.
  template <std::size_t I>
  static bool read_text_at(Reader& r, R& out) {
    const auto& f = std::get<I>(fields());
    return Codec<typename std::tuple_element_t<I, Fields>::value_type>::read(r, out.*(f.member));
  }
  template <std::size_t I>
  static bool read_held_at(Value&& v, R& out, Error& err) {
    const auto& f = std::get<I>(fields());
    return Codec<typename std::tuple_element_t<I, Fields>::value_type>::read(std::move(v), out.*(f.member), err);
  }
  // A field that was not met takes its default, or none in the object form; false when it
  // had to be there.
  template <std::size_t I>
  static bool settle_at(R& out, bool in_array) {
    const auto& f = std::get<I>(fields());
    switch (f.presence) {
      case Presence::Required:
        return false;
      case Presence::Optional:
        if (in_array) return false;
        out.*(f.member) = typename std::tuple_element_t<I, Fields>::value_type{};
        return true;
      case Presence::Defaulted:
        out.*(f.member) = f.fallback;
        return true;
    }
    return false;
  }
  template <std::size_t... I>
  static constexpr auto table(std::index_sequence<I...>) {
    struct Ops {
      bool (*text)(Reader&, R&);
      bool (*held)(Value&&, R&, Error&);
      bool (*settle)(R&, bool);
    };
    return std::array<Ops, N>{Ops{&read_text_at<I>, &read_held_at<I>, &settle_at<I>}...};
  }
  static constexpr auto ops = table(std::make_index_sequence<N>{});

  // Missing fields, in declared order: the first required one is the error.
  static int settle_missing(R& out, std::uint64_t seen) {
    for (std::size_t i = 0; i < N; ++i)
      if (!(seen >> i & 1) && !ops[i].settle(out, false)) return static_cast<int>(i);
    return -1;
  }

  // A record's members mostly come in their declared order: the key expected next is matched in
  // place before any key is read, which is why this loop is not Reader::for_each_member.
  static bool read_map(Reader& r, R& out) {
    std::uint64_t seen = 0;
    bool first = true;
    std::size_t hint = 0;
    for (;;) {
      int k = r.next_key(first);
      if (k < 0) return false;
      if (k == 0) break;
      std::string_view key;
      int i;
      if (hint < N && r.take_key(key_patterns()[hint])) {
        i = static_cast<int>(hint);
        key = keys()[hint];
      } else {
        if (!r.read_string_view(key)) return false;
        i = find(key, hint);
      }
      hint = static_cast<std::size_t>(i + 1);
      if (i >= 0 && (seen >> i & 1)) return r.fail_later(duplicate_field(key));
      if (!r.object_colon()) return false;
      if (i < 0) {
        if (!r.skip_value()) return false;
        continue;
      }
      seen |= std::uint64_t{1} << i;
      if (!ops[static_cast<std::size_t>(i)].text(r, out)) return false;
    }
    int missing = settle_missing(out, seen);
    return missing < 0 || r.fail_later(missing_field(keys()[static_cast<std::size_t>(missing)]));
  }

  static bool read_seq(Reader& r, R& out) {
    bool first = true;
    for (std::size_t i = 0; i < N; ++i) {
      int e = r.next_element(first);
      if (e < 0) return false;
      if (e == 0) {
        if (!ops[i].settle(out, true)) return r.fail_later(invalid_length(i, with_elements()));
        continue;
      }
      if (!ops[i].text(r, out)) return false;
    }
    return true;
  }

  static bool read(Reader& r, R& out) {
    bool ok = read_record(r, out);
    if constexpr (ConcealedRecord<R>) {
      if (!ok) {
        Error e = r.take_error();
        conceal_found_text(e.message);
        r.fail_with(std::move(e));
      }
    }
    return ok;
  }

  static bool read(Value&& v, R& out, Error& err) {
    bool ok = read_held(std::move(v), out, err);
    if constexpr (ConcealedRecord<R>) {
      if (!ok) conceal_found_text(err.message);
    }
    return ok;
  }

  static bool read_record(Reader& r, R& out) {
    return read_map_or_seq(r, expected(), [&](bool is_map) { return is_map ? read_map(r, out) : read_seq(r, out); });
  }

  static bool read_held(Value&& v, R& out, Error& err) {
    if (auto* obj = v.get_if<Value::Object>()) {
      std::uint64_t seen = 0;
      for (auto& [key, value] : *obj) {
        int i = find(key);
        if (i < 0) continue;
        if (seen >> i & 1) return held_fail(err, duplicate_field(key));
        seen |= std::uint64_t{1} << i;
        if (!ops[static_cast<std::size_t>(i)].held(std::move(value), out, err)) return false;
      }
      int missing = settle_missing(out, seen);
      return missing < 0 || held_fail(err, missing_field(keys()[static_cast<std::size_t>(missing)]));
    }
    if (auto* arr = v.get_if<Value::Array>()) {
      std::size_t taken = 0;
      for (std::size_t i = 0; i < N; ++i) {
        if (taken == arr->size()) {
          if (!ops[i].settle(out, true)) return held_fail(err, invalid_length(i, with_elements()));
          continue;
        }
        if (!ops[i].held(std::move((*arr)[taken++]), out, err)) return false;
      }
      if (taken < arr->size()) {
        std::string in_seq = std::to_string(taken) + (taken == 1 ? " element in sequence" : " elements in sequence");
        return held_fail(err, invalid_length(arr->size(), in_seq));
      }
      return true;
    }
    return held_invalid_type(v, expected(), err);
  }

  static void write(std::string& o, const R& v) {
    o += '{';
    bool first = true;
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                const auto& value = v.*(f.member);
                if (omitted(f, value)) return;
                if (!first) o += ',';
                first = false;
                o += '"';
                o += f.key;
                o += "\":";
                Codec<std::remove_cvref_t<decltype(value)>>::write(o, value);
              }(),
              ...);
        },
        fields());
    o += '}';
  }

  template <class F, class T>
  static bool omitted(const F& f, const T& value) {
    if (f.omit == Omit::IfNone) {
      if constexpr (requires { value.has_value(); }) return !value.has_value();
    } else if (f.omit == Omit::IfEmpty) {
      if constexpr (requires { value.empty(); }) return value.empty();
    }
    return false;
  }
};

}  // namespace qm::wire
