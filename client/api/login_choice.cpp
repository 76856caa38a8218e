/*
 * Holds at most one pending question and calls its waiter only after the lock is released.
 */
#include "api/login_choice.hpp"

namespace qm::api {

void LoginChoice::ask(const wire::Uuid& id, Waiter waiter) {
  std::optional<Question> replaced;
  {
    std::lock_guard lock(mutex_);
    replaced = std::exchange(pending_, Question{id, std::move(waiter)});
  }
  if (replaced && replaced->waiter) replaced->waiter(Withdrawn);
}

void LoginChoice::resolve(const wire::Uuid& id, std::uint8_t choice) {
  Waiter waiter;
  {
    std::lock_guard lock(mutex_);
    // A late answer to a replaced question, or a second answer to the same one, ends here.
    if (!pending_ || pending_->id != id) return;
    waiter = std::move(pending_->waiter);
    pending_.reset();
  }
  // Sent outside the lock: the waiter may ask again.
  if (waiter) waiter(choice);
}

bool LoginChoice::pending() const {
  std::lock_guard lock(mutex_);
  return pending_.has_value();
}

}  // namespace qm::api
