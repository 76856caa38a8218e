#pragma once
// The probe's file dialogs answer from its command line; showing and opening files goes to
// the system as in the application.

#include <functional>
#include <optional>

#include "files/file_shell.hpp"
#include "platform/file_opener.hpp"

namespace qm::probe {

struct ProbeFileShell : desktop::files::FileShell {
  std::vector<std::filesystem::path> picked;
  std::function<desktop::files::SaveAnswer(const desktop::files::SaveDialog&)> on_save = [](const auto&) {
    return desktop::files::SaveAnswer{desktop::files::SaveCancelled{}};
  };

  std::vector<std::filesystem::path> pick_files(const desktop::files::OpenDialog&) override { return picked; }
  desktop::files::SaveAnswer save_file(const desktop::files::SaveDialog& d) override { return on_save(d); }
  std::expected<void, std::string> reveal(const std::filesystem::path& file) override {
    return desktop::platform::reveal_file(file);
  }
  std::expected<void, std::string> open(const std::filesystem::path& file) override {
    return desktop::platform::open_file(file);
  }
};

}  // namespace qm::probe
