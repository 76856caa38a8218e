#include "wire/reader.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "wire/text.hpp"
#include "wire/value.hpp"

namespace qm::wire {

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Bytes that end the fast scan of a string: quotation mark, backslash, control characters.
constexpr auto kStringStop = [] {
  struct Table {
    bool stop[256];
  } t{};
  for (int i = 0; i < 0x20; ++i) t.stop[i] = true;
  t.stop[static_cast<unsigned char>('"')] = true;
  t.stop[static_cast<unsigned char>('\\')] = true;
  return t;
}();

// Advances p to the first byte that ends the fast scan (or to end); true when every byte
// passed over was ASCII. Eight bytes at a time: a byte is flagged when it is a quotation mark,
// a backslash or below 0x20, and the lowest flag of a word is exact.
bool scan_plain(const std::uint8_t*& p, const std::uint8_t* end) {
  std::uint64_t seen = 0;
#if defined(__SSE2__)
  {
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(0x1F);
    int high = 0;
    while (end - p >= 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                   _mm_cmpeq_epi8(_mm_min_epu8(v, control), v));
      int mask = _mm_movemask_epi8(stops);
      int bits = _mm_movemask_epi8(v);
      if (mask) {
        int n = std::countr_zero(static_cast<unsigned>(mask));
        high |= bits & ((1 << n) - 1);
        p += n;
        return high == 0;
      }
      high |= bits;
      p += 16;
    }
    if (high) seen = 0x80;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      std::uint64_t quote = w ^ (ones * '"'), backslash = w ^ (ones * '\\');
      std::uint64_t stop = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((w - ones * 0x20) & ~w);
      stop &= highs;
      if (stop) {
        int n = std::countr_zero(stop) / 8;
        if (n) seen |= w & (~std::uint64_t{0} >> (64 - 8 * n));
        p += n;
        return (seen & highs) == 0;
      }
      seen |= w;
      p += 8;
    }
  }
  std::uint8_t tail = 0;
  while (p < end && !kStringStop.stop[*p]) tail |= *p++;
  return (seen & 0x8080808080808080ULL) == 0 && tail < 0x80;
}

}  // namespace

KeyPattern KeyPattern::of(std::string_view key) {
  KeyPattern k;
  if (key.size() >= kWidth) return k;
  for (unsigned char c : key)
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return k;
  std::memcpy(k.bytes, key.data(), key.size());
  k.bytes[key.size()] = '"';
  k.size = static_cast<std::uint8_t>(key.size() + 1);
  k.mask = static_cast<std::uint32_t>((std::uint64_t{1} << k.size) - 1);
  k.usable = true;
  return k;
}

bool Reader::take_key(const KeyPattern& key) {
  if (!key.usable) return false;
  std::size_t left = static_cast<std::size_t>(end_ - pos_);
#if defined(__SSE2__)
  if (left >= KeyPattern::kWidth) {
    const auto* pattern = reinterpret_cast<const __m128i*>(key.bytes);
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pos_));
    auto same = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, _mm_load_si128(pattern))));
    if (key.size > 16) {
      __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pos_ + 16));
      same |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, _mm_load_si128(pattern + 1)))) << 16;
    }
    if ((same & key.mask) != key.mask) return false;
    pos_ += key.size;
    return true;
  }
#endif
  if (left < key.size || std::memcmp(pos_, key.bytes, key.size) != 0) return false;
  pos_ += key.size;
  return true;
}

std::string Number::describe() const {
  switch (kind) {
    case Kind::Unsigned:
      return unexpected_unsigned(u);
    case Kind::Negative:
      return unexpected_signed(i);
    case Kind::Float:
      return unexpected_float(f);
  }
  return {};
}

Reader::Reader(std::string_view text)
    : begin_(reinterpret_cast<const std::uint8_t*>(text.data())), pos_(begin_), end_(begin_ + text.size()) {}

Reader::Reader(std::span<const std::uint8_t> bytes) : begin_(bytes.data()), pos_(begin_), end_(begin_ + bytes.size()) {}

int Reader::skip_ws() {
  while (pos_ < end_) {
    std::uint8_t c = *pos_;
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
    ++pos_;
  }
  return -1;
}

