#include "testserver/demo/run.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/session.hpp"
#include "testserver/media/media_server.hpp"
#include "testserver/workspace.hpp"

namespace qm::testserver::demo {

// Who left a media room, taken from the media server's thread and handed to the demo on a
// thread of its own: the demo's handlers wait for the media server while they hold the demo's
// lock, so the media server never waits for that lock.
class RoomLeaves {
 public:
  RoomLeaves(Demo& demo, std::function<void(Demo::MediaRooms::Left)> on_left) : on_left_(std::move(on_left)) {
    worker_ = std::jthread([this, &demo](std::stop_token stop) {
      for (;;) {
        std::unique_lock lock(m_);
        if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
        auto [user, room] = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        demo.room_left(user, room);
      }
    });
    on_left_([this](const std::string& user, const std::string& room) {
      std::lock_guard lock(m_);
      queue_.emplace_back(user, room);
      wake_.notify_one();
    });
  }
  // The media server stops telling first; what it told and the demo has not heard is dropped.
  ~RoomLeaves() {
    on_left_(nullptr);
    worker_.request_stop();
    worker_.join();
  }
  RoomLeaves(const RoomLeaves&) = delete;
  RoomLeaves& operator=(const RoomLeaves&) = delete;

 private:
  std::function<void(Demo::MediaRooms::Left)> on_left_;
  std::mutex m_;
  std::condition_variable_any wake_;
  std::deque<std::pair<std::string, std::string>> queue_;
  std::jthread worker_;
};

RunningDemo::RunningDemo() = default;
RunningDemo::~RunningDemo() = default;

Demo::MediaRooms media_rooms(media::MediaServer& rooms) {
  return {.grant =
              [&rooms](const std::string& user, const std::string& name, const std::string& room) {
                return Demo::MediaGrant{rooms.url(), rooms.grant(user, name, room)};
              },
          .remove = [&rooms](const std::string& user, const std::string& room) { rooms.remove(user, room); },
          .on_left = [&rooms](Demo::MediaRooms::Left fn) { rooms.on_left(std::move(fn)); }};
}

std::expected<std::unique_ptr<RunningDemo>, std::string> start_demo(TestServer& server, const DemoOptions& options) {
  if (options.guests > kMostGuests)
    return std::unexpected("at most " + std::to_string(kMostGuests) + " guests: the demo has no more names");
  auto store = Store::open(options.home / ".qm-demo" / "demo.db", options.fresh);
  if (!store) return std::unexpected(store.error());
  auto running = std::make_unique<RunningDemo>();
  running->store = std::move(*store);
  running->demo = std::make_unique<Demo>(server, *running->store, options.seed);
  for (const auto& area : areas()) area.add(*running->demo);
  // What no area serves yet answers as the stateless workspace does.
  workspace::add_routes(server);
  bool first = running->store->was_empty();
  running->demo->colleague_enabled = options.colleague;
  running->demo->media = options.media;
  running->demo->start();
  running->guests = add_guests(*running->demo, options.guests);
  if (options.media.on_left) running->leaves = std::make_unique<RoomLeaves>(*running->demo, options.media.on_left);
  if (options.clock)
    running->clock = std::jthread([demo = running->demo.get()](std::stop_token stop) {
      std::mutex m;
      std::condition_variable_any wake;
      while (!stop.stop_requested()) {
        std::unique_lock lock(m);
        if (wake.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; })) break;
        if (stop.stop_requested()) break;
        demo->tick();
      }
    });
  if (first || options.new_password || !running->store->setting("account.password"))
    running->account_line = "demo account: " + std::string(kDemoLogin) + " " + new_password(*running->store);
  else
    running->account_line = "demo account: " + std::string(kDemoLogin) +
                            " (password as printed at its first start; --new-password makes another)";
  return running;
}

}  // namespace qm::testserver::demo
