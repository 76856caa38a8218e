#pragma once
// The desktop's file state, created empty at start-up and kept until exit: the transfer
// table, the picked files and pending pastes known to the page by token, and the image
// cache of the "qmfile" scheme. Each table has its own short lock; where both the picked
// and the paste table are needed, the picked one is taken first.

#include <filesystem>
#include <mutex>
#include <optional>

#include "files/transfer_table.hpp"

namespace qm::desktop::files {

class FileHub {
 public:
  TransferTable transfers;

  // Where downloads go instead of the desktop's Downloads folder (tools and tests).
  void set_download_folder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    download_folder_ = std::move(folder);
  }
  std::optional<std::filesystem::path> download_folder() const {
    std::lock_guard lock(mutex_);
    return download_folder_;
  }

  // At every end of a session: running transfers are asked to stop (their entries stay).
  void clear() { transfers.cancel_all(); }

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> download_folder_;
};

}  // namespace qm::desktop::files
