/*
 * Reads the server's release description and decides whether it offers something newer than this
 * build. The JSON becomes a Manifest, its version is parsed and compared by the rules of Semantic
 * Versioning, and only a newer release has its notes, date and download for this platform
 * examined. The functions keep no state between calls and report bad input as text, to which the
 * callers add where it occurred. The architecture name serves both the check address and the key
 * under which the download is looked up.
 */
#include "shell/update_release.hpp"

#include <algorithm>
#include <charconv>

#include "wire/json.hpp"
#include "wire/timestamp.hpp"
#include "wire/value.hpp"

namespace qm::desktop::shell {

namespace {

// Empty text is not a number; all_of alone would accept it.
bool is_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// Refusing empty text is what rejects "1.0.0-" and "1.0.0-a..b", whose split yields an empty part.
bool is_identifier(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

// Gives at least one part and keeps empty ones: "1..2" becomes "1", "" and "2". The parts are
// views into `s`, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t end = s.find(sep, start);
    parts.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::expected<std::uint64_t, std::string> number(std::string_view s, std::string_view what) {
  std::uint64_t n = 0;
  if (!is_digits(s)) return std::unexpected(std::string(what) + " is not a number");
  // "0" passes, "01" does not.
  if (s.size() > 1 && s[0] == '0') return std::unexpected(std::string(what) + " has a leading zero");
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The digits are already checked, so what remains is overflow: 18446744073709551615 still fits,
  // one more does not.
  if (ec != std::errc() || end != s.data() + s.size()) return std::unexpected(std::string(what) + " is too large");
  return n;
}

// Empty text counts as blank too.
bool blank(std::string_view s) {
  return std::ranges::all_of(
      s, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; });
}

struct PlatformRelease {
  std::string url;
  std::string signature;
  static constexpr std::string_view wire_name = "PlatformRelease";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("url", &PlatformRelease::url), field("signature", &PlatformRelease::signature)};
  }
};

// Takes both shapes of a description: a "platforms" object with an entry per platform, or one url
// and signature at the top. Every member is optional here; read_release and download_for decide
// what is required and word the error.
struct Manifest {
  std::optional<std::string> version;
  std::optional<std::string> name;  // older servers name the version so
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  // Held undecoded, so that only this platform's entry is read as a PlatformRelease and a
  // malformed entry for another one does no harm.
  std::optional<wire::Value> platforms;
  std::optional<std::string> url;
  std::optional<std::string> signature;
  static constexpr std::string_view wire_name = "Manifest";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("version", &Manifest::version),     field("name", &Manifest::name),
                      field("notes", &Manifest::notes),         field("pub_date", &Manifest::pub_date),
                      field("platforms", &Manifest::platforms), field("url", &Manifest::url),
                      field("signature", &Manifest::signature)};
  }
};

// Moves the url and signature out of the manifest in the single-download shape, so it is called
// last and once.
std::expected<PlatformRelease, std::string> download_for(Manifest& m, std::string_view platform) {
  // The top-level pair counts only without "platforms"; when that is present but lacks this
  // platform, there is no falling back.
  if (!m.platforms) {
    if (!m.url || !m.signature) return std::unexpected("the release names no download");
    return PlatformRelease{std::move(*m.url), std::move(*m.signature)};
  }
  const auto* entries = m.platforms->get_if<wire::Value::Object>();
  if (!entries) return std::unexpected("\"platforms\" is not an object");
  const wire::Value* entry = nullptr;
  // The loop does not stop at a match, so if a key occurs twice the last entry counts.
  for (const auto& [key, value] : *entries)
    if (key == platform) entry = &value;
  if (!entry) return std::unexpected("no release for the platform " + std::string(platform));
  auto read = wire::from_held<PlatformRelease>(*entry);
  if (!read) return std::unexpected("the release for " + std::string(platform) + ": " + read.error().text());
  return std::move(*read);
}

}  // namespace

std::expected<Version, std::string> Version::parse(std::string_view text) {
  Version v;
  std::string_view core = text;
  // Build metadata is cut off first because it may itself contain "-": in "1.2.3+a-b" there is no
  // pre-release.
  if (std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    std::string_view build = core.substr(plus + 1);
    if (!std::ranges::all_of(split(build, '.'), is_identifier))
      return std::unexpected("invalid build metadata in \"" + std::string(text) + "\"");
    v.build = build;
    core = core.substr(0, plus);
  }
  // Only the first "-" separates, so "1.2.3-rc-1" has the single identifier "rc-1".
  if (std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    for (auto id : split(core.substr(dash + 1), '.')) {
      // Leading zeros are refused only in purely numeric identifiers: "01" fails, while "0" and
      // "0a" pass.
      if (!is_identifier(id) || (is_digits(id) && id.size() > 1 && id[0] == '0'))
        return std::unexpected("invalid pre-release in \"" + std::string(text) + "\"");
      v.pre_release.emplace_back(id);
    }
    core = core.substr(0, dash);
  }
  auto parts = split(core, '.');
  if (parts.size() != 3) return std::unexpected("\"" + std::string(text) + "\" is not MAJOR.MINOR.PATCH");
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  constexpr std::string_view names[] = {"the major version", "the minor version", "the patch version"};
  for (std::size_t i = 0; i < 3; ++i) {
    auto n = number(parts[i], names[i]);
    if (!n) return std::unexpected(n.error() + " in \"" + std::string(text) + "\"");
    *fields[i] = *n;
  }
  return v;
}

