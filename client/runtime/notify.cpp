#include "runtime/notify.hpp"

#include <algorithm>

namespace qm::runtime {

namespace asio = boost::asio;

void Waiters::complete(const Executor& ex, Handler handler, boost::system::error_code ec) {
  asio::post(ex, [handler = std::move(handler), ec]() mutable {
    // The slot belongs to the waiting task and is touched only on its executor.
    auto slot = handler.get_cancellation_slot();
    if (slot.is_connected()) slot.clear();
    std::move(handler)(ec);
  });
}

void Waiters::park(const std::shared_ptr<State>& state, Executor ex, Handler handler, bool* handed_over) {
  std::uint64_t id = state->next_id++;
  auto slot = handler.get_cancellation_slot();
  if (slot.is_connected()) {
    // Emitted on the task's executor. The entry may be gone already: then a completion is
    // on its way and the cancellation has nothing to do.
    std::weak_ptr<State> weak = state;
    slot.assign([weak, id](asio::cancellation_type) {
      auto s = weak.lock();
      if (!s) return;
      std::unique_lock lock(s->mutex);
      auto it = std::ranges::find(s->entries, id, &Entry::id);
      if (it == s->entries.end()) return;
      Entry e = std::move(*it);
      s->entries.erase(it);
      lock.unlock();
      complete(e.executor, std::move(e.handler), asio::error::operation_aborted);
    });
  }
  state->entries.push_back(Entry{id, std::move(ex), std::move(handler), handed_over});
}

void Waiters::wake_all() {
  std::list<Entry> woken;
  {
    std::lock_guard lock(state_->mutex);
    woken.swap(state_->entries);
  }
  for (auto& e : woken) complete(e.executor, std::move(e.handler), {});
}

}  // namespace qm::runtime
