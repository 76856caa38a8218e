#pragma once
// The desktop's file state, created empty at start-up and kept until exit: the transfer
// table, the picked files and pending pastes known to the page by token, and the image
// cache of the "qmfile" scheme. Each table has its own short lock; where both the picked
// and the paste table are needed, the picked one is taken first.

#include <filesystem>
#include <mutex>
#include <optional>

#include "files/paste.hpp"
#include "files/picked.hpp"
#include "files/preview_cache.hpp"
#include "files/transfer_table.hpp"

namespace qm::desktop::files {

class FileHub {
 public:
  TransferTable transfers;
  PickedTable picked;
  PasteTable pastes;
  PreviewCache previews;

  // The files of `tokens` in their order: picked ones, then complete pastes; the first token
  // that is neither fails the whole call.
  std::expected<std::vector<PickedFile>, std::string> get_picked(const std::vector<wire::Uuid>& tokens) const {
    auto picked_lock = picked.lock();
    auto paste_lock = pastes.lock();
    std::vector<PickedFile> out;
    for (const auto& t : tokens) {
      auto file = picked.find(t);
      if (!file) file = pastes.completed(t);
      if (!file) return std::unexpected(std::string(kPickedUnknown));
      out.push_back(std::move(*file));
    }
    return out;
  }
  // Pastes first (their files deleted), then picked files (the user's own stay untouched).
  void forget_picked(const std::vector<wire::Uuid>& tokens) {
    pastes.forget(tokens);
    picked.forget(tokens);
  }

  // Where downloads go instead of the desktop's Downloads folder (tools and tests).
  void set_download_folder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    download_folder_ = std::move(folder);
  }
  std::optional<std::filesystem::path> download_folder() const {
    std::lock_guard lock(mutex_);
    return download_folder_;
  }
  // Where pastes are kept instead of the desktop's cache folder.
  void set_cache_folder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    cache_folder_ = std::move(folder);
  }
  std::optional<std::filesystem::path> cache_folder() const {
    std::lock_guard lock(mutex_);
    return cache_folder_ ? cache_folder_ : default_cache_folder();
  }

  // At every end of a session: the picked files, the pastes (their files deleted unless
  // handed on) and the image cache go; running transfers are asked to stop (their entries
  // stay readable).
  void clear() {
    picked.clear();
    pastes.clear();
    transfers.cancel_all();
    previews.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> download_folder_;
  std::optional<std::filesystem::path> cache_folder_;
};

}  // namespace qm::desktop::files
