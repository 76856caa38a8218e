/*
 * Keeps one entry per transfer id under a single mutex and turns each transfer event into an
 * update of that entry followed by a message to the page. Work on other threads shares an abort
 * flag with its entry, so a cancel only raises the flag and the work ends by itself. Calls to the
 * sinks and to the file system are made with the mutex released. The progress reporter sits in
 * front of the table and drops reports that come too soon.
 */
#include "files/transfer_table.hpp"

#include "wire/json.hpp"

namespace qm::desktop::files {

namespace fs = std::filesystem;

void TransferTable::insert(const Uuid& id, TransferEntry entry) {
  std::lock_guard lock(mutex_);
  entries_[id] = std::move(entry);
}

void TransferTable::attach_abort(const Uuid& id, AbortFlag abort) {
  std::lock_guard lock(mutex_);
  // Looks the id up instead of using operator[], so a flag for an unknown id creates no entry.
  if (auto it = entries_.find(id); it != entries_.end()) it->second.abort = std::move(abort);
}

void TransferTable::set_saved_path(const Uuid& id, fs::path path) {
  std::lock_guard lock(mutex_);
  entries_[id].saved_path = std::move(path);
}

bool TransferTable::cancel(const Uuid& id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end() || !it->second.abort) return false;
  it->second.abort->store(true);
  return true;
}

void TransferTable::cancel_all() {
  std::lock_guard lock(mutex_);
  for (auto& [id, entry] : entries_)
    if (entry.abort) entry.abort->store(true);
}

// Copies the path under the lock and checks the disk after it, so a slow disk does not hold up
// other transfers. The error_code overload turns a failed check into "no file" instead of an
// exception.
std::optional<fs::path> TransferTable::completed_path(const Uuid& id) const {
  std::optional<fs::path> path;
  {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(id); it != entries_.end()) path = it->second.saved_path;
  }
  std::error_code ec;
  if (!path || !fs::is_regular_file(*path, ec)) return std::nullopt;
  return path;
}

std::optional<TransferEntry> TransferTable::entry(const Uuid& id) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  // The copy still shares its abort flag with the table, since the flag is a shared pointer.
  return it->second;
}

void TransferTable::apply_event(const shell::Sinks& sinks, const TransferEvent& event) {
  // Filled under the lock and raised after it, because a sink may call back into the table and the
  // mutex is not recursive.
  std::optional<std::string> alert;
  {
    std::lock_guard lock(mutex_);
    const Uuid& id = event.id();
    if (const auto* started = std::get_if<TransferStarted>(&event.value)) {
      // Creates the entry or reuses one, leaving a saved path or abort flag set earlier in place.
      auto& e = entries_[id];
      e.name = started->filename;
      e.direction = started->direction;
    } else if (auto it = entries_.find(id); it != entries_.end()) {
      auto& e = it->second;
      if (std::holds_alternative<TransferCompleted>(event.value)) {
        e.abort.reset();
        if (e.direction == TransferDirection::Receive) alert = e.name;
      } else if (std::holds_alternative<TransferFailed>(event.value) ||
                 std::holds_alternative<TransferCancelled>(event.value)) {
        e.abort.reset();
        e.saved_path.reset();
      }
    }
  }
  if (alert) sinks.alert("다운로드 완료", std::move(*alert), false);
  sinks.emit(kTransferEventName, wire::to_json(event));
}

// Dating the last emit 200 ms back makes the first report pass the throttle. It reads clock_, so
// that member must stay declared before last_emit_.
ProgressReporter::ProgressReporter(TransferTable& table, const shell::Sinks& sinks, Uuid id, std::uint64_t total,
                                   Clock clock)
    : table_(table),
      sinks_(sinks),
      id_(id),
      total_(total),
      clock_(std::move(clock)),
      last_emit_(clock_() - kInterval) {}

void ProgressReporter::report(std::uint64_t bytes) {
  // Held while the event is sent, so concurrent reports reach the page one at a time.
  std::lock_guard lock(mutex_);
  auto now = clock_();
  if (bytes != total_ && now - last_emit_ < kInterval) return;
  last_emit_ = now;
  table_.apply_event(sinks_, TransferEvent{TransferProgress{id_, bytes, total_}});
}

}  // namespace qm::desktop::files
