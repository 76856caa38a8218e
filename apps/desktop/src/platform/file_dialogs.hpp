#pragma once
// The application's file services: GTK's native open and save dialogs, run on the main
// thread while the caller waits, and the system's file manager and default applications.

#include <functional>

#include "files/file_shell.hpp"

// GTK's own window type, named here so that this header needs no GTK headers.
typedef struct _GtkWindow GtkWindow;  // NOLINT(bugprone-reserved-identifier)

namespace qm::desktop::platform {

class GtkFileShell final : public files::FileShell {
 public:
  // `parent` answers the window labelled "main" (or null), asked on the main thread.
  explicit GtkFileShell(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

  std::vector<std::filesystem::path> pick_files(const files::OpenDialog& dialog) override;
  files::SaveAnswer save_file(const files::SaveDialog& dialog) override;
  std::expected<void, std::string> reveal(const std::filesystem::path& file) override;
  std::expected<void, std::string> open(const std::filesystem::path& file) override;

 private:
  std::function<GtkWindow*()> parent_;
};

}  // namespace qm::desktop::platform
