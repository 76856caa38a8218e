#pragma once
// The sign-in visibility question: while a sign-in completes, the user may be asked whether
// to appear online or invisible. The sign-in flow asks (one question at a time, named by a
// UUID) and waits; the answer arrives through another command and is delivered here.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "wire/uuid.hpp"

namespace qm::api {

class LoginChoice {
 public:
  enum Choice : std::uint8_t { Online = 0, Invisible = 1, Withdrawn = 2 };
  // Receives the one answer to a question; it must not block.
  using Waiter = std::function<void(std::uint8_t)>;

  // Makes `id` the pending question. A question still pending is withdrawn first.
  void ask(const wire::Uuid& id, Waiter waiter);

  // Delivers `choice` when the pending question is `id`; otherwise nothing happens. Of two
  // answers to one question only the first reaches the waiter.
  void resolve(const wire::Uuid& id, std::uint8_t choice);

  bool pending() const;

 private:
  struct Question {
    wire::Uuid id;
    Waiter waiter;
  };
  mutable std::mutex mutex_;
  std::optional<Question> pending_;
};

}  // namespace qm::api