Error Reader::at(std::size_t index, std::string message) const {
  Error e{std::move(message)};
  std::uint32_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (begin_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  e.line = line;
  e.column = static_cast<std::uint32_t>(index - line_start);
  return e;
}

bool Reader::fail_peek(std::string message) {
  std::size_t index = offset() + 1;
  if (index > static_cast<std::size_t>(end_ - begin_)) index = static_cast<std::size_t>(end_ - begin_);
  error_ = at(index, std::move(message));
  pending_position_ = false;
  return false;
}

bool Reader::fail_here(std::string message) {
  error_ = at(offset(), std::move(message));
  pending_position_ = false;
  return false;
}

bool Reader::fail_later(std::string message) {
  error_ = Error{std::move(message)};
  pending_position_ = true;
  return false;
}

bool Reader::fail_with(Error e) {
  error_ = std::move(e);
  pending_position_ = !error_.has_position();
  return false;
}

void Reader::fix_position() {
  if (!pending_position_) return;
  error_ = at(offset(), std::move(error_.message));
  pending_position_ = false;
}

bool Reader::hex4(std::uint16_t& out) {
  if (end_ - pos_ < 4) {
    pos_ = end_;
    return fail_here(std::string(msg::eof_string));
  }
  unsigned n = 0;
  for (int i = 0; i < 4; ++i) {
    int v = hex_value(*pos_++);
    if (v < 0) return fail_here(std::string(msg::invalid_escape));
    n = (n << 4) | static_cast<unsigned>(v);
  }
  out = static_cast<std::uint16_t>(n);
  return true;
}

// After the backslash. With keep, the decoded character goes to the scratch buffer and a
// surrogate must be half of a pair; without, the escape is only checked for its form.
bool Reader::parse_escape(bool keep) {
  if (pos_ == end_) return fail_here(std::string(msg::eof_string));
  std::uint8_t c = *pos_++;
  char decoded;
  switch (c) {
    case '"':
      decoded = '"';
      break;
    case '\\':
      decoded = '\\';
      break;
    case '/':
      decoded = '/';
      break;
    case 'b':
      decoded = '\b';
      break;
    case 'f':
      decoded = '\f';
      break;
    case 'n':
      decoded = '\n';
      break;
    case 'r':
      decoded = '\r';
      break;
    case 't':
      decoded = '\t';
      break;
    case 'u': {
      std::uint16_t n;
      if (!hex4(n)) return false;
      if (!keep) return true;
      if (n >= 0xDC00 && n <= 0xDFFF) return fail_here(std::string(msg::lone_surrogate));
      if (n < 0xD800 || n > 0xDBFF) {
        append_utf8(scratch_, n);
        return true;
      }
      for (char want : {'\\', 'u'}) {
        if (pos_ == end_) return fail_here(std::string(msg::eof_string));
        if (*pos_++ != static_cast<std::uint8_t>(want)) return fail_here(std::string(msg::end_of_hex_escape));
      }
      std::uint16_t n2;
      if (!hex4(n2)) return false;
      if (n2 < 0xDC00 || n2 > 0xDFFF) return fail_here(std::string(msg::lone_surrogate));
      append_utf8(scratch_, ((static_cast<std::uint32_t>(n - 0xD800) << 10) | (n2 - 0xDC00u)) + 0x10000u);
      return true;
    }
    default:
      return fail_here(std::string(msg::invalid_escape));
  }
  if (keep) scratch_ += decoded;
  return true;
}

bool Reader::scan_string(std::string_view& out, bool keep) {
  const std::uint8_t* start = pos_;
  bool copied = false;
  bool ascii = true;
  if (keep) scratch_.clear();
  for (;;) {
    const std::uint8_t* p = pos_;
    ascii = scan_plain(p, end_) && ascii;
    pos_ = p;
    if (pos_ == end_) return fail_here(std::string(msg::eof_string));
    std::uint8_t c = *pos_;
    if (c == '"') {
      if (keep) {
        if (copied) {
          scratch_.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(pos_ - start));
          out = scratch_;
        } else {
          out = std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(pos_ - start));
        }
      }
      ++pos_;
      if (keep && !ascii && !valid_utf8(out)) return fail_here(std::string(msg::invalid_unicode));
      return true;
    }
    if (c == '\\') {
      if (keep) scratch_.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(pos_ - start));
      copied = true;
      ++pos_;
      if (!parse_escape(keep)) return false;
      start = pos_;
      continue;
    }
    ++pos_;
    return fail_here(std::string(msg::control_character));
  }
}

