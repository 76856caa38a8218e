// Chat tools: a poll or a ladder posted as a message that carries it ("chat_tool"). A poll's
// votes are kept per person and counted into the message's copy; a ladder's rungs are drawn
// at random and its results stay on the server until a player's walk asks for theirs.

#include <algorithm>
#include <numeric>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/conversation.hpp"
#include "testserver/demo/records.hpp"
#include "wire/timestamp.hpp"

namespace qm::testserver::demo {
namespace {

// Serves four routes: one posts a tool as a message, two read and cast a poll ballot, one walks a
// ladder. When posting, poll_of or ladder_of checks the input and returns either a fresh value or
// a ready refusal, and the value is then attached to the new message. The other routes find that
// message again through tool_message. The ballot function recounts a poll from its stored votes,
// both before a vote, to see whether the poll is closed, and after it, to refresh the message.
// Ladder prizes are filed under the message id, so the message has to be posted first.
constexpr std::size_t kMinRows = 2, kMaxRows = 12;
constexpr std::size_t kRungRows = 8;
constexpr std::string_view kVotes = "poll_votes";        // key message/user: {"choices": [...]}
constexpr std::string_view kResults = "ladder_results";  // key message: {"prizes": [per slot]}

// A list of 2 to 12 texts of 1 to 100 characters, none twice; the message to refuse it with.
std::optional<std::string_view> rows_error(const Value* v, bool distinct) {
  // Every refusal is a string literal, so the returned view stays valid after the call. A nullopt
  // result also tells the callers that the member exists and is an array, which they then
  // dereference without checking again.
  if (!v || !v->is<Value::Array>()) return "항목 목록이 필요합니다.";
  const auto& list = v->as<Value::Array>();
  if (list.size() < kMinRows) return "항목은 2개 이상이어야 합니다.";
  if (list.size() > kMaxRows) return "항목은 12개까지 넣을 수 있습니다.";
  std::vector<std::string> seen;
  for (const auto& x : list) {
    const auto* s = x.get_if<std::string>();
    // size() counts bytes, not characters: 300 bytes hold 100 Hangul syllables at three bytes each
    // in UTF-8.
    if (!s || s->empty() || s->size() > 300) return "비어 있거나 너무 긴 항목이 있습니다.";
    if (distinct && std::find(seen.begin(), seen.end(), *s) != seen.end()) return "같은 항목이 두 번 있습니다.";
    seen.push_back(*s);
  }
  return std::nullopt;
}

// The poll a tool makes, or the reply to refuse it with.
std::expected<Value, Reply> poll_of(const Value& tool) {
  std::string title = text(tool, "title");
  if (title.empty() || title.size() > 600) return std::unexpected(bad_request("투표 제목을 입력해 주세요."));
  if (auto why = rows_error(member(tool, "options"), true)) return std::unexpected(bad_request(*why));
  // A missing deadline and an explicit null both mean no deadline, and both are stored as null
  // below. Anything else must be a string that parses, because ballot compares it with the current
  // time.
  const Value* deadline = member(tool, "deadline");
  if (deadline && !deadline->is_null() &&
      (!deadline->is<std::string>() || !wire::Timestamp::parse(deadline->as<std::string>())))
    return std::unexpected(bad_request("마감 시각이 올바르지 않습니다."));
  // Built from scratch instead of copying the tool, so a client cannot send its own counts, closed
  // flag or version.
  Value poll = Value::Object{};
  set(poll, "kind", "poll");
  set(poll, "title", title);
  set(poll, "options", *member(tool, "options"));
  // Only a literal true switches a flag on; a missing key or a value of another type is stored as
  // false, so later code finds both keys present.
  for (std::string_view key : {"multiple", "anonymous"})
    set(poll, key, member(tool, key) && *member(tool, key) == Value(true));
  set(poll, "deadline", deadline ? *deadline : Value{});
  set(poll, "closed", false);
  set(poll, "participants", std::uint64_t{0});
  // One zero per option, so three options start as [0, 0, 0] and a count's position matches its
  // option's index.
  Value::Array counts(member(tool, "options")->as<Value::Array>().size(), Value(std::uint64_t{0}));
  set(poll, "counts", std::move(counts));
  set(poll, "version", std::uint64_t{1});
  return poll;
}

// Where a walk down the rungs from `start` ends (as the interface walks it).
std::size_t walk_end(const Value::Array& rows, std::size_t start) {
  // Each rung is stored as the index of its left column, so it joins columns left and left + 1.
  // With rows [[0, 2], [1]], start 0 crosses to 1 and then to 2, while start 3 crosses to 2 and
  // then to 1. The column is signed so that col - 1 is -1 at the left edge and matches no rung.
  std::int64_t col = static_cast<std::int64_t>(start);
  for (const auto& row : rows)
    for (const auto& rung : row.as<Value::Array>()) {
      auto left = static_cast<std::int64_t>(rung.as<std::uint64_t>());
      if (left == col || left == col - 1) {
        col += left == col ? 1 : -1;
        // A row moves the walk by one column at most.
        break;
      }
    }
  return static_cast<std::size_t>(col);
}

// The ladder a tool makes (its rungs drawn with the demo's random source) and its results.
std::expected<std::pair<Value, Value>, Reply> ladder_of(Demo& demo, const Value& tool) {
  // Unlike a poll's title, this one may be empty; the POST route then puts a default name in the
  // message text. Players and prizes may also repeat, since both lists are checked with distinct
  // off.
  std::string title = text(tool, "title");
  if (title.size() > 600) return std::unexpected(bad_request("사다리 제목이 너무 깁니다."));
  if (auto why = rows_error(member(tool, "players"), false)) return std::unexpected(bad_request(*why));
  if (auto why = rows_error(member(tool, "prizes"), false)) return std::unexpected(bad_request(*why));
  const auto& players = member(tool, "players")->as<Value::Array>();
  const auto& prizes = member(tool, "prizes")->as<Value::Array>();
  // Each column needs exactly one prize at its foot, because the ladder route uses the end column
  // as an index into the prizes.
  if (players.size() != prizes.size()) return std::unexpected(bad_request("참가자와 결과의 수가 같아야 합니다."));
  Value::Array rows;
  for (std::size_t r = 0; r < kRungRows; ++r) {
    Value::Array row;
    // Goes over the gaps between neighbouring columns, one fewer than the players. With four
    // players the gaps are 0, 1 and 2: a rung at 0 skips gap 1, and gap 2 is drawn next. Two
    // touching rungs would give the column between them two ways to go.
    for (std::size_t left = 0; left + 1 < players.size(); ++left)
      if (demo.random()() % 2 == 0) {
        row.push_back(Value(static_cast<std::uint64_t>(left)));
        ++left;  // rungs of a row never touch
      }
    rows.push_back(std::move(row));
  }
  // Shuffles indices and then reads the prizes through them: prizes A, B, C with order 2, 0, 1
  // land in the slots as C, A, B.
  std::vector<std::size_t> order(prizes.size());
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), demo.random());
  Value::Array by_slot;
  for (auto i : order) by_slot.push_back(prizes[i]);
  Value ladder = Value::Object{};
  set(ladder, "kind", "ladder");
  set(ladder, "title", title);
  set(ladder, "players", Value(players));
  set(ladder, "rows", Value(std::move(rows)));
  // Kept apart from the ladder so that the message shows players and rungs but no prizes. The id
  // is filled in by the POST route once the message has one.
  Value results = Value::Object{};
  set(results, "id", "");
  set(results, "prizes", Value(std::move(by_slot)));
  return std::pair{std::move(ladder), std::move(results)};
}

