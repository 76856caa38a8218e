#include "shell/app_state.hpp"

namespace qm::desktop::shell {

runtime::Task<std::optional<api::ApiClient>> AppState::signed_in_client() {
  auto lock = co_await session_mutex_.lock();
  if (!session_) co_return std::nullopt;
  co_return session_->client;
}

runtime::Task<> AppState::replace_session(std::optional<Session> next) {
  auto lock = co_await session_mutex_.lock();
  // The old session ends before the new one becomes visible.
  session_.reset();
  session_ = std::move(next);
}

}  // namespace qm::desktop::shell
