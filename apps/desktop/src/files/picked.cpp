/*
 * Turns local paths into token-keyed records and reads image previews from them. Registration
 * checks a path, draws a token and stores the record in the table, while the caller gets the same
 * details without the path. Later calls go from token to record through `find`, and
 * `preview_picked_file` compares the file on disk with the size recorded then.
 */
#include "files/picked.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>

#include "files/mime.hpp"
#include "wire/random.hpp"

namespace qm::desktop::files {

namespace fs = std::filesystem;

namespace {

// Invalid bytes become U+FFFD.
std::string lossy_text(std::string_view s) {
  // A sequence cut off by the end is replaced byte by byte: "\xE2\x82" gives two U+FFFD, and
  // "a\xFFb" gives "a", U+FFFD, "b".
  std::string out;
  for (std::size_t at = 0; at < s.size();) {
    auto b = static_cast<unsigned char>(s[at]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len && at + len <= s.size() && wire::valid_utf8(s.substr(at, len))) {
      out.append(s.substr(at, len));
      at += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++at;
    }
  }
  return out;
}

constexpr std::array<std::string_view, 5> kPreviewable{"image/png", "image/gif", "image/bmp", "image/jpeg",
                                                       "image/webp"};

}  // namespace

std::optional<PickedFile> register_picked_path(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string last = path.filename().string();
  if (last.empty()) return std::nullopt;
  // The name may differ from the path's bytes after replacement, so the file is opened through
  // `path`, not `name`.
  std::string name = lossy_text(last);
  return PickedFile{path, name, guess_mime_type(name), wire::new_uuid_v4(), static_cast<std::uint64_t>(st.st_size)};
}

std::vector<PickedFileInfo> PickedTable::register_paths(const std::vector<fs::path>& paths) {
  std::vector<PickedFileInfo> out;
  std::lock_guard lock(mutex_);
  // Checked once before the batch: 500 entries stay, 501 are dropped with their tokens, and one
  // large batch may pass the bound without losing its own tokens.
  if (files_.size() > kBound) files_.clear();
  for (const auto& p : paths) {
    auto file = register_picked_path(p);
    if (!file) continue;
    out.push_back({file->token, file->name, file->size, file->content_type});
    files_.emplace(file->token, std::move(*file));
  }
  return out;
}

std::optional<PickedFile> PickedTable::find(const wire::Uuid& token) const {
  auto it = files_.find(token);
  if (it == files_.end()) return std::nullopt;
  // A copy, so the caller can release the lock before slow file work.
  return it->second;
}

void PickedTable::forget(const std::vector<wire::Uuid>& tokens) {
  std::lock_guard lock(mutex_);
  for (const auto& t : tokens) files_.erase(t);
}

void PickedTable::clear() {
  std::lock_guard lock(mutex_);
  files_.clear();
}

std::expected<std::vector<std::uint8_t>, std::string> preview_picked_file(const PickedFile& file) {
  if (std::find(kPreviewable.begin(), kPreviewable.end(), file.content_type) == kPreviewable.end() ||
      file.size > kPreviewLimit)
    return std::unexpected(std::string("미리 볼 수 없는 파일입니다."));
  std::ifstream in(file.path, std::ios::binary);
  if (!in) return std::unexpected(std::string("미리보기를 읽지 못했습니다."));
  // One byte more than recorded shows a file that grew.
  std::vector<std::uint8_t> bytes(file.size + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file of the recorded size ends the read early, which sets eofbit and failbit but not badbit.
  // With 10 bytes recorded, 11 are requested: reading 10 passes, while 9 or 11 means a change.
  if (in.bad()) return std::unexpected(std::string("미리보기를 읽지 못했습니다."));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() != file.size) return std::unexpected(std::string("파일이 변경되었습니다."));
  return bytes;
}

}  // namespace qm::desktop::files
