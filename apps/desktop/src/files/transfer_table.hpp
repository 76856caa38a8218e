#pragma once
// The table every transfer of the desktop reports through: one entry per transfer id for the
// life of the process, with what cancels its work and where a finished download lies. Each
// event applied here is forwarded to the page as "transfer://event"; a completed receive
// also raises the "다운로드 완료" alert.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "api/http.hpp"
#include "base/sinks.hpp"
#include "files/transfer_event.hpp"

namespace qm::desktop::files {

using api::AbortFlag;

inline AbortFlag new_abort_flag() { return std::make_shared<std::atomic<bool>>(false); }

struct TransferEntry {
  std::string name;  // the file name of the latest "started"
  std::optional<std::filesystem::path> saved_path;
  AbortFlag abort;  // none once the transfer ended
  std::optional<TransferDirection> direction;
};

class TransferTable {
 public:
  // Replaces any earlier entry of `id`.
  void insert(const Uuid& id, TransferEntry entry);
  // Gives the entry of `id` its abort flag; nothing when there is no entry.
  void attach_abort(const Uuid& id, AbortFlag abort);
  // Sets where the transfer's file goes, creating the entry when needed (a receive prepared
  // before its "started").
  void set_saved_path(const Uuid& id, std::filesystem::path path);
  // Asks the transfer's work to stop; false for an unknown id or a transfer without work.
  bool cancel(const Uuid& id);
  // Asks every running transfer to stop; the entries stay.
  void cancel_all();
  // The saved path while a regular file is there.
  std::optional<std::filesystem::path> completed_path(const Uuid& id) const;
  std::optional<TransferEntry> entry(const Uuid& id) const;

  void apply_event(const shell::Sinks& sinks, const TransferEvent& event);

 private:
  mutable std::mutex mutex_;
  std::map<Uuid, TransferEntry> entries_;
};

// Throttles one transfer's progress: an event at most every 200 ms, and always the one at the
// exact total. The first report goes out at once.
class ProgressReporter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kInterval{200};

  ProgressReporter(
      TransferTable& table, const shell::Sinks& sinks, Uuid id, std::uint64_t total,
      Clock clock = [] { return std::chrono::steady_clock::now(); });
  void report(std::uint64_t bytes);

 private:
  TransferTable& table_;
  const shell::Sinks& sinks_;
  Uuid id_;
  std::uint64_t total_;
  Clock clock_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_emit_;
};

}  // namespace qm::desktop::files
