#pragma once
// Commands of one family change one thing of the window's (its voice room) and take effect in
// the order the page sent them: each starts once the one before it has ended its turn. A turn
// ends when the command's body ends, or earlier when the body lets the next one go: a command
// that has taken its place and now waits for something long (the user's pick of a screen) does
// not hold up what the page asks after it. Commands of other families never wait for a lane.

#include <cstdint>
#include <functional>
#include <memory>

namespace qm::desktop::commands {

enum class Family : std::uint8_t { None, Media };

// A command's hold on its family's lane; copies share it. The lane goes on when release() is
// first called or the last copy goes. An empty turn (a command of no family) holds nothing.
class Turn {
 public:
  Turn() = default;
  void release() const;

  struct State;
  explicit Turn(std::shared_ptr<State> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<State> state_;
};

// The lanes of one window. Copies share them.
class Lanes {
 public:
  // `start(turn, waited)`: at once on the calling thread while the family's lane is free
  // (waited false), else on the thread that ends the turn before it (waited true).
  using Start = std::move_only_function<void(Turn, bool waited)>;
  Lanes();
  void enter(Family family, Start start) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qm::desktop::commands
