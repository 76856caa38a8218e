/*
 * Turns address text into a Url and back again. Url::parse trims the text, reads the scheme, then
 * cuts the authority, fragment and query off a shrinking view before it builds the path, so each
 * step relies on the cuts made before it. The authority goes through parse_authority and
 * parse_host, which settle on an IPv6, IPv4, domain or opaque host and store its normalized text.
 * Whether the scheme is in the special table decides how slashes, hosts and paths are read. The
 * first failure ends the parse with a message.
 */
#include "api/url.hpp"

#include <idn2.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "wire/text.hpp"

namespace qm::api {

namespace {

constexpr std::string_view kEmptyHost = "empty host";
constexpr std::string_view kInvalidPort = "invalid port number";
constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";
constexpr std::string_view kInvalidDomainCharacter = "invalid domain character";
constexpr std::string_view kInvalidDomain = "invalid international domain name";
constexpr std::string_view kRelative = "relative URL without a base";

// An empty `port` marks a special scheme without a default port, as "file" is.
struct SchemePort {
  std::string_view scheme;
  std::optional<std::uint16_t> port;
};
// is_special and default_port both read this table, so a new row changes how slashes, hosts and
// paths are parsed as well as the port.
constexpr SchemePort kSpecial[] = {
    {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}, {"file", std::nullopt},
};

bool is_special(std::string_view scheme) {
  return std::ranges::any_of(kSpecial, [&](const SchemePort& s) { return s.scheme == scheme; });
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The cast keeps bytes from 0x80 up from being negative where char is signed. is_hex relies on a
// negative result for anything but a hex digit.
int hex_value(char c) { return wire::hex_value(static_cast<unsigned char>(c)); }
bool is_hex(char c) { return hex_value(c) >= 0; }
using wire::ascii_lower;

// The percent-encode sets, from the smallest: each adds to the one before.
enum class EncodeSet { C0, Fragment, Query, SpecialQuery, Path, Userinfo };

// Bytes outside printable ASCII are in each set, so UTF-8 is escaped byte by byte: "é" becomes
// "%C3%A9". '%' is in none, so an escape already in the input stays as it is and "%20" does not
// turn into "%2520". The backtick is in Fragment, Path and Userinfo but in neither query set.
bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c >= 0x7F) return true;
  auto any = [c](std::string_view chars) { return chars.find(static_cast<char>(c)) != std::string_view::npos; };
  switch (set) {
    case EncodeSet::C0:
      return false;
    case EncodeSet::Fragment:
      return any(" \"<>`");
    case EncodeSet::Query:
      return any(" \"#<>");
    case EncodeSet::SpecialQuery:
      return any(" \"#<>'");
    case EncodeSet::Path:
      return any(" \"#<>?`{}");
    case EncodeSet::Userinfo:
      return any(" \"#<>?`{}/:;=@[\\]^|");
  }
  return false;
}

void percent_encode(std::string& out, std::string_view in, EncodeSet set) {
  for (char ch : in) {
    auto c = static_cast<unsigned char>(ch);
    if (in_set(c, set)) {
      out += '%';
      wire::append_hex(out, c, wire::HexCase::Upper);
    } else {
      out += ch;
    }
  }
}

// A '%' without two hex digits after it is copied as it stands: "%41%zz" gives "A%zz". The output
// is not decoded again, so "%2541" gives "%41".
std::string percent_decode(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && is_hex(in[i + 1]) && is_hex(in[i + 2])) {
      out += static_cast<char>(hex_value(in[i + 1]) << 4 | hex_value(in[i + 2]));
      i += 2;
    } else {
      out += in[i];
    }
  }
  return out;
}

// Returns at least one part, even for empty text, and callers rely on that when they take back().
// Empty parts are kept: "a..b" gives "a", "" and "b". The parts are views into `s`, which must
// outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// The DNS limits a mapped host must keep: octets in one label and in the whole name (a final
// "." not counted).
constexpr std::size_t kMaxLabel = 63;
constexpr std::size_t kMaxName = 253;

// Needed because plain ASCII labels skip libidn2 and so have had no length check. Empty labels
// pass.
bool within_dns_limits(std::string_view domain) {
  if (domain.ends_with('.')) domain.remove_suffix(1);
  if (domain.size() > kMaxName) return false;
  return std::ranges::all_of(split(domain, '.'), [](std::string_view label) { return label.size() <= kMaxLabel; });
}

