/*
 * Delivers a call's outcome to its sink at most once: settle and the State destructor exchange the
 * same flag, and whichever comes first answers.
 */
#include "commands/invocation.hpp"

#include "wire/writer.hpp"

namespace qm::desktop::commands {

bool Responder::settle(Outcome outcome) const {
  if (!state_ || state_->settled.exchange(true)) return false;
  if (state_->sink) state_->sink(std::move(outcome));
  return true;
}

Responder::State::~State() {
  if (settled.exchange(true) || !sink) return;
  std::string text;
  wire::write_string(text, "internal: the command ended without an answer");
  sink(Outcome{false, std::move(text)});
}

}  // namespace qm::desktop::commands
