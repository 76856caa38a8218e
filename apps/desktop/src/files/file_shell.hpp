#pragma once
// What the file commands need of the desktop: the open and save dialogs, and showing or
// opening a file with the system. The application implements it with GTK, D-Bus and GIO;
// tests and qm-probe pass their own. Calls block until answered: run them off the workers.

#include <expected>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace qm::desktop::files {

struct OpenDialog {
  std::string title;
  bool multiple = true;
};

struct SaveDialog {
  std::string title;
  std::string proposed_name;
  std::string filter_name;
  std::string extension;  // the filter's one extension, without the dot
};

// How a save dialog ended.
struct SaveChosen {
  std::filesystem::path path;
};
struct SaveNotLocal {};
struct SaveCancelled {};
struct SaveFailed {};
using SaveAnswer = std::variant<SaveChosen, SaveNotLocal, SaveCancelled, SaveFailed>;

class FileShell {
 public:
  virtual ~FileShell() = default;
  // The chosen local paths, in the dialog's order; empty when cancelled.
  virtual std::vector<std::filesystem::path> pick_files(const OpenDialog& dialog) = 0;
  virtual SaveAnswer save_file(const SaveDialog& dialog) = 0;
  // Shows the file selected in its folder; the system's text on failure.
  virtual std::expected<void, std::string> reveal(const std::filesystem::path& file) = 0;
  // Opens the file with its default application.
  virtual std::expected<void, std::string> open(const std::filesystem::path& file) = 0;
};

}  // namespace qm::desktop::files
