/*
 * Makes a foreign file name usable locally and reserves a free path for it. The name is first
 * cleaned, then split into stem and extension, and numbered candidates are tried until one is free
 * both as itself and with ".part". The empty ".part" file is the reservation: it stays on disk
 * after success, and other calls that meet it move on to the next number.
 */
#include "files/names.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "wire/text.hpp"

namespace qm::desktop::files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPart = ".part";
constexpr std::size_t kNameMax = 255;

// Decodes one UTF-8 character at `at`; a malformed byte counts as one character U+FFFD.
char32_t next_char(std::string_view s, std::size_t& at) {
  auto b = static_cast<unsigned char>(s[at]);
  // The lead byte's top bits give the length. For EA B0 80, EA >> 4 is 14, so three bytes: A from
  // the lead, then 30 and 00 from the others, make U+AC00.
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  // Only one byte is skipped, so the bytes after a malformed one are decoded afresh and a good
  // character there is kept.
  if (len == 0 || at + len > s.size() || !wire::valid_utf8(s.substr(at, len))) {
    ++at;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? b : b & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
  at += len;
  return cp;
}

// "/" and "\" are missing from the set because sanitize_file_name has already cut the name after
// the last of them.
bool replaced(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return true;
  return std::u32string_view(U"\"*:<>?|").find(c) != std::u32string_view::npos;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Only the part before the first dot counts, so "con.tar.gz" is reserved; COM1 to COM9 are
// matched, COM0 and COM10 are not.
bool reserved_device(std::string_view name) {
  std::string_view head = name.substr(0, name.find('.'));
  static constexpr std::array<std::string_view, 4> kPlain{"CON", "PRN", "AUX", "NUL"};
  for (auto r : kPlain)
    if (wire::iequals(head, r)) return true;
  if (head.size() == 4 && head[3] >= '1' && head[3] <= '9')
    return wire::iequals(head.substr(0, 3), "COM") || wire::iequals(head.substr(0, 3), "LPT");
  return false;
}

// Cuts `s` to at most `limit` bytes at a character boundary.
void cut_utf8(std::string& s, std::size_t limit) {
  if (s.size() <= limit) return;
  // s[at] is the first byte to be dropped. While it is a continuation byte the cut would split a
  // character, so it moves back to the lead byte: two three-byte characters cut at 4 leave 3
  // bytes.
  std::size_t at = limit;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  s.resize(at);
}

struct Split {
  std::string stem;
  std::string ext;  // with its dot, or empty
};

Split split_name(const std::string& name) {
  std::size_t dot = name.rfind('.');
  // "a.tar.gz" splits into "a.tar" and ".gz"; a name whose only dot comes first is all stem.
  if (dot == std::string::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

// The candidate for counter n (0: the name itself), its stem shortened so that the candidate
// with ".part" stays within one file-name component.
std::string candidate(const Split& split, unsigned n) {
  std::string tail = (n == 0 ? std::string() : " (" + std::to_string(n) + ")") + split.ext;
  std::string stem = split.stem;
  // 250 bytes remain beside ".part". For " (1).pdf", 8 bytes, the stem may keep 242; the number
  // and extension are left whole.
  std::size_t room = kNameMax - kPart.size();
  cut_utf8(stem, tail.size() < room ? room - tail.size() : 0);
  return stem + tail;
}

// Whether anything (a dangling link included) is at `p`; the error number when the folder
// cannot be searched.
std::expected<bool, int> exists_any(const fs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) == 0) return true;
  if (errno == ENOENT) return false;
  return std::unexpected(errno);
}

std::string cannot_create(int error) { return "파일을 만들 수 없습니다: " + system_text(error); }

}  // namespace

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string sanitize_file_name(std::string_view name) {
  if (std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string out;
  for (std::size_t at = 0; at < name.size();) {
    char32_t c = next_char(name, at);
    if (replaced(c))
      out += '_';
    else
      wire::append_utf8(out, c);
  }
  // The order matters: blanks go first, so that the dots behind them are reached. " ..a. . "
  // becomes "..a. .", then "..a", then "a".
  std::size_t b = 0, e = out.size();
  while (b < e && blank(out[b])) ++b;
  while (e > b && blank(out[e - 1])) --e;
  while (e > b && (out[e - 1] == '.' || out[e - 1] == ' ')) --e;
  while (b < e && out[b] == '.') ++b;
  out = out.substr(b, e - b);
  if (out.empty()) out = "file";
  // Done after trimming, which can uncover such a name: ".con" becomes "con" and then "_con".
  if (reserved_device(out)) out.insert(0, "_");
  if (out.size() + kPart.size() > kNameMax) {
    Split s = split_name(out);
    out = candidate(s, 0);
  }
  return out;
}

fs::path partial_path(const fs::path& path) {
  fs::path p = path;
  // += adds to the file name itself, where /= would make a new component.
  p += std::string(kPart);
  return p;
}

std::expected<fs::path, std::string> create_unique_file(const fs::path& folder, std::string_view name) {
  Split split = split_name(sanitize_file_name(name));
  for (unsigned n = 0;; ++n) {
    fs::path c = folder / candidate(split, n);
    auto taken = exists_any(c);
    if (!taken) return std::unexpected(cannot_create(taken.error()));
    if (*taken) continue;
    fs::path part = partial_path(c);
    // O_EXCL makes check and creation one step: of two callers with the same candidate, one gets
    // the file and the other sees EEXIST and tries the next number.
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(cannot_create(errno));
    }
    ::close(fd);
    // The final name may have appeared between the check and the reservation.
    taken = exists_any(c);
    // The reservation is given up both when the name is taken and when the check fails, so no
    // stray ".part" is left behind.
    if (!taken || *taken) ::unlink(part.c_str());
    if (!taken) return std::unexpected(cannot_create(taken.error()));
    if (*taken) continue;
    return c;
  }
}

}  // namespace qm::desktop::files
