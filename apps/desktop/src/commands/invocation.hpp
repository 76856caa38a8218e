#pragma once
// One call of a command from the web interface: its name, its arguments (a JSON object, or
// raw bytes with request headers), and the responder that settles the call exactly once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/lane.hpp"
#include "wire/value.hpp"

namespace qm::desktop::commands {

// How a call ended: resolved with a JSON value, or rejected with a JSON value (an error
// text as a JSON string, or a {"code","message"} object).
struct Outcome {
  bool ok = false;
  std::string json;
  // A raw answer (file previews), set instead of `json`.
  std::optional<std::vector<std::uint8_t>> bytes;
  bool operator==(const Outcome&) const = default;
};

// Settles a call once. Copies share the call; the first answer wins and later ones are
// dropped. A call that every copy gave up without an answer is rejected, so the page never
// waits forever.
class Responder {
 public:
  using Sink = std::function<void(Outcome)>;
  Responder() = default;
  explicit Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  bool resolve(std::string json) const { return settle({true, std::move(json)}); }
  bool reject(std::string json) const { return settle({false, std::move(json)}); }
  bool settle(Outcome outcome) const;
  bool settled() const { return state_ && state_->settled.load(); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    ~State();
    Sink sink;
    std::atomic<bool> settled{false};
  };
  std::shared_ptr<State> state_;
};

struct Invocation {
  std::string command;
  wire::Value args;  // the JSON object of arguments
  // Set instead of args for the one command that takes raw bytes.
  std::optional<std::vector<std::uint8_t>> body;
  std::vector<std::pair<std::string, std::string>> headers;
  Responder responder;
  // The command's place in its family's lane, while it holds it (see lane.hpp).
  Turn turn;
};

}  // namespace qm::desktop::commands
