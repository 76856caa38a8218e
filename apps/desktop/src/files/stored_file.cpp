/*
 * Reads and replaces whole files with plain system calls, turning failures into text through
 * `path_error`. Both operations retry calls interrupted by a signal and save errno before cleanup
 * can overwrite it.
 */
#include "files/stored_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qm::desktop::files {

namespace fs = std::filesystem;

std::string path_error(std::string_view what, const fs::path& path, int err) {
  std::string out(what);
  out.append(" ").append(path.string()).append(": ").append(std::strerror(err));
  return out;
}

std::expected<void, std::string> write_atomically(const fs::path& path, std::string_view bytes) {
  // The same folder means the same file system, which rename needs to replace the target in one
  // step.
  std::string temp = path.string() + ".XXXXXX";
  int fd = ::mkstemp(temp.data());  // 0600
  if (fd < 0) return std::unexpected(path_error("cannot write", path, errno));
  std::size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the new name on
  // incomplete content. `err` keeps the first failure, and the later steps still close the
  // descriptor but skip the rename.
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    return std::unexpected(path_error("cannot write", path, err));
  }
  return {};
}

std::expected<std::optional<std::string>, std::string> read_whole(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is a success without a value, distinct from an empty file, which gives an
    // empty string.
    if (errno == ENOENT) return std::optional<std::string>{};
    return std::unexpected(path_error("cannot read", path, errno));
  }
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return std::unexpected(path_error("cannot read", path, err));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(out));
}

}  // namespace qm::desktop::files
