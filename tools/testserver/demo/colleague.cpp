/*
 * Plays a simulated workspace member who answers mentions, types, reacts, posts and goes away and
 * back. An event observer queues each mention of him, and a clock tick answers the queue when its
 * front is due and makes a random move now and then. Both share one State per demo. Every move
 * goes through colleague_act, which a demo route can also call directly to make him act without
 * waiting.
 */
#include "testserver/demo/colleague.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/conversation.hpp"
#include "testserver/demo/records.hpp"
#include "testserver/gateway.hpp"
#include "testserver/workspace.hpp"

namespace qm::testserver::demo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kAnswers[] = {"네, 확인했습니다!", "지금 볼게요.", "좋아요, 그렇게 하죠.",
                                         "잠시만요, 곧 답드릴게요."};
constexpr std::string_view kSayings[] = {"오늘 배포는 오후 4시에 합니다.", "회의록 공유드렸어요.", "점심 같이 드실 분?",
                                         "리뷰 부탁드립니다 🙏"};
constexpr std::string_view kEmoji[] = {"👍", "🎉", "😄", "👀"};

// A message waiting for his reply. The thread is empty when the mention was made outside one, and
// due is the earliest time at which the tick starts answering.
struct Mention {
  std::string channel, message, thread;
  Clock::time_point due;
};

// What he has yet to do, shared by the event observer and the clock.
struct State {
  // Entries are added with the same delay, so the front is the one due first and the tick needs to
  // look at no other.
  std::deque<Mention> mentions;
  Clock::time_point next_move = Clock::now() + std::chrono::seconds(20);
  bool away = false;
};

// Each demo's; a demo started again at the same address starts afresh (add_colleague).
State& state_of(Demo& demo) {
  // A std::map keeps its elements in place, so a reference returned here stays valid when another
  // demo adds its own state.
  static std::map<Demo*, State> states;
  return states[&demo];
}

const std::string kJunho(workspace::kJunho);

// The array's length is deduced from the argument, so a list of phrases can grow without any
// change here.
template <std::size_t N>
std::string_view pick(Demo& demo, const std::string_view (&options)[N]) {
  return options[demo.random()() % N];
}

// The newest message in a channel he is in, by someone else.
std::optional<Value> something_to_react_to(Demo& demo) {
  // Newest means the greatest id compared as text, across all his channels. Stays empty when
  // others have written nothing there, and the React move then does nothing.
  std::optional<Value> newest;
  const Value joined = channels_of(demo, kJunho);
  for (const auto& c : joined.as<Value::Array>())
    for (auto& m : demo.store.list("messages", text(c, "id")))
      if (text(*member(m, "author"), "user_id") != kJunho && (!newest || text(m, "id") > text(*newest, "id")))
        newest = std::move(m);
  return newest;
}

std::string a_text_channel(Demo& demo) {
  std::vector<std::string> ids;
  // Held in a variable because the loop walks an array inside it, which must outlive the range
  // expression.
  const Value joined = channels_of(demo, kJunho);
  for (const auto& c : joined.as<Value::Array>())
    if (text(c, "kind") == "text") ids.push_back(text(c, "id"));
  // An empty string means he is in no text channel; callers test for it, and the early return also
  // avoids a modulo by zero.
  return ids.empty() ? std::string() : ids[demo.random()() % ids.size()];
}

}  // namespace

