/*
 * Implements the session changes under one async lock, held across the awaits, so whoever takes
 * the lock finds the old session or the new one and not a half-made switch.
 */
#include "shell/app_state.hpp"

namespace qm::desktop::shell {

runtime::Task<AppState::Slot> AppState::lock_session() {
  auto lock = co_await session_mutex_.lock();
  co_return Slot(std::move(lock), &session_);
}

runtime::Task<std::optional<api::ApiClient>> AppState::signed_in_client() {
  auto slot = co_await lock_session();
  if (!*slot) co_return std::nullopt;
  co_return (*slot)->client;
}

runtime::Task<> AppState::replace_session(std::optional<Session> next) {
  auto slot = co_await lock_session();
  // The old session ends before the new one becomes visible.
  if (*slot) {
    files_.clear();
    co_await media_.leave();
  }
  slot->reset();
  if (next) slot->emplace(std::move(*next));
}

runtime::Task<std::optional<Session>> AppState::take_session() {
  auto lock = co_await session_mutex_.lock();
  std::optional<Session> taken = std::move(session_);
  // A moved-from optional still counts as holding a value; the reset is what signs out.
  session_.reset();
  if (taken) files_.clear();
  co_await media_.leave();
  co_return taken;
}

}  // namespace qm::desktop::shell