bool is_ascii(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' && label[2] == '-' &&
         label[3] == '-';
}

// The full stops that UTS #46 maps to "." and so separate labels: U+002E, U+3002, U+FF0E and
// U+FF61. Returns the length of the one that starts `s`, or 0.
std::size_t label_separator_at(std::string_view s) {
  static constexpr std::string_view kStops[] = {".", "\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"};
  for (auto stop : kStops)
    if (s.starts_with(stop)) return stop.size();
  return 0;
}

// One label through UTS #46 non-transitional processing and punycode (libidn2); none when the
// label is not a valid international name or its encoded form is longer than a label may be.
std::optional<std::string> label_to_ascii(const std::string& label) {
  char* mapped = nullptr;
  int rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(label.c_str()),
                          reinterpret_cast<std::uint8_t**>(&mapped), IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  // Takes ownership before the result is looked at, so the buffer from libidn2 is freed on either
  // return.
  std::unique_ptr<char, decltype(&idn2_free)> owner(mapped, &idn2_free);
  if (rc != IDN2_OK || mapped == nullptr) return std::nullopt;
  return std::string(mapped);
}

// A domain in its ASCII form. Labels of plain ASCII that do not claim to be punycode are only
// lowered: UTS #46 maps them to themselves and, without its hyphen checks (which the URL
// rules leave off and libidn2 applies), refuses none of them. Every other label goes through
// libidn2. None when a label is refused.
std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string out;
  std::string label;
  // Appends the collected label in its ASCII form and empties it for the next one. An empty label
  // counts as ASCII and adds nothing, so "a..b" and a final "." keep their dots.
  auto flush = [&]() -> bool {
    if (is_ascii(label) && !starts_with_ace_prefix(label)) {
      out += ascii_lower(label);
    } else if (auto ascii = label_to_ascii(label)) {
      out += *ascii;
    } else {
      return false;
    }
    label.clear();
    return true;
  };
  // In valid UTF-8 no separator can match in the middle of another character, so it is enough to
  // test at each byte and collect the others one by one.
  for (std::size_t i = 0; i < domain.size();) {
    if (std::size_t stop = label_separator_at(domain.substr(i))) {
      if (!flush()) return std::nullopt;
      out += '.';
      i += stop;
    } else {
      label += domain[i++];
    }
  }
  // The last label has no separator after it to trigger its flush. "bücher.Example" comes out as
  // "xn--bcher-kva.example".
  if (!flush()) return std::nullopt;
  return out;
}

bool forbidden_host_char(char c) {
  // The length is explicit because the list starts with NUL, which would otherwise end it at once.
  // It must change with the list.
  return std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17).find(c) != std::string_view::npos;
}
// '%' is refused because the host has been decoded by now: one still present was either no valid
// escape or came from "%25".
bool forbidden_domain_char(char c) {
  auto u = static_cast<unsigned char>(c);
  return forbidden_host_char(c) || u < 0x20 || c == '%' || u == 0x7F;
}

// Looks at the last label alone, leaving out one final dot: "1.2.3.4." and "a.0x1f" both count.
// parse_host then requires a valid IPv4 address, so "example.1" is refused rather than kept as a
// domain.
bool ends_in_number(std::string_view host) {
  auto parts = split(host, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && std::ranges::all_of(last, is_digit)) return true;
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         std::ranges::all_of(last.substr(2), is_hex);
}

// The prefix picks the radix: "10" is 10, "010" is 8 and "0x10" is 16. "0x" alone is 0, and "08"
// is refused because 8 is no octal digit.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  unsigned radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t v = 0;
  for (char c : part) {
    // 99 is above each radix, so a character that is no digit fails the same test as a digit that
    // is too large.
    unsigned d = is_digit(c) ? static_cast<unsigned>(c - '0') : is_hex(c) ? static_cast<unsigned>(hex_value(c)) : 99;
    if (d >= radix) return std::nullopt;
    v = v * radix + d;
    if (v > 0xFFFFFFFFull) v = 0x100000000ull;  // stays "too large" without overflowing
  }
  return v;
}