bool Reader::read_string_view(std::string_view& out) { return scan_string(out, true); }

bool Reader::read_string(std::string& out) {
  std::string_view v;
  if (!scan_string(v, true)) return false;
  out.assign(v.data(), v.size());
  return true;
}

bool Reader::read_ident_slowly(std::string_view rest) {
  for (char want : rest) {
    if (pos_ == end_) return fail_here(std::string(msg::eof_value));
    if (*pos_++ != static_cast<std::uint8_t>(want)) return fail_here(std::string(msg::expected_ident));
  }
  return true;
}

bool Reader::read_number(Number& out) {
  const std::uint8_t* start = pos_;
  bool negative = false;
  if (*pos_ == '-') {
    negative = true;
    ++pos_;
  }
  if (pos_ == end_) return fail_here(std::string(msg::eof_value));
  std::uint8_t c = *pos_++;
  std::uint64_t significand = 0;
  bool integral_overflow = false;
  bool nonzero = false;
  // Where the first significant digit stands relative to the decimal point, for telling an
  // overflow from an underflow.
  std::int64_t magnitude = 0;
  if (c == '0') {
    if (is_digit(peek())) return fail_peek(std::string(msg::invalid_number));
  } else if (c >= '1' && c <= '9') {
    significand = c - '0';
    nonzero = true;
    magnitude = 1;
    while (is_digit(peek())) {
      std::uint64_t d = *pos_ - '0';
      if (!integral_overflow && significand > (UINT64_MAX - d) / 10) integral_overflow = true;
      if (!integral_overflow) significand = significand * 10 + d;
      ++magnitude;
      ++pos_;
    }
  } else {
    return fail_here(std::string(msg::invalid_number));
  }
  bool is_float = integral_overflow;
  if (peek() == '.') {
    is_float = true;
    ++pos_;
    bool any = false;
    while (is_digit(peek())) {
      if (*pos_ != '0' && !nonzero) nonzero = true;
      if (!nonzero) --magnitude;
      any = true;
      ++pos_;
    }
    if (!any) return fail_peek(std::string(pos_ < end_ ? msg::invalid_number : msg::eof_value));
  }
  if (peek() == 'e' || peek() == 'E') {
    is_float = true;
    ++pos_;
    bool exp_negative = false;
    if (peek() == '+' || peek() == '-') exp_negative = *pos_++ == '-';
    if (pos_ == end_) return fail_here(std::string(msg::eof_value));
    if (!is_digit(*pos_)) {
      ++pos_;
      return fail_here(std::string(msg::invalid_number));
    }
    std::int64_t exp = 0;
    bool exp_overflow = false;
    while (is_digit(peek())) {
      int d = *pos_ - '0';
      if (!exp_overflow && (exp > INT32_MAX / 10 || (exp == INT32_MAX / 10 && d > INT32_MAX % 10))) {
        if (nonzero && !exp_negative) return fail_here(std::string(msg::number_out_of_range));
        exp_overflow = true;
      }
      if (!exp_overflow) exp = exp * 10 + d;
      ++pos_;
    }
    if (exp_overflow) {
      out = Number{Number::Kind::Float, 0, 0, negative ? -0.0 : 0.0};
      return true;
    }
    magnitude += exp_negative ? -exp : exp;
  }
  if (!is_float) {
    if (!negative) {
      out = Number{Number::Kind::Unsigned, significand, 0, 0};
    } else if (significand == 0) {
      out = Number{Number::Kind::Float, 0, 0, -0.0};
    } else if (significand <= (std::uint64_t{1} << 63)) {
      out = Number{Number::Kind::Negative, 0, static_cast<std::int64_t>(0 - significand), 0};
    } else {
      out = Number{Number::Kind::Float, 0, 0, -static_cast<double>(significand)};
    }
    return true;
  }
  double value = 0;
  auto res = std::from_chars(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(pos_), value);
  if (res.ec == std::errc::result_out_of_range) {
    if (nonzero && magnitude > 0) return fail_here(std::string(msg::number_out_of_range));
    value = negative ? -0.0 : 0.0;
  } else if (std::isinf(value)) {
    return fail_here(std::string(msg::number_out_of_range));
  }
  out = Number{Number::Kind::Float, 0, 0, value};
  return true;
}

bool Reader::enter() {
  if (--depth_ == 0) {
    ++depth_;
    return fail_peek(std::string(msg::recursion_limit));
  }
  ++pos_;
  return true;
}

