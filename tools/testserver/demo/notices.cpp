// Notices: a versioned record each (a change or a delete names the version it was made on),
// their files kept as stored bytes, and who read which version.

#include <algorithm>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/records.hpp"
#include "testserver/demo/work.hpp"
#include "wire/timestamp.hpp"
#include "wire/uuid.hpp"

namespace qm::testserver::demo {
namespace {

constexpr std::string_view kKind = "notices";
constexpr std::string_view kReads = "notice_reads";  // key "<user>:<notice>", {"version": n}
constexpr std::size_t kPage = 30;
// Reaches the check through kFields as the upper limit on "files", so it counts the entries of one
// notice, kept and new together.
constexpr std::size_t kMaxFiles = 10;
constexpr std::size_t kMaxBytes = 20 * 1024 * 1024;
constexpr std::string_view kNotFound = "공지를 찾을 수 없습니다.";
constexpr std::string_view kStale = "다른 사람이 먼저 고친 공지입니다. 다시 불러온 뒤 고쳐 주세요.";

// Rules for the body of a create or a change. apply tells check which of the two it is, so that a
// change may name just the members it alters.
const Field kFields[] = {
    {.name = "title", .required = true, .nullable = false, .min = 1, .max = 150, .label = "제목"},
    {.name = "body", .required = true, .nullable = false, .min = 1, .max = 20000, .label = "본문"},
    {.name = "pinned", .type = Type::Bool, .nullable = false, .label = "고정"},
    {.name = "files", .type = Type::Array, .nullable = false, .max = kMaxFiles, .label = "첨부 파일"},
};

// One key for each pair of user and notice, so marking a later version as read overwrites the
// earlier mark instead of adding a second one.
std::string read_key(const std::string& user, std::string_view notice) { return user + ":" + std::string(notice); }

// A notice without a readable version counts as version 0; notice() starts records at 1.
std::int64_t version_of(const Value& n) { return integer(member(n, "version")).value_or(0); }

// Read means that the version stored for this user equals the notice's current one. A change
// therefore makes the notice unread for its readers without touching their marks: read at version
// 1, changed to version 2, and 1 == 2 is false. No mark, or a mark without a version, also gives
// unread.
bool is_read(Demo& demo, const std::string& user, const Value& n) {
  auto read = demo.store.get(kReads, read_key(user, text(n, "id")));
  return read && integer(member(*read, "version")) == version_of(n);
}

// The notice as its reader sees it.
Value view(Demo& demo, const std::string& user, const Value& n) {
  // Works on a copy because is_read differs by user and belongs in the reply, not in the stored
  // record.
  Value out = n;
  set(out, "is_read", is_read(demo, user, n));
  return out;
}

// The files of a create or change: new ones carry their bytes, kept ones their id alone.
std::expected<Value, Reply> read_files(Demo& demo, const Value& list, const Value* before) {
  // Collects the complete new list in the order given. It replaces the old one, so a file of the
  // old list that the body does not name is dropped from the notice.
  Value::Array out;
  std::size_t total = 0;
  for (const auto& f : list.as<Value::Array>()) {
    std::string id = text(f, "id");
    // The id comes from the client and becomes part of the blob key below, so its form is checked
    // before anything is stored.
    if (!wire::Uuid::parse(id)) return std::unexpected(bad_request("첨부 파일의 식별자가 올바르지 않습니다."));
    // A null base64 is treated like a missing one: the entry then names a file the notice already
    // has.
    if (const auto* b64 = member(f, "base64"); b64 && !b64->is_null()) {
      std::string name = text(f, "filename");
      // The length is counted in bytes, so a name in Hangul, at three bytes a syllable in UTF-8,
      // may have 85 syllables.
      if (name.empty() || name.size() > 255 || name.find('/') != std::string::npos)
        return std::unexpected(bad_request("첨부 파일의 이름이 올바르지 않습니다."));
      // A base64 member that is not a string ends as nullopt and gets the same refusal as text
      // that does not decode or decodes to nothing.
      auto bytes = b64->get_if<std::string>() ? decode_base64(*b64->get_if<std::string>()) : std::nullopt;
      if (!bytes || bytes->empty()) return std::unexpected(bad_request("첨부 파일을 읽을 수 없습니다."));
      // Counts the decoded size, so the third that base64 adds in transit does not use up the
      // limit.
      total += bytes->size();
      if (total > kMaxBytes) return std::unexpected(bad_request("첨부 파일은 모두 합쳐 20MB까지 올릴 수 있습니다."));
      std::string type = text(f, "content_type");
      // The bytes are put before the later entries are checked, so a refusal further down leaves
      // this call behind it. Callers must hold a transaction open around this function and roll it
      // back on refusal. A missing content type is served as application/octet-stream, while the
      // record keeps null.
      demo.store.put_blob("notice-file:" + id, {*bytes, type.empty() ? "application/octet-stream" : type});
      Value rec = Value::Object{};
      set(rec, "id", id);
      set(rec, "filename", name);
      set(rec, "size", static_cast<std::uint64_t>(bytes->size()));
      set(rec, "content_type", type.empty() ? Value{} : Value{type});
      out.push_back(std::move(rec));
      continue;
    }
    // Points into `before`, which has to stay alive and unchanged until the entry is copied below.
    const Value* kept = nullptr;
    // On a create `before` is null, nothing can match, and an entry without bytes is refused.
    if (const auto* old = before ? member(*before, "files") : nullptr; old && old->is<Value::Array>())
      for (const auto& o : old->as<Value::Array>())
        if (text(o, "id") == id) kept = &o;
    if (!kept) return std::unexpected(bad_request("공지에 없는 첨부 파일입니다."));
    total += static_cast<std::size_t>(integer(member(*kept, "size")).value_or(0));
    // Takes the stored entry rather than the one sent, so a change cannot rename a kept file or
    // alter its recorded size.
    out.push_back(*kept);
  }
  return Value{std::move(out)};
}

// Applies a create's or change's body to the record; the reply to refuse it with otherwise.
std::optional<Reply> apply(Demo& demo, Value& record, const Value& body, const Value* before) {
  // Must come first: the as<> calls here and in read_files take the types for granted once check
  // has accepted the body.
  if (auto refused = check(body, kFields, before == nullptr)) return refused;
  for (std::string_view key : {"title", "body"})
    if (const auto* v = member(body, key)) set(record, key, v->as<std::string>());
  // Members the body leaves out keep the value already in the record, which is what makes a
  // partial change work.
  if (const auto* v = member(body, "pinned")) set(record, "pinned", *v);
  if (const auto* v = member(body, "files")) {
    // May already have put blobs when it refuses, which is why the callers roll back instead of
    // just returning.
    auto files = read_files(demo, *v, before);
    if (!files) return files.error();
    set(record, "files", std::move(*files));
  }
  return std::nullopt;
}

// The version a change or delete names, checked against the stored notice.
std::optional<Reply> stale(const Request& r, const Value& n) {
  // The version travels in the query string and is compared as text. With version 3 stored, "3"
  // passes, "2" is a conflict, "03" is a conflict too, and an empty value is a bad request.
  std::string v = query(r, "version");
  if (v.empty()) return bad_request("공지의 판(version)이 필요합니다.");
  if (v != std::to_string(version_of(n))) return conflict(kStale);
  return std::nullopt;
}

// Compares bytes, so the search distinguishes upper and lower case.
bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

// Builds a complete record at version 1 with no files and equal creation and update times. The
// author id is the demo user's; the create route overwrites it with the caller's.
Value notice(std::string_view id, std::string_view title, std::string_view body, bool pinned, std::string_view author,
             std::string_view at) {
  Value n = Value::Object{};
  set(n, "id", std::string(id));
  set(n, "version", std::uint64_t{1});
  set(n, "title", std::string(title));
  set(n, "body", std::string(body));
  set(n, "pinned", pinned);
  set(n, "author_id", std::string(Demo::me()));
  set(n, "author_name", std::string(author));
  set(n, "created_at", std::string(at));
  set(n, "updated_at", std::string(at));
  set(n, "files", Value::Array{});
  return n;
}

void seed(Demo& demo) {
  // Dereferenced without a test, so now() has to return text that Timestamp::parse accepts.
  auto today = wire::Timestamp::parse(now())->seconds;
  // Dates are relative to the start of the server so that the sample notices stay recent:
  // days_ago(3) is 259200 seconds back.
  auto days_ago = [&](int n) { return wire::Timestamp{today - n * 86400, 0}.to_string(); };
  demo.store.put(kKind,
                 notice("0190a1b2-9500-4000-8000-000000000001", "서버 점검 안내",
                        "이번 주 토요일 02:00–04:00에 서버 점검이 있습니다.\n점검 중에는 메신저에 접속할 수 없습니다.",
                        true, "김민지", days_ago(1)));
  demo.store.put(kKind, notice("0190a1b2-9500-4000-8000-000000000002", "이달의 전체 회의",
                               "다음 주 수요일 오후 4시 대회의실에서 전체 회의를 합니다.\n| 순서 | 내용 "
                               "|\n|---|---|\n| 1 | 분기 실적 |\n| 2 | 하반기 계획 |",
                               false, "박준호", days_ago(3)));
  demo.store.put(kKind, notice("0190a1b2-9500-4000-8000-000000000003", "사내 메신저 사용 안내",
                               "업무 대화는 채널에서, 개인 대화는 DM에서 나눠 주세요.", false, "김민지", days_ago(7)));
}

}  // namespace

void add_notices_routes(Demo& demo) {
  demo.seed(seed);
  demo.route("GET", "/api/v1/notices", [&demo](const Call& call) -> Reply {
    std::string q = query(call.request, "q");
    bool unread = query(call.request, "unread") == "true";
    std::string offset_text = query(call.request, "offset");
    std::size_t offset = 0;
    if (!offset_text.empty()) {
      // integer() yields nothing for a value that is not a whole number. The limit of nine
      // characters keeps the offset at 999999999 or below, so adding kPage to it cannot overflow.
      auto parsed = parse_json(offset_text);
      auto n = integer(&parsed);
      if (!n || *n < 0 || offset_text.size() > 9) return bad_request("목록의 위치(offset)가 올바르지 않습니다.");
      offset = static_cast<std::size_t>(*n);
    }
    if (q.size() > 200) return bad_request("검색어는 200자까지 쓸 수 있습니다.");
    std::vector<Value> all = demo.store.list(kKind);
    std::vector<Value> shown;
    for (auto& n : all) {
      if (!q.empty() && !contains(text(n, "title"), q) && !contains(text(n, "body"), q)) continue;
      // Unread is decided for the caller, so the same request may list different notices for two
      // users.
      if (unread && is_read(demo, call.user, n)) continue;
      shown.push_back(view(demo, call.user, n));
    }
    // pinned first, then the newest
    std::stable_sort(shown.begin(), shown.end(), [](const Value& a, const Value& b) {
      // A missing pinned counts as not pinned. Times are compared as parsed values, with a default
      // Timestamp standing in for one that does not parse, and equal notices keep the store's
      // order because the sort is stable.
      bool pa = member(a, "pinned") && *member(a, "pinned") == Value{true};
      bool pb = member(b, "pinned") && *member(b, "pinned") == Value{true};
      if (pa != pb) return pa;
      return wire::Timestamp::parse(text(a, "created_at")).value_or(wire::Timestamp{}) >
             wire::Timestamp::parse(text(b, "created_at")).value_or(wire::Timestamp{});
    });
    Value::Array page;
    // An offset past the end gives an empty page. Moving entries out leaves shown.size() as it
    // was, so has_more can still use it: with 65 notices, offset 30 returns 30 and 60 < 65 reports
    // more, while offset 60 returns 5 and 90 < 65 does not.
    for (std::size_t i = offset; i < shown.size() && page.size() < kPage; ++i) page.push_back(std::move(shown[i]));
    Value out = Value::Object{};
    set(out, "items", std::move(page));
    set(out, "has_more", offset + kPage < shown.size());
    return json_reply(200, out);
  });
  demo.route("GET", "/api/v1/notices/unread", [&demo](const Call& call) -> Reply {
    std::uint64_t count = 0;
    // Creating a notice stores no read mark, so authors' own notices count as unread until they
    // mark them.
    for (const auto& n : demo.store.list(kKind)) count += is_read(demo, call.user, n) ? 0 : 1;
    Value out = Value::Object{};
    set(out, "count", count);
    return json_reply(200, out);
  });
  demo.route("GET", "/api/v1/notices/*", [&demo](const Call& call) -> Reply {
    auto n = demo.store.get(kKind, call.param(0));
    return n ? json_reply(200, view(demo, call.user, *n)) : not_found(kNotFound);
  });
  demo.route("GET", "/api/v1/notices/*/files/*", [&demo](const Call& call) -> Reply {
    // The blob key holds the file id alone, so the notice's own list decides whether the file
    // belongs to the path. A missing notice, an unlisted file and missing bytes all get the same
    // reply.
    auto n = demo.store.get(kKind, call.param(0));
    const auto* files = n ? member(*n, "files") : nullptr;
    bool listed = false;
    if (files && files->is<Value::Array>())
      for (const auto& f : files->as<Value::Array>()) listed = listed || text(f, "id") == call.param(1);
    auto blob = listed ? demo.store.blob("notice-file:" + call.param(1)) : std::nullopt;
    if (!blob) return not_found("첨부 파일을 찾을 수 없습니다.");
    return Reply{200, blob->bytes, blob->content_type};
  });
  demo.route("PUT", "/api/v1/notices/*/read", [&demo](const Call& call) -> Reply {
    auto n = demo.store.get(kKind, call.param(0));
    if (!n) return not_found(kNotFound);
    auto body = object_body(call.request);
    if (!body) return body.error();
    auto version = integer(member(*body, "version"));
    if (!version) return bad_request("읽은 공지의 판(version)이 필요합니다.");
    // The reader has to name the current version. Otherwise someone who had version 1 open would
    // mark version 2 as read without having seen it.
    if (*version != version_of(*n)) return conflict(kStale);
    Value read = Value::Object{};
    set(read, "version", static_cast<std::uint64_t>(*version));
    demo.store.put_keyed(kReads, read_key(call.user, call.param(0)), read);
    // Only this user's read state changed, so the event is addressed to the caller alone; a
    // create, change or delete sends it without naming users.
    demo.emit("notices_sync", Value{}, {call.user});
    return no_content();
  });
  demo.route("POST", "/api/v1/notices", [&demo](const Call& call) -> Reply {
    auto body = object_body(call.request);
    if (!body) return body.error();
    // Opened before apply because apply may put file bytes ahead of a later refusal.
    Store::Transaction tx(demo.store);
    // Title and body start empty and are filled by apply, whose check runs in create mode.
    Value n = notice(new_id(), "", "", false, display_name(demo, call.user), now());
    set(n, "author_id", call.user);
    if (auto refused = apply(demo, n, *body, nullptr)) {
      tx.rollback();
      return *refused;
    }
    demo.store.put(kKind, n);
    demo.emit("notices_sync", Value{});
    return json_reply(201, view(demo, call.user, n));
  });
  demo.route("PATCH", "/api/v1/notices/*", [&demo](const Call& call) -> Reply {
    auto before = demo.store.get(kKind, call.param(0));
    if (!before) return not_found(kNotFound);
    // Checked before the body is read, so an edit made on an older version gets the conflict
    // whatever it contains.
    if (auto refused = stale(call.request, *before)) return *refused;
    auto body = object_body(call.request);
    if (!body) return body.error();
    Store::Transaction tx(demo.store);
    // `before` stays untouched while the copy changes: read_files looks up kept files in it, and
    // the new version is its version plus one. Even an empty body raises the version, and so makes
    // the notice unread again.
    Value n = *before;
    if (auto refused = apply(demo, n, *body, &*before)) {
      tx.rollback();
      return *refused;
    }
    set(n, "version", static_cast<std::uint64_t>(version_of(*before) + 1));
    set(n, "updated_at", now());
    demo.store.put(kKind, n);
    demo.emit("notices_sync", Value{});
    return json_reply(200, view(demo, call.user, n));
  });
  demo.route("DELETE", "/api/v1/notices/*", [&demo](const Call& call) -> Reply {
    auto n = demo.store.get(kKind, call.param(0));
    if (!n) return not_found(kNotFound);
    if (auto refused = stale(call.request, *n)) return *refused;
    // Once the record is gone, the file route finds no list for this notice and answers not found
    // for its files.
    demo.store.remove(kKind, call.param(0));
    demo.emit("notices_sync", Value{});
    return no_content();
  });
}

}  // namespace qm::testserver::demo
