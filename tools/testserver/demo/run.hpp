#pragma once
// Starting the demo on a running test server: the database under the home folder, every area,
// the seeded workspace on a new database, the account line that `make run` prints, and the
// word from the media server of who left its rooms.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "testserver/demo/demo.hpp"
#include "testserver/demo/guests.hpp"
#include "testserver/demo/store.hpp"

namespace qm::testserver::media {
class MediaServer;
}

namespace qm::testserver::demo {

struct DemoOptions {
  std::filesystem::path home;     // the database is <home>/.qm-demo/demo.db
  bool fresh = false;             // start from the seeded workspace, dropping what was kept
  bool new_password = false;      // make (and print) a new password for the demo account
  std::uint64_t seed = 20270101;  // the demo's random source
  bool colleague = true;          // the second member acts by himself
  bool clock = true;              // a thread ticks the demo every second (tests tick it themselves)
  // The media rooms' server for voice joins (Demo::media); none: joins get a stand-in address.
  Demo::MediaRooms media;
  std::size_t guests = 0;  // guest members to add (at most kMostGuests), each signed in
};

class RoomLeaves;

struct RunningDemo {
  RunningDemo();
  ~RunningDemo();

  std::unique_ptr<Store> store;
  std::unique_ptr<Demo> demo;
  // "demo account: minji.kim <password>" when a password was made at this start; otherwise a
  // reminder that it was printed before.
  std::string account_line;
  std::vector<Guest> guests;  // as DemoOptions::guests asked
  // Who leaves the media rooms, handed to the demo (with DemoOptions::media's on_left).
  std::unique_ptr<RoomLeaves> leaves;
  std::jthread clock;  // declared last: stopped first
};

// The voice rooms of the demo on `rooms`, which must outlive the demo.
Demo::MediaRooms media_rooms(media::MediaServer& rooms);

std::expected<std::unique_ptr<RunningDemo>, std::string> start_demo(TestServer& server, const DemoOptions& options);

}  // namespace qm::testserver::demo
