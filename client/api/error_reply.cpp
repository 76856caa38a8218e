/*
 * Turns the reply to a failed request into an Api error. error_from_reply takes the character set
 * from the content type through charset_of, has decode_text turn the body into UTF-8 and tries to
 * read that as an ErrorBody. Text that does not read as one becomes the message itself, and empty
 * text gives way to the phrase for the status. Decoding reports no failure: bytes that do not
 * decode become U+FFFD, and an unknown character set is read as UTF-8.
 */
#include "api/error_reply.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "model/session.hpp"
#include "wire/json.hpp"
#include "wire/text.hpp"

namespace qm::api {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Cuts spaces and tabs only. The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

using wire::append_utf8;

// UTF-8 with one replacement character per maximal invalid subpart, as browsers decode.
std::string decode_utf8(std::span<const std::uint8_t> in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    std::uint8_t c = in[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // Stays 0 for a byte that cannot start a sequence (80 to C1, F5 to FF); such a byte becomes
    // one replacement by itself.
    std::size_t need = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      // Four lead bytes narrow the range of the second byte: E0 and F0 would otherwise admit
      // overlong forms, ED the surrogates, and F4 code points above 10FFFF.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    std::size_t j = i + 1, got = 0;
    while (need && got < need && j < in.size() && in[j] >= lo && in[j] <= hi) {
      // The narrowed range holds for the second byte alone; later ones may be anything from 80 to
      // BF.
      lo = 0x80;
      hi = 0xBF;
      ++j;
      ++got;
    }
    if (need && got == need) {
      out.append(reinterpret_cast<const char*>(in.data() + i), j - i);
    } else {
      out += kReplacement;
    }
    // The byte that broke a sequence is not consumed but read again as a possible start: E2 82 41
    // gives one replacement for E2 82, then "A".
    i = need ? j : i + 1;
  }
  return out;
}

std::string decode_utf16(std::span<const std::uint8_t> in, bool big_endian) {
  std::string out;
  auto unit = [&](std::size_t i) {
    return static_cast<char16_t>(big_endian ? in[i] << 8 | in[i + 1] : in[i + 1] << 8 | in[i]);
  };
  std::size_t i = 0;
  for (; i + 1 < in.size(); i += 2) {
    char16_t u = unit(i);
    // The size test makes sure a whole second unit follows before it is read.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < in.size()) {
      char16_t v = unit(i + 2);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        // For the units D83D DE00 this is 10000 + (3D << 10) + 200 = 1F600, all in hexadecimal.
        // The extra step here and the loop's own then skip both units.
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        i += 2;
        continue;
      }
    }
    // A surrogate without its partner. Only this unit is replaced; the one after it is read by
    // itself in the next round.
    if (u >= 0xD800 && u <= 0xDFFF)
      out += kReplacement;
    else
      append_utf8(out, u);
  }
  // An odd length leaves one byte that is half a unit.
  if (i < in.size()) out += kReplacement;
  return out;
}

struct IconvClose {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};

// Labels that browsers read as another, wider encoding than their name says.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"euc-kr", "CP949"},      {"ks_c_5601-1987", "CP949"}, {"ks_c_5601-1989", "CP949"}, {"ksc5601", "CP949"},
    {"ksc_5601", "CP949"},    {"korean", "CP949"},         {"windows-949", "CP949"},    {"csksc56011987", "CP949"},
    {"iso-8859-1", "CP1252"}, {"latin1", "CP1252"},        {"us-ascii", "CP1252"},      {"ascii", "CP1252"},
    {"shift_jis", "CP932"},   {"gb2312", "GBK"},
};

