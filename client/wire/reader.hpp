#pragma once
// Single-pass pull reader over JSON text or bytes. It knows the JSON grammar, the nesting
// budget and where each fault lies; the record engine (codec.hpp) drives it.
//
// Positions follow one rule: a fault found in the byte the reader is looking at is reported
// at that byte ("peek" errors), a fault found after a value was taken is reported at the last
// byte taken.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "wire/error.hpp"

#include "wire/text.hpp"  // valid_utf8, kept available to the reader's users

namespace qm::wire {

class Value;

// A number as the reader found it.
struct Number {
  enum class Kind : std::uint8_t { Unsigned, Negative, Float } kind = Kind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  std::string describe() const;  // the "unexpected" text of messages
};

// A key as its bytes stand in the input, closing quote included, for matching in place. Only
// keys that no escape or check can change qualify: printable ASCII without a quotation mark
// or backslash, shorter than the pattern.
struct KeyPattern {
  static constexpr std::size_t kWidth = 32;
  alignas(16) std::uint8_t bytes[kWidth] = {};
  std::uint32_t mask = 0;  // one bit for each byte that must match
  std::uint8_t size = 0;   // bytes taken on a match
  bool usable = false;

  static KeyPattern of(std::string_view key);
};

class Reader {
 public:
  static constexpr int kDepthBudget = 128;

  explicit Reader(std::string_view text);
  explicit Reader(std::span<const std::uint8_t> bytes);

  // Skips space, tab, line feed and carriage return; returns the next byte or -1 at the end.
  int peek_ws() {
    if (pos_<end_&& * pos_> ' ') return *pos_;
    return skip_ws();
  }
  int peek() const { return pos_ < end_ ? *pos_ : -1; }
  void eat() { ++pos_; }
  // The input from the current byte on, and a step over n bytes of it.
  std::string_view rest() const { return {reinterpret_cast<const char*>(pos_), static_cast<std::size_t>(end_ - pos_)}; }
  void advance(std::size_t n) { pos_ += n; }
  std::size_t offset() const { return static_cast<std::size_t>(pos_ - begin_); }
  std::string_view input() const {
    return {reinterpret_cast<const char*>(begin_), static_cast<std::size_t>(end_ - begin_)};
  }

  // After the opening quote has been eaten: reads the rest of the string, escapes decoded and
  // UTF-8 checked, into out (replacing its content).
  bool read_string(std::string& out);
  // After the opening quote: reads the string into the scratch buffer or as a view of the
  // input; the view stays valid until the next string read.
  bool read_string_view(std::string_view& out);
  // After the opening quote of a key: when the key's text is exactly `key` takes it with its
  // closing quote and returns true; otherwise takes nothing.
  bool take_key(const KeyPattern& key);
  // At the first byte of a number ('-' or a digit).
  bool read_number(Number& out);
  // After the first letter of a literal has been eaten: the remaining letters.
  // The letters are three or four: compared in place rather than through a library call.
  bool read_ident(std::string_view rest) {
    if (static_cast<std::size_t>(end_ - pos_) >= rest.size()) {
      bool same = true;
      for (std::size_t i = 0; i < rest.size(); ++i) same &= pos_[i] == static_cast<std::uint8_t>(rest[i]);
      if (same) {
        pos_ += rest.size();
        return true;
      }
    }
    return read_ident_slowly(rest);
  }
  // Skips one well-formed value of any kind and depth, without using the depth budget.
  bool skip_value();
  // Reads one value of any kind into a held value (uses the depth budget).
  bool read_value(Value& out);

  // Members and elements of an entered object or array. next_key and next_element return 1
  // when one follows (for a key: its opening quote eaten), 0 at the closing bracket (not
  // eaten), and -1 on a fault; `first` is true until the first one was taken.
  // The common cases without white space are taken inline: a comma and the next key's quote
  // side by side, the first key's quote, the closing bracket.
  int next_key(bool& first) {
    if (end_ - pos_ >= 2) {
      if (!first && pos_[0] == ',' && pos_[1] == '"') {
        pos_ += 2;
        return 1;
      }
      if (first && pos_[0] == '"') {
        first = false;
        ++pos_;
        return 1;
      }
      if (pos_[0] == '}') return 0;
    }
    return next_key_slowly(first);
  }
  int next_element(bool& first) {
    if (end_ - pos_ >= 2) {
      if (!first && pos_[0] == ',' && pos_[1] > ' ' && pos_[1] != ']') {
        ++pos_;
        return 1;
      }
      if (first && pos_[0] > ' ' && pos_[0] != ']' && pos_[0] != ',') {
        first = false;
        return 1;
      }
      if (pos_[0] == ']') return 0;
    }
    return next_element_slowly(first);
  }
  // Every member of an entered object, up to its closing bracket (not eaten): calls
  // `member(key)` with the member's key read, before its colon; `member` reads the colon and
  // the value, and answers false on a fault. The key is a view that the next string read
  // replaces. False on a fault, true at the end.
  template <class Member>
  bool for_each_member(Member&& member) {
    bool first = true;
    for (;;) {
      int k = next_key(first);
      if (k <= 0) return k == 0;
      std::string_view key;
      if (!read_string_view(key) || !member(key)) return false;
    }
  }
  bool object_colon() {
    if (pos_ < end_ && *pos_ == ':') {
      ++pos_;
      return true;
    }
    return colon_after_ws();
  }

  // Enter/leave an object or array: at the bracket, which enter() eats.
  bool enter();
  void leave() { ++depth_; }
  // Closing a sequence or map that was entered, after its last element or member.
  bool end_seq();
  bool end_map();
  // Only whitespace may follow a whole document.
  bool end();

  // The value at the current byte is of the wrong kind: takes it (a literal, number or
  // string; brackets are left in place) and fails with "invalid type: <found>, expected <x>".
  bool invalid_type(std::string_view expected);

  // Failures. Each returns false so that callers can `return r.fail_...`.
  bool fail_peek(std::string message);  // at the byte being looked at
  bool fail_here(std::string message);  // at the last byte taken
  // An error found by a caller without a position yet; fix_position() places it.
  bool fail_later(std::string message);
  void fix_position();
  // Adopts an error from a held-value read, to be placed by fix_position().
  bool fail_with(Error e);
  bool pending() const { return pending_position_; }
  // What closing an object or array does to the position when the read inside it failed:
  // whitespace is taken, and the closing bracket (or a comma before an array's next
  // element) is eaten; the error that stands is the earlier one.
  void settle_map();
  void settle_seq();

  const Error& error() const { return error_; }
  Error take_error() { return std::move(error_); }

 private:
  Error at(std::size_t index, std::string message) const;
  int skip_ws();
  bool colon_after_ws();
  bool read_ident_slowly(std::string_view rest);
  int next_key_slowly(bool& first);
  int next_element_slowly(bool& first);
  bool scan_string(std::string_view& out, bool keep);
  bool parse_escape(bool keep);
  bool hex4(std::uint16_t& out);
  bool read_any(Value& out);

  const std::uint8_t* begin_;
  const std::uint8_t* pos_;
  const std::uint8_t* end_;
  int depth_ = kDepthBudget;
  bool pending_position_ = false;
  Error error_;
  std::string scratch_;
  std::string stack_;  // brackets of the value being skipped
};

// Syntax messages.
namespace msg {
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma = "expected `,` or `}`";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_unicode = "invalid unicode code point";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view key_must_be_string = "key must be a string";
inline constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view end_of_hex_escape = "unexpected end of hex escape";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";
}  // namespace msg

}  // namespace qm::wire