std::string Version::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  // The first identifier follows "-", the others ".": "rc" and "1" after 1.2.0 give "1.2.0-rc.1".
  for (std::size_t i = 0; i < pre_release.size(); ++i) out.append(i == 0 ? "-" : ".").append(pre_release[i]);
  if (!build.empty()) out.append("+").append(build);
  return out;
}

// Build metadata takes no part, so 1.0.0+a and 1.0.0+b rank equal and neither is offered as an
// update to the other.
std::strong_ordering Version::precedence(const Version& other) const {
  if (auto c = std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch); std::is_neq(c))
    return c;
  // A pre-release comes before its release.
  if (pre_release.empty() != other.pre_release.empty())
    return pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (std::size_t i = 0; i < std::min(pre_release.size(), other.pre_release.size()); ++i) {
    const std::string& a = pre_release[i];
    const std::string& b = other.pre_release[i];
    // For 9 against 10 the sizes 1 and 2 decide, where plain text order would put "10" first. No
    // conversion is needed, so long numbers cannot overflow.
    bool an = is_digits(a), bn = is_digits(b);
    // Numeric identifiers compare as numbers (no leading zeros: longer is larger) and come
    // before alphanumeric ones, which compare as ASCII text.
    std::strong_ordering c =
        an && bn   ? std::tuple(a.size(), std::string_view(a)) <=> std::tuple(b.size(), std::string_view(b))
        : an != bn ? (an ? std::strong_ordering::less : std::strong_ordering::greater)
                   : a <=> b;
    if (std::is_neq(c)) return c;
  }
  // With all shared identifiers equal the longer list is newer: "rc" comes before "rc.1".
  return pre_release.size() <=> other.pre_release.size();
}

std::string_view build_architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7l";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
#error "name this architecture as uname -m does"
#endif
}

// On x86_64 this is "linux-x86_64", which must match a key in "platforms" exactly.
std::string platform_key() { return "linux-" + std::string(build_architecture()); }

std::expected<std::optional<Release>, std::string> read_release(std::string_view json, std::string_view platform,
                                                                const Version& current) {
  auto manifest = wire::from_text<Manifest>(json);
  if (!manifest) return std::unexpected("the release description does not read: " + manifest.error().text());
  Manifest& m = *manifest;
  // "version" wins when both are given; "name" is only the substitute.
  const std::optional<std::string>& named = m.version ? m.version : m.name;
  if (!named) return std::unexpected("the release names no version");
  std::string_view offered = *named;
  while (offered.starts_with('v')) offered.remove_prefix(1);
  auto version = Version::parse(offered);
  if (!version) return std::unexpected("the release's version: " + version.error());
  // An equal or older version ends here as no update, even if its date or download would not read.
  if (version->precedence(current) != std::strong_ordering::greater) return std::nullopt;

  Release r;
  r.version = std::move(*version);
  if (m.notes && !blank(*m.notes)) r.notes = std::move(m.notes);
  // A missing date is accepted, but one that does not parse fails the whole release.
  if (m.pub_date) {
    auto date = format_release_date(*m.pub_date);
    if (!date) return std::unexpected("the release's pub_date: " + date.error());
    r.date = std::move(*date);
  }
  auto download = download_for(m, platform);
  if (!download) return std::unexpected(download.error());
  r.url = std::move(download->url);
  r.signature = std::move(download->signature);
  return r;
}

// Rewrites the time without converting it to another zone: "T09:03:07.250+09:00" after the date
// becomes " 9:03:07.25 +09:00:00".
std::expected<std::string, std::string> format_release_date(std::string_view rfc3339) {
  auto instant = wire::Timestamp::parse(rfc3339);
  if (!instant) return std::unexpected(instant.error());
  // It parsed, so the text is "YYYY-MM-DDTHH:MM:SS", an optional fraction, then "Z" or an
  // offset "+HH:MM" / "-HH:MM": its fields are already the local ones.
  std::string_view text = rfc3339;
  auto digit = [&](std::size_t i) { return text[i] - '0'; };
  std::uint32_t nanos = instant->nanos % 1'000'000'000;  // a leap second keeps its ":60"
  std::string fraction = std::to_string(nanos);
  // Restores the leading zeros lost as a number: 50000000 becomes "050000000" and, trimmed, "05".
  // The remainder above has at most nine digits, so the count cannot go below zero; a zero
  // fraction stays "0".
  fraction.insert(0, 9 - fraction.size(), '0');
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();

  std::string out(text.substr(0, 10));
  // Going through a number drops the hour's leading zero; the six characters from position 13 are
  // ":MM:SS".
  out.append(" ").append(std::to_string(digit(11) * 10 + digit(12))).append(text.substr(13, 6));
  out.append(".").append(fraction);
  // An offset fills the last six characters and gains ":00" for seconds; "Z" in either case is
  // written out as zero.
  char last = text.back();
  if (last == 'Z' || last == 'z')
    out.append(" +00:00:00");
  else
    out.append(" ").append(text.substr(text.size() - 6)).append(":00");
  return out;
}

}  // namespace qm::desktop::shell
