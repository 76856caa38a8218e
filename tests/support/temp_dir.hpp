#pragma once
// A folder of one test's own under the temporary folder, removed with all it holds when the
// test's fixture goes: runs leave nothing behind, and parallel runs never share a folder.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace qm::testing {

struct TempDir {
  std::filesystem::path path;

  explicit TempDir(std::string_view prefix = "qm-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder: " + pattern);
    path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

}  // namespace qm::testing
