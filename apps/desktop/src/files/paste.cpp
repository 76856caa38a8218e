/*
 * Collects pasted data from the page into files, chunk by chunk. begin creates an empty file and a
 * table entry under a new token, append adds chunks in order, and completed hands the file out
 * once it has its announced size. The table entry owns the file: destroying the entry deletes it,
 * unless release_for_sending has marked it to be kept. The mutex guards the table and also covers
 * the file work of begin and append.
 */
#include "files/paste.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "api/http.hpp"
#include "base/app_identifier.hpp"
#include "files/mime.hpp"
#include "files/names.hpp"
#include "wire/random.hpp"

namespace qm::desktop::files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kImageTypes[] = {"image/jpeg", "image/png", "image/gif", "image/webp", "image/bmp"};

std::unexpected<std::string> refuse(std::string_view text) { return std::unexpected(std::string(text)); }

}  // namespace

// Hands over the duty to delete the file. begin moves a temporary into the map, and without moved_
// that temporary's destructor would still act as the owner.
PendingPaste::PendingPaste(PendingPaste&& o) noexcept
    : token(o.token),
      path(std::move(o.path)),
      name(std::move(o.name)),
      content_type(std::move(o.content_type)),
      size(o.size),
      keep(o.keep) {
  o.moved_ = true;
}

PendingPaste::~PendingPaste() {
  if (moved_ || keep) return;
  // The overload with an error code is used because a destructor must not throw; a file already
  // gone is no problem.
  std::error_code ec;
  fs::remove(path, ec);
}

std::expected<wire::Uuid, std::string> PasteTable::begin(const fs::path& folder, std::string_view name,
                                                         std::uint64_t size, std::string_view content_type) {
  std::lock_guard lock(mutex_);
  // An empty paste is refused at once, as append takes no empty chunk.
  if (size == 0 || pastes_.size() >= kPasteTableBound) return refuse(kPasteUnreadable);
  wire::Uuid token = wire::new_uuid_v4();
  std::string clean = sanitize_file_name(name);
  // Only the listed image types are taken from the caller; for others the type is guessed from the
  // cleaned name.
  bool image = std::find(std::begin(kImageTypes), std::end(kImageTypes), content_type) != std::end(kImageTypes);
  std::string type = image ? std::string(content_type) : guess_mime_type(clean);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return refuse(kPasteStorage);
  // The token is the file's name on disk and the given name is kept only in the entry, so equal
  // names cannot collide and clean_leftover_pastes can recognise these files.
  fs::path path = folder / token.to_string();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return refuse(kPasteStorage);
  ::close(fd);
  pastes_.emplace(token, PendingPaste(token, path, std::move(clean), std::move(type), size));
  return token;
}

std::expected<void, std::string> PasteTable::append(const wire::Uuid& token, std::uint64_t offset,
                                                    std::span<const std::uint8_t> chunk) {
  std::lock_guard lock(mutex_);
  auto it = pastes_.find(token);
  if (it == pastes_.end()) return refuse(kPasteUnreadable);
  const PendingPaste& p = it->second;
  if (chunk.empty() || chunk.size() > kPasteChunkLimit) return refuse(kPasteUnreadable);
  // The first test keeps the subtraction from wrapping, and no sum is formed that could overflow:
  // with size 10 and offset 8, a chunk of 3 is refused because only 2 bytes remain.
  if (offset > p.size || chunk.size() > p.size - offset) return refuse(kPasteUnreadable);
  int fd = ::open(p.path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return refuse(kPasteStorage);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return refuse(kPasteStorage);
  }
  // The file's length is the only record of progress. A chunk must start exactly where the file
  // ends, so a repeated or skipped one is refused and not written in the wrong place.
  if (static_cast<std::uint64_t>(st.st_size) != offset) {
    ::close(fd);
    return refuse(kPasteUnreadable);
  }
  std::span<const std::uint8_t> rest = chunk;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return refuse(kPasteStorage);
    }
    rest = rest.subspan(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) return refuse(kPasteStorage);
  return {};
}

// Takes no lock itself: the caller must hold the one from lock() during the call, as
// FileHub::get_picked does. A paste whose file is gone or not yet full counts as unknown.
std::optional<PickedFile> PasteTable::completed(const wire::Uuid& token) const {
  auto it = pastes_.find(token);
  if (it == pastes_.end()) return std::nullopt;
  const PendingPaste& p = it->second;
  struct stat st;
  if (::stat(p.path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != p.size) return std::nullopt;
  return PickedFile{p.path, p.name, p.content_type, p.token, p.size};
}

void PasteTable::forget(const std::vector<wire::Uuid>& tokens) {
  std::lock_guard lock(mutex_);
  for (const auto& t : tokens) pastes_.erase(t);
}

void PasteTable::release_for_sending(const std::vector<wire::Uuid>& tokens) {
  std::lock_guard lock(mutex_);
  for (const auto& t : tokens)
    if (auto it = pastes_.find(t); it != pastes_.end()) {
      // Must come before the erase, which runs the destructor that would otherwise delete the
      // file.
      it->second.keep = true;
      pastes_.erase(it);
    }
}

void PasteTable::clear() {
  std::map<wire::Uuid, PendingPaste> old;
  {
    std::lock_guard lock(mutex_);
    // The entries move to a local declared outside the locked block, so their files are deleted
    // after the mutex is released and other calls need not wait for the disk.
    old.swap(pastes_);
  }
}

fs::path paste_folder(const fs::path& cache_folder, const wire::Uuid& user) {
  return cache_folder / "clipboard" / user.to_string();
}

std::optional<fs::path> default_cache_folder() {
  const char* dir = g_get_user_cache_dir();
  if (!dir || !*dir) return std::nullopt;
  return fs::path(dir) / std::string(shell::kAppIdentifier);
}

void clean_leftover_pastes(const fs::path& folder, const std::set<fs::path>& keep) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A folder that is missing or cannot be opened means there is nothing to clean.
  if (ec) return;
  for (const auto& entry : it) {
    // Only names that parse as a token are touched; other files in the folder stay.
    if (!wire::Uuid::parse(entry.path().filename().string())) continue;
    // Whole paths are compared, so the entries of keep must be spelled with the same folder path
    // as the one passed in.
    if (keep.contains(entry.path())) continue;
    std::error_code ignored;
    fs::remove(entry.path(), ignored);
  }
}

std::optional<std::uint64_t> parse_offset(std::string_view text) {
  if (!api::valid_header_value(text)) return std::nullopt;
  // std::from_chars refuses a plus sign, so one is removed first: "+12" gives 12, while "++12" and
  // "+" give none.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The digits are already checked, so what remains to catch is a number too large for 64 bits.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace qm::desktop::files
