#include "testserver/demo/run.hpp"

#include <condition_variable>
#include <mutex>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/session.hpp"
#include "testserver/media/media_server.hpp"
#include "testserver/workspace.hpp"

namespace qm::testserver::demo {

Demo::MediaRooms media_rooms(media::MediaServer& rooms) {
  return {.grant =
              [&rooms](const std::string& user, const std::string& name, const std::string& room) {
                return Demo::MediaGrant{rooms.url(), rooms.grant(user, name, room)};
              },
          .remove = [&rooms](const std::string& user, const std::string& room) { rooms.remove(user, room); }};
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
