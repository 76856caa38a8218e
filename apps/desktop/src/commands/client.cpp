/*
 * Turns the lack of a signed-in client into the unauthorized error, which callers can pass on.
 */
#include "commands/context.hpp"

namespace qm::desktop::commands {

runtime::Task<std::expected<api::ApiClient, CommandError>> current_client(shell::AppState& state) {
  auto client = co_await state.signed_in_client();
  if (!client) co_return std::unexpected(CommandError::unauthorized());
  co_return std::move(*client);
}

}  // namespace qm::desktop::commands
