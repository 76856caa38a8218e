/*
 * Converts prepared contact content into the bytes of an export format, and names, checks and
 * writes the target file. contact_format is the one source of the extension, used both for the
 * proposed name and for checking the chosen one. The functions share no state: encoding yields a
 * byte string, and write_replacing stores any such bytes without knowing their format.
 */
#include "files/org_export.hpp"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files/names.hpp"
#include "wire/base64.hpp"
#include "wire/text.hpp"

namespace qm::desktop::files {

namespace fs = std::filesystem;

ContactFormat contact_format(ContactFile f) {
  switch (f) {
    case ContactFile::Xlsx:
      return {"Excel 통합 문서", "xlsx"};
    // The two CSV kinds differ only in their encoding, so they share one filter and extension.
    case ContactFile::Csv:
    case ContactFile::Cp949:
      return {"CSV 연락처", "csv"};
    case ContactFile::Vcf:
      return {"vCard 연락처", "vcf"};
  }
  return {"", ""};
}

namespace {

constexpr std::string_view kNoCp949 = "CP949로 표현할 수 없는 문자가 있습니다. CSV 인코딩을 UTF-8로 바꿔 주세요.";

// Every character converted or none: a character without a CP949 form fails the whole text.
std::optional<std::string> to_cp949(std::string_view utf8) {
  if (!wire::valid_utf8(utf8)) return std::nullopt;
  iconv_t cd = iconv_open("CP949", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Large enough for the whole result: CP949 needs at most two bytes for a character, and each
  // character has at least one byte in UTF-8.
  std::string out(utf8.size() * 2 + 16, '\0');
  // iconv's signature wants a non-const pointer, though it does not write to the input.
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* at = out.data();
  std::size_t out_left = out.size();
  std::size_t r = iconv(cd, &in, &in_left, &at, &out_left);
  if (r != static_cast<std::size_t>(-1)) r = iconv(cd, nullptr, nullptr, &at, &out_left);
  iconv_close(cd);
  // A count above zero means irreversible conversions: refused as well.
  if (r != 0 || in_left != 0) return std::nullopt;
  // iconv counts out_left down as it writes, so the difference is the length used.
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

std::expected<std::string, std::string> encode_content(ContactFile format, std::string_view content) {
  switch (format) {
    case ContactFile::Xlsx:
      if (auto bytes = wire::decode_base64(content)) return *bytes;
      return std::unexpected(std::string("Excel 파일을 만들 수 없습니다."));
    case ContactFile::Csv:
      // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
      return "\xEF\xBB\xBF" + std::string(content);
    case ContactFile::Cp949:
      if (auto bytes = to_cp949(content)) return *bytes;
      return std::unexpected(std::string(kNoCp949));
    case ContactFile::Vcf:
      return std::string(content);
  }
  return std::unexpected(std::string("internal: unknown export format"));
}

std::string default_export_name(ContactFile format, std::optional<std::uint32_t> part, const std::tm& date) {
  char day[16];
  std::strftime(day, sizeof day, "%Y%m%d", &date);
  std::string name = "조직도_" + std::string(day);
  if (part) {
    char p[16];
    // Two digits are a minimum: 3 gives "_03" and 123 gives "_123". The largest part has ten
    // digits, which still fits the buffer.
    std::snprintf(p, sizeof p, "_%02u", *part);
    name += p;
  }
  return name + "." + std::string(contact_format(format).extension);
}

std::string extension_problem(ContactFile format, const fs::path& chosen) {
  std::string name = chosen.filename().string();
  std::string_view want = contact_format(format).extension;
  std::size_t dot = name.rfind('.');
  // "list.CSV" passes for "csv"; a bare ".csv" does not, as its dot comes first.
  if (dot != std::string::npos && dot != 0 && wire::iequals(std::string_view(name).substr(dot + 1), want)) return {};
  return "파일 이름 끝에 ." + std::string(want) + " 확장자를 붙여 주세요.";
}

// The target keeps its old content until the rename, which replaces it in one step. That needs
// both names on one file system, hence the temporary file in the same folder.
std::expected<void, std::string> write_replacing(const fs::path& path, std::string_view bytes) {
  auto fail = [](int e) { return std::unexpected("파일을 저장하지 못했습니다. " + system_text(e)); };
  std::string tmpl = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  // mkstemp fills in the X's within tmpl itself, so from here on tmpl names the real file for the
  // unlink and rename calls.
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return fail(errno);
  // Takes the error number as an argument because close and unlink may change errno.
  auto undo = [&](int e) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    return fail(e);
  };
  for (std::string_view rest = bytes; !rest.empty();) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return undo(errno);
    // A write may take only part: after 4096 of 10000 bytes the next round sends the remaining
    // 5904.
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // mkstemp creates the file for its owner only, so the usual mode is set here. Syncing before the
  // rename keeps a crash from leaving the final name on unwritten data.
  if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) return undo(errno);
  // undo is not used from here on, since the descriptor must not be closed a second time.
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(tmpl.c_str());
    return fail(e);
  }
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmpl.c_str());
    return fail(e);
  }
  return {};
}

}  // namespace qm::desktop::files