// A message of a channel the caller is in carrying a tool of `kind`, or the reply to refuse with.
std::expected<Value, Reply> tool_message(Demo& demo, const Call& call, std::string_view kind) {
  // Membership is checked before the message is looked up, so an outsider gets the same answer
  // whether or not the message exists. A message without a tool, or with one of the other kind, is
  // refused like a missing one.
  if (!in_channel(demo, call.param(0), call.user)) return std::unexpected(not_found("채널을 찾을 수 없습니다."));
  auto m = find_message(demo, call.param(0), call.param(1));
  const Value* tool = m ? member(*m, "chat_tool") : nullptr;
  if (!tool || text(*tool, "kind") != kind)
    return std::unexpected(not_found(kind == "poll" ? "투표를 찾을 수 없습니다." : "사다리를 찾을 수 없습니다."));
  return *m;
}

// The poll with its counts from the kept votes, and the caller's ballot.
Value ballot(Demo& demo, const Value& message, const std::string& user) {
  // Works on a copy, so nothing is stored here; a caller that wants the fresh counts kept has to
  // write them back itself.
  Value poll = *member(message, "chat_tool");
  std::size_t n = member(poll, "options")->as<Value::Array>().size();
  std::vector<std::uint64_t> counts(n, 0);
  std::vector<Value::Array> voters(n);
  Value mine = Value::Array{};
  std::uint64_t participants = 0;
  for (const auto& v : demo.store.list(kVotes, text(message, "id"))) {
    const auto& choices = member(v, "choices")->as<Value::Array>();
    // An empty choice list is a withdrawn vote and adds no participant. With three options and the
    // votes [0, 2], [2] and [], the counts become 1, 0, 2 and the participants 2.
    participants += choices.empty() ? 0 : 1;
    for (const auto& c : choices) {
      auto i = static_cast<std::size_t>(c.as<std::uint64_t>());
      // The index needs no check here because the PUT route stores only choices below the number
      // of options.
      ++counts[i];
      voters[i].push_back(Value(text(v, "user_id")));
    }
    if (text(v, "user_id") == user) mine = *member(v, "choices");
  }
  Value::Array count_values;
  for (auto c : counts) count_values.push_back(Value(c));
  set(poll, "counts", Value(std::move(count_values)));
  set(poll, "participants", participants);
  // A poll closes in either of two ways: its deadline is reached, the exact moment included, or
  // the message's "poll" copy has been marked closed. The second is read from the message because
  // this function starts from the "chat_tool" copy.
  const Value* deadline = member(poll, "deadline");
  if (deadline && deadline->is<std::string>() && wire::Timestamp::parse(deadline->as<std::string>()) &&
      *wire::Timestamp::parse(deadline->as<std::string>()) <= *wire::Timestamp::parse(now()))
    set(poll, "closed", true);
  if (const Value* kept = member(message, "poll");
      kept && member(*kept, "closed") && *member(*kept, "closed") == Value(true))
    set(poll, "closed", true);
  Value out = Value::Object{};
  set(out, "poll", poll);
  set(out, "my_choices", mine);
  Value::Array shown;
  bool anonymous = member(poll, "anonymous") && *member(poll, "anonymous") == Value(true);
  // An anonymous poll still gets one list per option, each empty, so the reply keeps its shape
  // without naming anyone.
  for (auto& v : voters) shown.push_back(anonymous ? Value(Value::Array{}) : Value(std::move(v)));
  set(out, "voters", Value(std::move(shown)));
  return out;
}

}  // namespace

