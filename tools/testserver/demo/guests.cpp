/*
 * Brings the store in line with a wanted number of guests, taken from one fixed table of ids and
 * names. add_guests walks the whole table under the demo's lock and in one transaction: entries
 * below the count end up as members with a new session, the others are dropped with their channel
 * memberships. As the ids are fixed, a later start finds the guests of an earlier one again.
 */
#include "testserver/demo/guests.hpp"

#include "testserver/demo/directory.hpp"
#include "testserver/demo/session.hpp"

namespace qm::testserver::demo {

namespace {

struct Name {
  std::string_view id, username, display_name;
};
constexpr Name kNames[kMostGuests] = {
    {"0190a1b2-0000-4000-8000-000000000101", "jiwoo.han", "한지우"},
    {"0190a1b2-0000-4000-8000-000000000102", "seojun.yoon", "윤서준"},
    {"0190a1b2-0000-4000-8000-000000000103", "haeun.kang", "강하은"},
    {"0190a1b2-0000-4000-8000-000000000104", "minjae.oh", "오민재"},
    {"0190a1b2-0000-4000-8000-000000000105", "sua.lim", "임수아"},
    {"0190a1b2-0000-4000-8000-000000000106", "doyun.song", "송도윤"},
    {"0190a1b2-0000-4000-8000-000000000107", "jiho.bae", "배지호"},
    {"0190a1b2-0000-4000-8000-000000000108", "harin.jo", "조하린"},
};

// Takes a guest out of the workspace and of every channel.
void drop(Demo& demo, std::string_view user) {
  for (const auto& c : channels(demo)) {
    std::string channel = text(c, "id");
    // Membership is stored twice, keyed by channel then user and by user then channel, so both
    // records must go.
    demo.store.remove("channel_members", user_key(channel, user));
    demo.store.remove("memberships", user_key(user, channel));
  }
  demo.store.remove("accounts", user);
  demo.store.remove("members", user);
}

}  // namespace

std::vector<Guest> add_guests(Demo& demo, std::size_t count) {
  std::lock_guard lock(demo.lock());
  Store::Transaction tx(demo.store);
  std::vector<Guest> out;
  for (std::size_t i = 0; i < kMostGuests; ++i) {
    const Name& n = kNames[i];
    // an earlier start's guest is signed out and sits in no room
    close_sessions_of(demo.store, n.id);
    demo.store.remove("voice_participants", n.id);
    // With a count of 2, entries 0 and 1 stay and entries 2 to 7 are dropped if stored.
    if (i >= count) {
      if (member_record(demo, n.id)) drop(demo, n.id);
      continue;
    }
    if (!member_record(demo, n.id)) {
      add_person(demo,
                 new_member(demo, std::string(n.id), std::string(n.username), std::string(n.display_name), false));
      for (const auto& c : channels(demo))
        if (text(c, "kind") != "dm" && text(c, "kind") != "group_dm") join_channel(demo, text(c, "id"), n.id);
    }
    out.push_back({std::string(n.id), std::string(n.display_name), open_session(demo.store, n.id)});
  }
  return out;
}

}  // namespace qm::testserver::demo