int Reader::next_element_slowly(bool& first) {
  int c = peek_ws();
  if (c == ']') return 0;
  if (c == ',' && !first) {
    ++pos_;
    c = peek_ws();
  } else if (c >= 0) {
    if (!first) return fail_peek(std::string(msg::expected_list_comma)), -1;
    first = false;
  } else {
    return fail_peek(std::string(msg::eof_list)), -1;
  }
  if (c == ']') return fail_peek(std::string(msg::trailing_comma)), -1;
  if (c < 0) return fail_peek(std::string(msg::eof_value)), -1;
  return 1;
}

int Reader::next_key_slowly(bool& first) {
  int c = peek_ws();
  if (c == '}') return 0;
  if (c == ',' && !first) {
    ++pos_;
    c = peek_ws();
  } else if (c >= 0) {
    if (!first) return fail_peek(std::string(msg::expected_object_comma)), -1;
    first = false;
  } else {
    return fail_peek(std::string(msg::eof_object)), -1;
  }
  if (c == '"') {
    ++pos_;
    return 1;
  }
  if (c == '}') return fail_peek(std::string(msg::trailing_comma)), -1;
  if (c < 0) return fail_peek(std::string(msg::eof_value)), -1;
  return fail_peek(std::string(msg::key_must_be_string)), -1;
}

bool Reader::colon_after_ws() {
  int c = peek_ws();
  if (c == ':') {
    ++pos_;
    return true;
  }
  return fail_peek(std::string(c < 0 ? msg::eof_object : msg::expected_colon));
}

bool Reader::end_seq() {
  int c = peek_ws();
  if (c == ']') {
    ++pos_;
    return true;
  }
  if (c == ',') {
    ++pos_;
    return fail_peek(std::string(peek_ws() == ']' ? msg::trailing_comma : msg::trailing_characters));
  }
  return fail_peek(std::string(c < 0 ? msg::eof_list : msg::trailing_characters));
}

bool Reader::end_map() {
  int c = peek_ws();
  if (c == '}') {
    ++pos_;
    return true;
  }
  if (c == ',') return fail_peek(std::string(msg::trailing_comma));
  return fail_peek(std::string(c < 0 ? msg::eof_object : msg::trailing_characters));
}

void Reader::settle_map() {
  if (peek_ws() == '}') ++pos_;
}

void Reader::settle_seq() {
  int c = peek_ws();
  if (c == ']') {
    ++pos_;
  } else if (c == ',') {
    ++pos_;
    peek_ws();
  }
}

bool Reader::end() {
  if (peek_ws() >= 0) return fail_peek(std::string(msg::trailing_characters));
  return true;
}

bool Reader::invalid_type(std::string_view expected) {
  int c = peek();
  std::string found;
  switch (c) {
    case 'n':
      ++pos_;
      if (!read_ident("ull")) return false;
      found = unexpected_null();
      break;
    case 't':
      ++pos_;
      if (!read_ident("rue")) return false;
      found = unexpected_bool(true);
      break;
    case 'f':
      ++pos_;
      if (!read_ident("alse")) return false;
      found = unexpected_bool(false);
      break;
    case '"': {
      ++pos_;
      std::string_view s;
      if (!read_string_view(s)) return false;
      found = unexpected_string(s);
      break;
    }
    case '[':
      found = unexpected_sequence();
      break;
    case '{':
      found = unexpected_map();
      break;
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!read_number(n)) return false;
        found = n.describe();
        break;
      }
      return fail_peek(std::string(msg::expected_value));
  }
  return fail_here(wire::invalid_type(found, expected));
}