void add_chat_tools_routes(Demo& demo) {
  demo.route("POST", "/api/v1/channels/*/chat-tools", [&demo](const Call& call) -> Reply {
    auto body = object_body(call.request);
    if (!body) return body.error();
    const Value* tool = member(*body, "tool");
    if (!tool || !tool->is<Value::Object>()) return bad_request("보낼 도구가 없습니다.");
    std::string kind = text(*tool, "kind");
    Value carried;
    std::optional<Value> results;
    if (kind == "poll") {
      auto poll = poll_of(*tool);
      if (!poll) return poll.error();
      carried = std::move(*poll);
    } else if (kind == "ladder") {
      auto ladder = ladder_of(demo, *tool);
      if (!ladder) return ladder.error();
      carried = std::move(ladder->first);
      results = std::move(ladder->second);
    } else {
      return bad_request("알 수 없는 도구입니다.");
    }
    Value post = Value::Object{};
    set(post, "content",
        (kind == "poll" ? "📊 " : "🪜 ") +
            (text(carried, "title").empty() ? std::string("사다리 타기") : text(carried, "title")));
    // Only these three keys are passed on from the request; the content always comes from the
    // tool's title.
    for (std::string_view key : {"thread_id", "reply_to", "also_in_channel"})
      if (const Value* v = member(*body, key)) set(post, key, *v);
    // The message, its tool and any ladder results are written inside one transaction, and a
    // refused post rolls it back.
    Store::Transaction write(demo.store);
    auto posted = post_message(demo, call.param(0), call.user, post);
    if (!posted) {
      write.rollback();
      return posted.error();
    }
    // the message goes out with its tool: the stored copy is the one the events carry
    set(*posted, "chat_tool", carried);
    if (kind == "poll") set(*posted, "poll", carried);
    demo.store.put("messages", *posted, call.param(0));
    // Set for a ladder only. The reply and the event carry the message alone, so the prizes do not
    // leave the server here.
    if (results) {
      set(*results, "id", text(*posted, "id"));
      demo.store.put(kResults, *results);
    }
    demo.emit("message_update", *posted);
    return json_reply(201, *posted);
  });
  demo.route("GET", "/api/v1/channels/*/messages/*/poll", [&demo](const Call& call) -> Reply {
    auto m = tool_message(demo, call, "poll");
    if (!m) return m.error();
    return json_reply(200, ballot(demo, *m, call.user));
  });
  demo.route("PUT", "/api/v1/channels/*/messages/*/poll", [&demo](const Call& call) -> Reply {
    auto m = tool_message(demo, call, "poll");
    if (!m) return m.error();
    const Value* tool = member(*m, "chat_tool");
    // Closing is judged on a fresh ballot, because a passed deadline does not by itself change the
    // stored message.
    Value before = ballot(demo, *m, call.user);
    if (*member(*member(before, "poll"), "closed") == Value(true)) return conflict("마감된 투표입니다.");
    auto body = object_body(call.request);
    if (!body) return body.error();
    const Value* choices = member(*body, "choices");
    std::size_t n = member(*tool, "options")->as<Value::Array>().size();
    if (!choices || !choices->is<Value::Array>()) return bad_request("고른 항목이 필요합니다.");
    std::vector<std::uint64_t> picked;
    for (const auto& c : choices->as<Value::Array>()) {
      const auto* i = c.get_if<std::uint64_t>();
      // With three options, [0, 3] is refused for its range and [1, 1] for the repeat, which would
      // otherwise count one person twice. An empty list passes and withdraws the vote.
      if (!i || *i >= n || std::find(picked.begin(), picked.end(), *i) != picked.end())
        return bad_request("고른 항목이 올바르지 않습니다.");
      picked.push_back(*i);
    }
    if (picked.size() > 1 && *member(*tool, "multiple") != Value(true))
      return bad_request("하나만 고를 수 있는 투표입니다.");
    Value vote = Value::Object{};
    set(vote, "user_id", call.user);
    set(vote, "choices", *choices);
    // The key joins message and user, so voting again lands on the same entry. The message id
    // passed last is the group that ballot lists votes by. The write must come before the next
    // ballot call, or the new counts would miss this vote.
    demo.store.put_keyed(kVotes, user_key(text(*m, "id"), call.user), vote, text(*m, "id"));
    Value after = ballot(demo, *m, call.user);
    Value poll = *member(after, "poll");
    set(poll, "version", static_cast<std::uint64_t>(member(*tool, "version")->as<std::uint64_t>() + 1));
    set(after, "poll", poll);
    // both copies stay the same: the conversation's closing reads "poll"
    set(*m, "chat_tool", poll);
    set(*m, "poll", poll);
    demo.store.put("messages", *m, call.param(0));
    // The event carries the message with its counts, but not the voters or the caller's own
    // choices; those are only in the reply.
    demo.emit("message_update", *m);
    return json_reply(200, after);
  });
  demo.route("GET", "/api/v1/channels/*/messages/*/ladder/*", [&demo](const Call& call) -> Reply {
    auto m = tool_message(demo, call, "ladder");
    if (!m) return m.error();
    const Value* tool = member(*m, "chat_tool");
    auto results = demo.store.get(kResults, text(*m, "id"));
    if (!results) return not_found("사다리를 찾을 수 없습니다.");
    const auto& players = member(*tool, "players")->as<Value::Array>();
    const std::string& p = call.param(2);
    // The two-digit limit and the digit test come before std::stoul, which throws on text that is
    // not a number. With 12 players, "11" is the last one accepted and "12" is refused.
    if (p.empty() || p.size() > 2 || !std::all_of(p.begin(), p.end(), ::isdigit) || std::stoul(p) >= players.size())
      return not_found("사다리에 없는 참가자입니다.");
    // The slot stays within the prizes: a rung's left column is at most the number of players
    // minus two, and there are as many prizes as players.
    std::size_t slot = walk_end(member(*tool, "rows")->as<Value::Array>(), std::stoul(p));
    Value out = Value::Object{};
    set(out, "slot", static_cast<std::uint64_t>(slot));
    set(out, "prize", member(*results, "prizes")->as<Value::Array>()[slot]);
    return json_reply(200, out);
  });
}

}  // namespace qm::testserver::demo