std::optional<std::uint32_t> parse_ipv4(std::string_view host) {
  auto parts = split(host, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto p : parts) {
    auto n = ipv4_number(p);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last number fills the bytes the others leave, 5 minus the count of parts. "127.1" has two
  // parts, so the last must be below 2^24, and the result is 127.0.0.1.
  if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t v = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) v += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(v);
}

// `piece` is the next index to fill. `compress` is the index after the one zero piece that "::"
// stands for at least, or -1 while none was seen. Pieces fill from the left, and those after "::"
// are moved to the right end once the text is read.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> a{};
  int piece = 0, compress = -1;
  std::size_t p = 0;
  // Reading past the end gives NUL, which matches no test below, so looking ahead needs no bounds
  // check.
  auto at = [&](std::size_t i) { return i < in.size() ? in[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (p < in.size()) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" would leave open how many zeros each one stands for.
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    while (length < 4 && p < in.size() && is_hex(at(p))) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An embedded IPv4 address takes two pieces, so it can start at index 6 at the latest. The
      // hex digits just read were its first decimal number, and the position goes back to read
      // them again.
      if (length == 0 || piece > 6) return std::nullopt;
      p -= length;
      int seen = 0;
      while (p < in.size()) {
        int v = -1;
        if (seen > 0) {
          if (at(p) != '.' || seen >= 4) return std::nullopt;
          ++p;
        }
        if (!is_digit(at(p))) return std::nullopt;
        while (is_digit(at(p))) {
          int d = at(p) - '0';
          // -1 means no digit yet, so a 0 here is a leading zero with more digits after it: "0"
          // passes and "01" does not.
          if (v == 0) return std::nullopt;
          v = v < 0 ? d : v * 10 + d;
          if (v > 255) return std::nullopt;
          ++p;
        }
        // Two numbers share a piece: 192 and then 168 make 0xC0 and then 0xC0A8. The index moves
        // on after the second and fourth.
        a[piece] = static_cast<std::uint16_t>(a[piece] * 0x100 + v);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon at the end promises a piece that is missing, so "1:" fails. In "1::" the
      // second colon is still ahead and is taken at the top of the loop.
      if (p >= in.size()) return std::nullopt;
    } else if (p < in.size()) {
      return std::nullopt;
    }
    a[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress != -1) {
    // For "1::2" the 1 is in a[0] and the 2 in a[2], with `compress` 2 and `piece` 3. The one swap
    // moves the 2 to a[7] and leaves a zero in its place.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(a[piece], a[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return a;
}

std::string ipv4_text(std::uint32_t v) {
  return std::to_string(v >> 24) + '.' + std::to_string(v >> 16 & 0xFF) + '.' + std::to_string(v >> 8 & 0xFF) + '.' +
         std::to_string(v & 0xFF);
}

std::string ipv6_text(const std::array<std::uint16_t, 8>& a) {
  // The first longest run of two or more zero pieces is written as "::".
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      // The piece before the run has already written its colon, so one more makes "::". A run at
      // index 0 has nothing before it and writes both.
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    std::string piece;
    // Digits come out lowest first and are put in front. The empty() test makes a zero piece write
    // "0".
    for (unsigned v = a[i]; v || piece.empty(); v >>= 4) piece.insert(piece.begin(), digits[v & 0xF]);
    out += piece;
    if (i != 7) out += ':';
  }
  return out + "]";
}

std::expected<void, std::string> parse_host(std::string_view input, bool special, Url& url) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']')) return std::unexpected(std::string(kInvalidIpv6));
    auto a = parse_ipv6(input.substr(1, input.size() - 2));
    if (!a) return std::unexpected(std::string(kInvalidIpv6));
    url.host_kind = HostKind::Ipv6;
    url.ipv6 = *a;
    url.host = ipv6_text(*a);
    return {};
  }
  if (!special) {
    if (std::ranges::any_of(input, forbidden_host_char)) return std::unexpected(std::string(kInvalidDomainCharacter));
    url.host_kind = HostKind::Opaque;
    url.host.clear();
    percent_encode(url.host, input, EncodeSet::C0);
    return {};
  }
  std::string decoded = percent_decode(input);
  // libidn2 reads a label up to its first NUL, so a NUL must not reach it.
  if (decoded.find('\0') != std::string::npos) return std::unexpected(std::string(kInvalidDomainCharacter));
  auto ascii = domain_to_ascii(decoded);
  if (!ascii) return std::unexpected(std::string(kInvalidDomain));
  if (ascii->empty()) return std::unexpected(std::string(kEmptyHost));
  // This has to follow the decoding, which can bring out a forbidden character: "a%2Fb" becomes
  // "a/b" and is refused.
  if (std::ranges::any_of(*ascii, forbidden_domain_char)) return std::unexpected(std::string(kInvalidDomainCharacter));
  if (ends_in_number(*ascii)) {
    auto v = parse_ipv4(*ascii);
    if (!v) return std::unexpected(std::string(kInvalidIpv4));
    url.host_kind = HostKind::Ipv4;
    url.ipv4 = *v;
    url.host = ipv4_text(*v);
    return {};
  }
  if (!within_dns_limits(*ascii)) return std::unexpected(std::string(kInvalidDomain));
  url.host_kind = HostKind::Domain;
  url.host = std::move(*ascii);
  return {};
}