void colleague_act(Demo& demo, Move move) {
  // Held for the whole move, over both the shared state and the store. Neither due times nor
  // colleague_enabled are checked here; that is left to the tick.
  std::lock_guard lock(demo.lock());
  State& state = state_of(demo);
  switch (move) {
    case Move::Answer:
      // Empties the whole queue, including mentions that are not due yet: with entries due at 2 s
      // and 3.5 s, a tick at 2.1 s answers both.
      while (!state.mentions.empty()) {
        // Copied before the pop, which destroys the front element.
        Mention m = state.mentions.front();
        state.mentions.pop_front();
        Value body(
            Value::Object{{"content", Value(std::string(pick(demo, kAnswers)))}, {"reply_to", Value(m.message)}});
        if (!m.thread.empty()) set(body, "thread_id", m.thread);
        (void)post_message(demo, m.channel, kJunho, body);
      }
      break;
    case Move::Type:
      if (auto channel = a_text_channel(demo); !channel.empty())
        demo.emit("typing_start", Value(Value::Object{{"channel_id", Value(channel)}, {"user_id", Value(kJunho)}}));
      break;
    case Move::React:
      if (auto m = something_to_react_to(demo))
        set_reaction(demo, text(*m, "channel_id"), text(*m, "id"), kJunho, pick(demo, kEmoji), true);
      break;
    case Move::Say:
      if (auto channel = a_text_channel(demo); !channel.empty())
        (void)post_message(demo, channel, kJunho,
                           Value(Value::Object{{"content", Value(std::string(pick(demo, kSayings)))}}));
      break;
    case Move::Presence: {
      // Only the away flag flips; he stays online throughout. The event is sent even if he has no
      // member record to update.
      state.away = !state.away;
      if (auto record = member_record(demo, kJunho)) {
        set(*record, "online", true);
        set(*record, "auto_away", state.away);
        demo.store.put_keyed("members", kJunho, *record);
      }
      demo.emit(
          "presence_update",
          Value(Value::Object{{"user_id", Value(kJunho)}, {"online", Value(true)}, {"auto_away", Value(state.away)}}));
      break;
    }
  }
}

void add_colleague(Demo& demo) {
  // Drops any mentions and timers left by an earlier demo at this address.
  state_of(demo) = State{};
  // A test of the whole application makes him act at once: POST /demo/colleague/<move>.
  demo.route("POST", "/api/v1/demo/colleague/*", [&demo](const Call& call) {
    static constexpr std::pair<std::string_view, Move> kNamed[] = {{"answer", Move::Answer},
                                                                   {"type", Move::Type},
                                                                   {"react", Move::React},
                                                                   {"say", Move::Say},
                                                                   {"presence", Move::Presence}};
    for (const auto& [name, move] : kNamed)
      if (call.param(0) == name) {
        colleague_act(demo, move);
        return no_content();
      }
    return not_found("그런 동작은 없습니다.");
  });
  // A mention of him (not by himself) is answered a moment later; he starts typing at once.
  demo.on_emit([&demo](std::string_view type, const Value& data) {
    if (type != "message_create" || text(*member(data, "author"), "user_id") == kJunho) return;
    const Value* mentions = member(data, "mentions");
    if (!mentions ||
        std::ranges::find(mentions->as<Value::Array>(), Value(kJunho)) == mentions->as<Value::Array>().end())
      return;
    std::string thread = text(data, "thread_id");
    // Queued even when the colleague is disabled, so the "answer" route still has something to
    // reply to; only the typing signal below depends on the switch.
    state_of(demo).mentions.push_back(
        {text(data, "channel_id"), text(data, "id"), thread, Clock::now() + std::chrono::seconds(2)});
    if (demo.colleague_enabled)
      demo.emit("typing_start",
                Value(Value::Object{{"channel_id", *member(data, "channel_id")}, {"user_id", Value(kJunho)}}),
                channel_members(demo, text(data, "channel_id")));
  });
  demo.on_tick([](Demo& d) {
    if (!d.colleague_enabled) return;
    State& state = state_of(d);
    auto open = d.server.gateway().open_users();
    bool someone = std::ranges::any_of(open, [](const std::string& u) { return u != kJunho; });
    // With nobody else connected he stays idle and next_move is left as it is, so once it has
    // passed he moves on the first tick after someone connects.
    if (!someone) return;
    if (!state.mentions.empty() && state.mentions.front().due <= Clock::now()) colleague_act(d, Move::Answer);
    if (Clock::now() < state.next_move) return;
    // Answer is left out because the mention queue drives it. An answer and one of these moves can
    // happen in the same tick.
    constexpr Move kMoves[] = {Move::Type, Move::React, Move::Say, Move::Presence};
    colleague_act(d, kMoves[d.random()() % std::size(kMoves)]);
    // Waits 30 to 89 seconds: a draw of 125 leaves 5 after the modulo, which gives 35.
    state.next_move = Clock::now() + std::chrono::seconds(30 + d.random()() % 60);
  });
}

}  // namespace qm::testserver::demo
