#pragma once
// Putting a downloaded release in place of the executable. The download is received into a
// file of our own in a private folder beside the executable, verified there, and renamed
// over it, so the executable is always either the old file or the whole new one; a folder
// that an interrupted attempt left behind is removed by the next one.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace qm::desktop::shell {

// The file this process runs from: $APPIMAGE for an AppImage, else /proc/self/exe, with
// every link resolved.
std::expected<std::filesystem::path, std::string> running_executable();

// "<folder>/.<name>.update": where a release for `target` is received.
std::filesystem::path staging_folder(const std::filesystem::path& target);

// A release being received for `target`. Dropping it before `replace` removes the file and
// its folder; the target is untouched.
class Staging {
 public:
  // Follows links to the file `target` names, refuses one this user cannot replace (one
  // installed by a package manager, say), removes what an earlier attempt left, and creates
  // the folder (0700) and file (0600, only if it did not exist).
  static std::expected<Staging, std::string> open(const std::filesystem::path& target);
  ~Staging();
  Staging(Staging&& other) noexcept;
  Staging& operator=(Staging&&) = delete;
  Staging(const Staging&) = delete;

  std::expected<void, std::string> write(std::string_view piece);
  std::uint64_t size() const { return size_; }

  // Calls `check` with the bytes written, mapped from the open file.
  template <class F>
  auto with_contents(F check) const -> decltype(check(std::span<const std::uint8_t>()));

  // Gives the file the target's permissions, flushes it to disk and renames it over the
  // target; the folder is removed.
  std::expected<void, std::string> replace();

 private:
  Staging(std::filesystem::path target, std::filesystem::path folder, int fd)
      : target_(std::move(target)), folder_(std::move(folder)), fd_(fd) {}
  void discard();
  // Maps the file; empty with an error text on failure.
  std::expected<std::span<const std::uint8_t>, std::string> map() const;
  static void unmap(std::span<const std::uint8_t> bytes);

  std::filesystem::path target_;
  std::filesystem::path folder_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

template <class F>
auto Staging::with_contents(F check) const -> decltype(check(std::span<const std::uint8_t>())) {
  auto bytes = map();
  if (!bytes) return std::unexpected(bytes.error());
  auto result = check(*bytes);
  unmap(*bytes);
  return result;
}

// Starts `executable` in place of this process with the arguments this process was started
// with; every descriptor is closed on the way. Returns only on failure.
std::string restart_into(const std::filesystem::path& executable);

}  // namespace qm::desktop::shell