// Another character set through the C library's converters; none when it has no such set.
// glibc lets labels that name UTF-8 in its own spelling ("UTF-8//", "ISO-10646/UTF8/") copy
// bytes through unchecked, five- and six-byte forms included, so the output is decoded once
// more as UTF-8 and whatever does not decode becomes U+FFFD.
std::optional<std::string> decode_iconv(std::span<const std::uint8_t> in, std::string_view label) {
  std::string name(label);
  // The comparison is exact, so the label must already be in lower case. A label outside the table
  // goes to iconv_open as it is.
  for (const auto& [alias, target] : kAliases)
    if (alias == label) name = target;
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::unique_ptr<void, IconvClose> guard(cd);
  std::string out;
  std::array<char, 4096> buffer;
  auto* src = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
  std::size_t left = in.size();
  while (left > 0) {
    char* dst = buffer.data();
    std::size_t room = buffer.size();
    std::size_t rc = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer.data(), static_cast<std::size_t>(dst - buffer.data()));
    // E2BIG only means the buffer is full: what was converted is already appended, and the next
    // round goes on with an empty buffer.
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // An invalid or cut-off sequence: one replacement, then go on after its first byte.
      out += kReplacement;
      ++src;
      --left;
      // Puts the converter back in its initial state, so that the broken sequence does not affect
      // how the next byte is read.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return decode_utf8({reinterpret_cast<const std::uint8_t*>(out.data()), out.size()});
}

}  // namespace

// Skips the media type and returns the first charset parameter, unquoted and in lower case:
// text/html; Charset="EUC-KR" gives euc-kr. The result is empty when there is none.
std::string charset_of(std::string_view content_type) {
  std::size_t semi = content_type.find(';');
  while (semi != std::string_view::npos) {
    content_type.remove_prefix(semi + 1);
    semi = content_type.find(';');
    std::string_view param = trim(content_type.substr(0, semi));
    std::size_t eq = param.find('=');
    if (eq == std::string_view::npos || wire::ascii_lower(trim(param.substr(0, eq))) != "charset") continue;
    std::string_view value = trim(param.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return wire::ascii_lower(value);
  }
  return {};
}

// A byte order mark outranks the declared character set and is left out of the result. The marks
// must be tested first, because the label alone would decide otherwise.
std::string decode_text(std::span<const std::uint8_t> bytes, std::string_view charset) {
  auto starts = [&](std::initializer_list<std::uint8_t> bom) {
    return bytes.size() >= bom.size() && std::equal(bom.begin(), bom.end(), bytes.begin());
  };
  if (starts({0xEF, 0xBB, 0xBF})) return decode_utf8(bytes.subspan(3));
  if (starts({0xFF, 0xFE})) return decode_utf16(bytes.subspan(2), false);
  if (starts({0xFE, 0xFF})) return decode_utf16(bytes.subspan(2), true);
  std::string label = wire::ascii_lower(trim(charset));
  if (label.empty() || label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8") return decode_utf8(bytes);
  // Plain "utf-16" is taken as little-endian; big-endian text needs its own label or a byte order
  // mark.
  if (label == "utf-16le" || label == "utf-16") return decode_utf16(bytes, false);
  if (label == "utf-16be") return decode_utf16(bytes, true);
  if (auto text = decode_iconv(bytes, label)) return std::move(*text);
  return decode_utf8(bytes);
}

// Returns an empty view for a status outside the table, such as 599; callers must supply their own
// text then.
std::string_view reason_phrase(unsigned status) {
  static constexpr std::pair<unsigned, std::string_view> phrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& [code, phrase] : phrases)
    if (code == status) return phrase;
  return {};
}

// The content type only chooses the character set; a JSON body is tried whatever type was
// declared. A missing body and an empty one give the same result.
ClientError error_from_reply(std::uint16_t status, std::optional<std::string_view> content_type,
                             std::optional<std::span<const std::uint8_t>> body) {
  std::string text =
      body ? decode_text(*body, content_type ? charset_of(*content_type) : std::string()) : std::string();
  if (auto parsed = wire::from_text<model::ErrorBody>(text))
    return ClientError::api(status, std::move(parsed->code), std::move(parsed->message));
  // With no text, 502 gives "Bad Gateway" and an unlisted 599 gives "error", so this fallback
  // never leaves the message empty.
  if (text.empty()) {
    std::string_view phrase = reason_phrase(status);
    text = phrase.empty() ? "error" : std::string(phrase);
  }
  // The code "http" marks an error whose message did not come from an ErrorBody.
  return ClientError::api(status, "http", std::move(text));
}

}  // namespace qm::api