// Skips a value without recursion: the brackets of the enclosing containers wait on a stack.
bool Reader::skip_value() {
  stack_.clear();
  for (;;) {
    int c = peek_ws();
    if (c < 0) return fail_peek(std::string(msg::eof_value));
    char opened = 0;
    switch (c) {
      case 'n':
        ++pos_;
        if (!read_ident("ull")) return false;
        break;
      case 't':
        ++pos_;
        if (!read_ident("rue")) return false;
        break;
      case 'f':
        ++pos_;
        if (!read_ident("alse")) return false;
        break;
      case '"': {
        ++pos_;
        std::string_view unused;
        if (!scan_string(unused, false)) return false;
        break;
      }
      case '[':
      case '{':
        opened = static_cast<char>(c);
        ++pos_;
        break;
      default:
        if (c == '-' || is_digit(c)) {
          if (c == '-') ++pos_;
          // Checked for form only: the value of a skipped number is never needed.
          int d = pos_ < end_ ? *pos_++ : 0;
          if (d == '0') {
            if (is_digit(peek())) return fail_peek(std::string(msg::invalid_number));
          } else if (d >= '1' && d <= '9') {
            while (is_digit(peek())) ++pos_;
          } else {
            return fail_here(std::string(msg::invalid_number));
          }
          if (peek() == '.') {
            ++pos_;
            if (!is_digit(peek())) return fail_peek(std::string(msg::invalid_number));
            while (is_digit(peek())) ++pos_;
          }
          if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            if (peek() == '+' || peek() == '-') ++pos_;
            int e = pos_ < end_ ? *pos_++ : 0;
            if (!is_digit(e)) return fail_here(std::string(msg::invalid_number));
            while (is_digit(peek())) ++pos_;
          }
          break;
        }
        return fail_peek(std::string(msg::expected_value));
    }
    char frame;
    bool accept_comma;
    if (opened) {
      frame = opened;
      accept_comma = false;
    } else {
      if (stack_.empty()) return true;
      frame = stack_.back();
      stack_.pop_back();
      accept_comma = true;
    }
    // Close as many containers as end here, then expect the next member or element.
    for (;;) {
      int n = peek_ws();
      if (n == ',' && accept_comma) {
        ++pos_;
        break;
      }
      bool closes = (n == ']' && frame == '[') || (n == '}' && frame == '{');
      if (!closes) {
        if (n < 0) return fail_peek(std::string(frame == '[' ? msg::eof_list : msg::eof_object));
        if (accept_comma)
          return fail_peek(std::string(frame == '[' ? msg::expected_list_comma : msg::expected_object_comma));
        break;
      }
      ++pos_;
      if (stack_.empty()) return true;
      frame = stack_.back();
      stack_.pop_back();
      accept_comma = true;
    }
    if (frame == '{') {
      int k = peek_ws();
      if (k < 0) return fail_peek(std::string(msg::eof_object));
      if (k != '"') return fail_peek(std::string(msg::key_must_be_string));
      ++pos_;
      std::string_view unused;
      if (!scan_string(unused, false)) return false;
      int colon = peek_ws();
      if (colon < 0) return fail_peek(std::string(msg::eof_object));
      if (colon != ':') return fail_peek(std::string(msg::expected_colon));
      ++pos_;
    }
    stack_.push_back(frame);
  }
}

bool Reader::read_value(Value& out) {
  int c = peek_ws();
  if (c < 0) return fail_peek(std::string(msg::eof_value));
  switch (c) {
    case 'n':
      ++pos_;
      if (!read_ident("ull")) return false;
      out = Value();
      return true;
    case 't':
      ++pos_;
      if (!read_ident("rue")) return false;
      out = Value(true);
      return true;
    case 'f':
      ++pos_;
      if (!read_ident("alse")) return false;
      out = Value(false);
      return true;
    case '"': {
      ++pos_;
      std::string s;
      if (!read_string(s)) return false;
      out = Value(std::move(s));
      return true;
    }
    case '[': {
      if (!enter()) return false;
      Value::Array items;
      bool first = true;
      for (;;) {
        int r = next_element(first);
        if (r < 0) return false;
        if (r == 0) break;
        items.emplace_back();
        if (!read_value(items.back())) return false;
      }
      leave();
      if (!end_seq()) return false;
      out = Value(std::move(items));
      return true;
    }
    case '{': {
      if (!enter()) return false;
      Value::Object members;
      bool ok = for_each_member([&](std::string_view key) {
        if (!object_colon()) return false;
        members.emplace_back(std::string(key), Value());
        return read_value(members.back().second);
      });
      if (!ok) return false;
      leave();
      if (!end_map()) return false;
      out = Value(std::move(members));
      return true;
    }
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!read_number(n)) return false;
        switch (n.kind) {
          case Number::Kind::Unsigned:
            out = Value(n.u);
            break;
          case Number::Kind::Negative:
            out = Value(n.i);
            break;
          case Number::Kind::Float:
            out = Value(n.f);
            break;
        }
        return true;
      }
      return fail_peek(std::string(msg::expected_value));
  }
}

}  // namespace qm::wire
