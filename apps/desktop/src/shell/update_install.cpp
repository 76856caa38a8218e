/*
 * Receives a release into a private folder beside the executable, swaps it in with a single rename
 * and starts it in place of the running process. A Staging is opened, written piece by piece, read
 * back if the signature needs the contents, and then replaces the target. Its descriptor doubles
 * as its state: -1 means that nothing is left to clean up, after a move as after a finished
 * replacement. Failures come back as text with the system's reason.
 */
#include "shell/update_install.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace qm::desktop::shell {

namespace fs = std::filesystem;

namespace {

// errno is read as a default argument, at the call, before the string work in here could change
// it.
std::string failed(std::string_view what, const fs::path& path, int error = errno) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Opened without following a link; -1 on failure.
int open_folder(const fs::path& folder) { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Flushes the folder's entries, which an fsync of a file inside it does not cover.
bool sync_folder(const fs::path& folder) {
  int fd = open_folder(folder);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::expected<fs::path, std::string> running_executable() {
  fs::path from = "/proc/self/exe";
  // Within an AppImage /proc/self/exe names the program inside the mounted image, while the image
  // file is what has to be replaced. An empty variable counts as unset.
  if (const char* image = std::getenv("APPIMAGE"); image && *image) from = image;
  std::error_code ec;
  fs::path resolved = fs::canonical(from, ec);
  if (ec) return std::unexpected("cannot find the running executable " + from.string() + ": " + ec.message());
  return resolved;
}

// For "/opt/x/app" this is "/opt/x/.app.update". Lying beside the target keeps the final rename
// within one directory tree, and the fixed name lets the next attempt find leftovers.
fs::path staging_folder(const fs::path& target) {
  return target.parent_path() / ("." + target.filename().string() + ".update");
}

std::expected<Staging, std::string> Staging::open(const fs::path& given) {
  // A link is followed: the file it names is the one replaced.
  std::error_code ec;
  fs::path target = fs::canonical(given, ec);
  if (ec) return std::unexpected("cannot find " + given.string() + ": " + ec.message());
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return std::unexpected(failed("cannot read", target));
  if (!S_ISREG(st.st_mode)) return std::unexpected(target.string() + " is not a regular file");
  fs::path folder = staging_folder(target);
  // The rename needs write and search permission on the folder; write permission on the file is
  // demanded as well, before anything is created.
  if (::access(target.c_str(), W_OK) != 0 || ::access(target.parent_path().c_str(), W_OK | X_OK) != 0)
    return std::unexpected(target.string() +
                           " cannot be replaced by this user; update it with the package manager that installed it");

  fs::remove_all(folder, ec);  // what an interrupted attempt left
  if (ec) return std::unexpected("cannot remove " + folder.string() + ": " + ec.message());
  // mkdir fails on an existing name, so leftovers must be gone first and the folder is sure to be
  // newly made.
  if (::mkdir(folder.c_str(), 0700) != 0) return std::unexpected(failed("cannot create", folder));
  fs::path file = folder / target.filename();
  // Opened for reading too, because the contents are later mapped through this same descriptor.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Built before the cleanup, which could overwrite errno.
    std::string error = failed("cannot create", file);
    fs::remove_all(folder, ec);
    return std::unexpected(error);
  }
  return Staging(target, folder, fd);
}

// The source gives up its descriptor; otherwise its destructor would delete the folder the new
// object is using.
Staging::Staging(Staging&& other) noexcept
    : target_(std::move(other.target_)),
      folder_(std::move(other.folder_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_) {}

Staging::~Staging() { discard(); }

void Staging::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

std::expected<void, std::string> Staging::write(std::string_view piece) {
  // A write may take only part of the piece: after 4 of 10 bytes the loop goes on with the other
  // 6. An interrupted call is repeated, and a count of zero is an error, so the loop cannot spin.
  while (!piece.empty()) {
    ssize_t n = ::write(fd_, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(failed("cannot write", folder_ / target_.filename()));
    piece.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
  return {};
}

std::expected<std::span<const std::uint8_t>, std::string> Staging::map() const {
  // mmap rejects a length of zero, so an empty file becomes an empty span, which unmap skips.
  if (size_ == 0) return std::span<const std::uint8_t>();
  void* at = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
  if (at == MAP_FAILED) return std::unexpected(failed("cannot map", folder_ / target_.filename()));
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(at), size_);
}

void Staging::unmap(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty()) ::munmap(const_cast<std::uint8_t*>(bytes.data()), bytes.size());
}

std::expected<void, std::string> Staging::replace() {
  fs::path file = folder_ / target_.filename();
  struct stat st {};
  if (::stat(target_.c_str(), &st) != 0) return std::unexpected(failed("cannot read", target_));
  // The file was created with 0600 and would not be executable. Only the permission bits are taken
  // over: 0100755 gives 0755.
  if (::fchmod(fd_, st.st_mode & 0777) != 0) return std::unexpected(failed("cannot set the mode of", file));
  // The contents must reach the disk before the rename, or a crash could leave the target's name
  // on an incomplete file.
  if (::fsync(fd_) != 0) return std::unexpected(failed("cannot flush", file));
  if (::rename(file.c_str(), target_.c_str()) != 0) return std::unexpected(failed("cannot replace", target_));
  ::close(fd_);
  // Keeps the destructor from discarding; on the failures above the descriptor is still set, so it
  // cleans up.
  fd_ = -1;
  // The new name is on disk once its folder is; the staging folder is empty now.
  sync_folder(target_.parent_path());
  ::rmdir(folder_.c_str());
  return {};
}

std::string restart_into(const fs::path& executable) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string cmdline{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> args;
  // Each argument ends in a zero byte: "app\0-x\0" gives "app" and "-x", and the last zero moves
  // start to the end. Empty arguments are kept.
  for (std::size_t start = 0; start < cmdline.size();) {
    std::size_t end = cmdline.find('\0', start);
    if (end == std::string::npos) end = cmdline.size();
    args.emplace_back(cmdline.substr(start, end - start));
    start = end + 1;
  }
  if (args.empty()) args.push_back(executable.string());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // These pointers lead into args, which must not change until execv.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Nothing this process holds open (the single-instance bus name among it) may outlive it.
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execv(executable.c_str(), argv.data());
  // Reached only when execv failed. The descriptors were merely marked to close on exec, so this
  // process can still use them.
  return failed("cannot start", executable);
}

}  // namespace qm::desktop::shell
