// Search over what is stored: messages (with the operators the interface offers) and the
// files posted in them, in the channels the caller is in, newest first, a page at a time.

#include <algorithm>

#include "testserver/demo/conversation.hpp"
#include "testserver/demo/records.hpp"
#include "wire/text.hpp"

namespace qm::testserver::demo {

namespace {

// A query: words and phrases every hit holds, and the operators' filters.
struct Query {
  // Held in ASCII lower case, because matches searches lowered content.
  std::vector<std::string> words;
  // Empty means the filter is off. These keep the case they were typed in and are compared
  // exactly; after and before are days such as 2026-12-01.
  std::string from, in, after, before;
  bool has_file = false, has_link = false, in_thread = false;
};

// Splits at blanks, except inside quotes. The query from:@minji has:file "Weekly Report" budget
// gives from = minji, has_file set, and the words "weekly report" and "budget".
Query parse_query(std::string_view q) {
  Query out;
  std::size_t i = 0;
  while (i < q.size()) {
    if (q[i] == ' ' || q[i] == '\t') {
      ++i;
      continue;
    }
    if (q[i] == '"') {
      // A quote that is never closed takes the rest of the query as its phrase, and an empty pair
      // of quotes adds nothing.
      auto end = q.find('"', i + 1);
      std::string phrase(q.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
      if (!phrase.empty()) out.words.push_back(wire::ascii_lower(phrase));
      i = end == std::string_view::npos ? q.size() : end + 1;
      continue;
    }
    // Without a further blank the search gives npos, the largest size, which min turns into the
    // end of the query.
    auto end = std::min(q.find_first_of(" \t", i), q.size());
    std::string_view token = q.substr(i, end - i);
    i = end;
    auto value = [&](std::string_view prefix) { return std::string(token.substr(prefix.size())); };
    // The longer prefix has to be tried first; otherwise "from:" would match and leave the @ in
    // the name. The same goes for "in:#" and "in:".
    if (token.starts_with("from:@"))
      out.from = value("from:@");
    else if (token.starts_with("from:"))
      out.from = value("from:");
    else if (token.starts_with("in:#"))
      out.in = value("in:#");
    else if (token.starts_with("in:"))
      out.in = value("in:");
    else if (token.starts_with("after:"))
      out.after = value("after:");
    else if (token.starts_with("before:"))
      out.before = value("before:");
    else if (token == "has:파일" || token == "has:file")
      out.has_file = true;
    else if (token == "has:링크" || token == "has:link")
      out.has_link = true;
    else if (token == "is:주제" || token == "is:thread")
      out.in_thread = true;
    else
      out.words.push_back(wire::ascii_lower(token));
  }
  return out;
}

bool names(const Value& author, std::string_view who) {
  return text(author, "name") == who || text(author, "user_id") == who;
}

// All conditions must hold, and a filter that was not given lets the message through. Attachments
// must be present as an array, even an empty one, since the has_file test reads it directly.
bool matches(const Demo& demo, const Query& q, const Value& m, const Value& channel) {
  std::string content = wire::ascii_lower(text(m, "content"));
  for (const auto& w : q.words)
    if (content.find(w) == std::string::npos) return false;
  const Value* author = member(m, "author");
  if (!q.from.empty()) {
    // The message carries only the author's name and id, so the username has to come from the
    // member record. An author without a record can still match by name or id.
    auto record = member_record(demo, text(*author, "user_id"));
    const Value* u = record ? member(*record, "user") : nullptr;
    if (!names(*author, q.from) && !(u && text(*u, "username") == q.from)) return false;
  }
  if (!q.in.empty() && text(channel, "name") != q.in) return false;
  // The first ten characters are the date, and dates in this form sort as text. The after day is
  // included and the before day is not: after:2026-12-01 before:2026-12-03 finds the 1st and 2nd.
  std::string day = text(m, "created_at").substr(0, 10);
  if (!q.after.empty() && day < q.after) return false;
  if (!q.before.empty() && day >= q.before) return false;
  if (q.has_file && member(m, "attachments")->as<Value::Array>().empty()) return false;
  if (q.has_link && content.find("http://") == std::string::npos && content.find("https://") == std::string::npos)
    return false;
  const Value* thread = member(m, "thread_id");
  const Value* summary = member(m, "thread");
  // Either sign of a thread is enough: a thread_id or a thread summary that is not null.
  if (q.in_thread && (!thread || thread->is_null()) && (!summary || summary->is_null())) return false;
  return true;
}

// The caller's messages that match, newest first, with the request's channel and author filters.
std::vector<Value> hits(const Demo& demo, const Call& call) {
  Query q = parse_query(query(call.request, "q"));
  std::string only_channel = query(call.request, "channel_id"), only_author = query(call.request, "author_id");
  std::vector<Value> out;
  // Searching only these channels keeps other conversations out, even when channel_id names one.
  // The named value also keeps the array alive while the loop walks it.
  const Value joined = channels_of(demo, call.user);
  for (const auto& channel : joined.as<Value::Array>()) {
    std::string id = text(channel, "id");
    if (!only_channel.empty() && id != only_channel) continue;
    for (auto& m : demo.store.list("messages", id)) {
      if (!only_author.empty() && text(*member(m, "author"), "user_id") != only_author) continue;
      if (matches(demo, q, m, channel)) out.push_back(std::move(m));
    }
  }
  // Matches were gathered channel by channel, so one sort by id, highest first, merges them.
  std::ranges::sort(out, std::greater{}, [](const Value& m) { return text(m, "id"); });
  return out;
}

// One page of a list, with its total, under `key`.
Value paged(std::vector<Value> all, const Request& r, std::string_view key) {
  std::size_t offset = std::strtoul(query(r, "offset").c_str(), nullptr, 10);
  // Clamped to 1 to 100: "500" gives 100, and "0" or text that is no number gives 1. A missing
  // limit becomes 20 on the next line.
  std::size_t limit = std::clamp<std::size_t>(std::strtoul(query(r, "limit").c_str(), nullptr, 10), 1, 100);
  if (query(r, "limit").empty()) limit = 20;
  std::size_t total = all.size();
  // An offset past the end yields an empty page with the true total, and keeps the iterators below
  // within the list.
  offset = std::min(offset, total);
  std::vector<Value> page(all.begin() + static_cast<std::ptrdiff_t>(offset),
                          all.begin() + static_cast<std::ptrdiff_t>(std::min(total, offset + limit)));
  return Value(
      Value::Object{{std::string(key), Value(std::move(page))}, {"total", Value(static_cast<std::uint64_t>(total))}});
}

}  // namespace

void add_search_routes(Demo& demo) {
  demo.route("GET", "/api/v1/search", [&demo](const Call& call) {
    // Counts bytes: a Hangul syllable takes 3 in UTF-8, so about 166 of them fit.
    if (query(call.request, "q").size() > 500) return bad_request("검색어가 너무 깁니다.");
    return json_reply(200, paged(hits(demo, call), call.request, "messages"));
  });
  demo.route("GET", "/api/v1/search/files", [&demo](const Call& call) {
    if (query(call.request, "q").size() > 500) return bad_request("검색어가 너무 깁니다.");
    Query q = parse_query(query(call.request, "q"));
    std::vector<Value> files;
    const Value joined = channels_of(demo, call.user);
    for (const auto& channel : joined.as<Value::Array>())
      for (const auto& m : demo.store.list("messages", text(channel, "id")))
        for (const auto& a : member(m, "attachments")->as<Value::Array>()) {
          std::string name = wire::ascii_lower(text(a, "filename"));
          // With no words this is true, so every attachment in the caller's channels is a hit.
          bool all =
              std::ranges::all_of(q.words, [&](const std::string& w) { return name.find(w) != std::string::npos; });
          if (!all) continue;
          // A copy of the attachment, extended with the channel and message it was posted in so
          // that the client can lead back there.
          Value hit = a;
          set(hit, "channel_id", *member(m, "channel_id"));
          set(hit, "message_id", *member(m, "id"));
          files.push_back(std::move(hit));
        }
    std::ranges::reverse(files);
    return json_reply(200, paged(std::move(files), call.request, "files"));
  });
}

}  // namespace qm::testserver::demo