std::expected<void, std::string> parse_authority(std::string_view authority, Url& url) {
  if (url.scheme == "file") {
    // A file address has a host and nothing else; its local host is written as no host.
    if (authority.empty() || authority == "localhost") return {};
    return parse_host(authority, true, url);
  }
  // The last '@' ends the user part and earlier ones are escaped: "a@b@host" has the user "a%40b".
  // The first ':' in it starts the password, which may hold more of them.
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    std::size_t colon = userinfo.find(':');
    percent_encode(url.username, userinfo.substr(0, colon), EncodeSet::Userinfo);
    if (colon != std::string_view::npos) percent_encode(url.password, userinfo.substr(colon + 1), EncodeSet::Userinfo);
    authority.remove_prefix(at + 1);
  }
  bool brackets = false;
  std::size_t colon = std::string_view::npos;
  for (std::size_t i = 0; i < authority.size(); ++i) {
    if (authority[i] == '[') brackets = true;
    if (authority[i] == ']') brackets = false;
    // Colons inside brackets belong to an IPv6 address: in "[::1]:8080" the one before 8080 is
    // found.
    if (authority[i] == ':' && !brackets) {
      colon = i;
      break;
    }
  }
  std::string_view host = authority.substr(0, colon);
  bool special = url.special();
  if (host.empty()) {
    if (special) return std::unexpected(std::string(kEmptyHost));
    if (at != std::string_view::npos || colon != std::string_view::npos)
      return std::unexpected(std::string(kEmptyHost));
  } else if (auto ok = parse_host(host, special, url); !ok) {
    return ok;
  }
  if (colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    if (!std::ranges::all_of(port, is_digit)) return std::unexpected(std::string(kInvalidPort));
    std::uint32_t v = 0;
    for (char c : port) {
      v = v * 10 + static_cast<std::uint32_t>(c - '0');
      // Checked at each digit, so a long run of digits cannot overflow `v`.
      if (v > 65535) return std::unexpected(std::string(kInvalidPort));
    }
    if (!port.empty() && default_port(url.scheme) != v) url.port = static_cast<std::uint16_t>(v);
  }
  return {};
}

bool single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool double_dot(std::string_view s) {
  // The forms matched below are 2 to 6 characters long, from ".." to "%2e%2e", so other segments
  // are not copied.
  if (s.size() < 2 || s.size() > 6) return false;
  std::string l = ascii_lower(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

std::string parse_path(std::string_view rest, bool special) {
  std::string flat(rest);
  if (special) std::ranges::replace(flat, '\\', '/');
  std::string_view body = flat;
  body.remove_prefix(body.starts_with('/') ? 1 : 0);
  std::vector<std::string> segments;
  auto parts = split(body, '/');
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    if (double_dot(parts[i])) {
      if (!segments.empty()) segments.pop_back();
      // A dot segment at the end names a folder, so an empty segment keeps the final slash:
      // "/a/b/.." gives "/a/".
      if (last) segments.emplace_back();
    } else if (single_dot(parts[i])) {
      if (last) segments.emplace_back();
    } else {
      std::string seg;
      percent_encode(seg, parts[i], EncodeSet::Path);
      segments.push_back(std::move(seg));
    }
  }
  std::string path;
  for (const auto& s : segments) path.append(1, '/').append(s);
  return path;
}

}  // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const auto& s : kSpecial)
    if (s.scheme == scheme) return s.port;
  return std::nullopt;
}

bool Url::special() const { return is_special(scheme); }

std::expected<Url, std::string> Url::parse(std::string_view text) {
  // Leading and trailing C0 controls and spaces go, and tabs and line breaks anywhere.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string input;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') input += c;

  Url url;
  std::size_t colon = input.find(':');
  if (input.empty() || !is_alpha(input[0]) || colon == std::string::npos)
    return std::unexpected(std::string(kRelative));
  // The text before the first ':' must be a scheme, and a host name can look like one:
  // "chat.example.com:8443" parses with the scheme "chat.example.com" and the path "8443".
  for (std::size_t i = 0; i < colon; ++i) {
    char c = input[i];
    if (!(is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'))
      return std::unexpected(std::string(kRelative));
    url.scheme += ascii_lower(c);
  }
  // `rest` is a view into `input`, which must not change from here on.
  std::string_view rest = std::string_view(input).substr(colon + 1);
  bool special = url.special();

  auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };
  auto is_authority_end = [&](char c) { return is_slash(c) || c == '?' || c == '#'; };
  bool file = url.scheme == "file";
  bool has_authority = false;
  if (special && !file) {
    // Any number of slashes, even none, lead to the host.
    while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
    has_authority = true;
  } else if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
    // Exactly two: "file:///etc" has an empty host and the path "/etc".
    rest.remove_prefix(2);
    has_authority = true;
  }
  if (has_authority) {
    std::size_t end = 0;
    while (end < rest.size() && !is_authority_end(rest[end])) ++end;
    if (auto ok = parse_authority(rest.substr(0, end), url); !ok) return std::unexpected(ok.error());
    if (!url.has_host() && !special) url.host_kind = HostKind::Opaque;
    rest.remove_prefix(end);
  }

  // The fragment is cut off before the query is looked for, since a '?' after '#' belongs to the
  // fragment.
  std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment.emplace();
    percent_encode(*url.fragment, rest.substr(hash + 1), EncodeSet::Fragment);
    rest = rest.substr(0, hash);
  }
  std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    // An empty query is still present, not absent, so the '?' of "/a?" comes back in target(). The
    // fragment is treated alike.
    url.query.emplace();
    percent_encode(*url.query, rest.substr(question + 1), special ? EncodeSet::SpecialQuery : EncodeSet::Query);
    rest = rest.substr(0, question);
  }
  if (special || rest.starts_with('/')) {
    url.path = parse_path(rest, special);
  } else {
    // A path that does not start with '/', as in "mailto:a@b", is one opaque text: it is not split
    // and its dots are not resolved.
    percent_encode(url.path, rest, EncodeSet::C0);
  }
  return url;
}

// Special and other schemes cannot be swapped, because host and path were parsed by the rules of
// one group. `next` is compared as it stands, so it must be in lower case. On false nothing has
// changed.
bool Url::set_scheme(std::string_view next) {
  if (is_special(next) != special()) return false;
  if (next == "file" && (!username.empty() || !password.empty() || port)) return false;
  scheme = next;
  // Keeps the rule that a default port is not stored: port 443 under http goes away on the change
  // to https.
  if (port && default_port(scheme) == *port) port.reset();
  return true;
}

std::optional<std::uint16_t> Url::port_or_known_default() const { return port ? port : default_port(scheme); }

std::string Url::text() const {
  std::string out = scheme + ':';
  if (has_host() || scheme == "file") {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out.append(1, ':').append(password);
      out += '@';
    }
    out += host;
    if (port) out.append(1, ':').append(std::to_string(*port));
  } else if (path.starts_with("//")) {
    // Without a host such a path would read back as one: "/." keeps it a path.
    out += "/.";
  }
  out += target();
  if (fragment) out.append(1, '#').append(*fragment);
  return out;
}

// The path and query without the fragment, the form an HTTP request line carries.
std::string Url::target() const {
  std::string out = path;
  if (query) out.append(1, '?').append(*query);
  return out;
}

}  // namespace qm::api
