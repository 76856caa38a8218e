// The library and the assistant. The library keeps documents (their text, and the original
// file when one was uploaded); the assistant's answers need a language service the demo does
// not have, so every answer is a short fixed text that says it is the demo's example, while
// what users keep (questions asked, briefing settings, suggestions, meeting notes) is stored.

#include <algorithm>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/records.hpp"
#include "testserver/demo/work.hpp"
#include "wire/uuid.hpp"

namespace qm::testserver::demo {
namespace {

constexpr std::string_view kAnswer = "데모 서버의 예시 답변입니다. 실제 서비스에서는 이 자리에 답변이 옵니다.";
// The names these records are stored under. Jobs and suggestions are put with the user's id as
// their parent, which is how a handler tells whose they are; documents and meeting notes are put
// without one and are shared by everyone.
constexpr std::string_view kDocs = "knowledge";
constexpr std::string_view kJobs = "ai_jobs";
constexpr std::string_view kSuggestions = "ai_suggestions";
constexpr std::string_view kNotes = "voice_notes";
// Counts decoded bytes. The cap on file_base64 in kDocFields follows from it: 20971520 * 4 / 3 + 4
// = 27962030, just above the 27962028 characters a file of exactly this size encodes to. A file
// one byte over still encodes to that length, so add_document measures the decoded bytes again.
constexpr std::size_t kUploadLimit = 20 * 1024 * 1024;
constexpr std::size_t kTextLimit = 100000;

// A default Value{} stands for null in these records, so a record that is to be filled with set
// starts from an empty object instead.
Value object() { return Value::Object{}; }

Value text_reply(std::string_view t) {
  Value v = object();
  set(v, "text", std::string(t));
  return v;
}

bool one_of(std::string_view v, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
}

// ---- the library --------------------------------------------------------------------------

const Field kDocFields[] = {
    {.name = "title", .max = 200, .label = "제목"},
    {.name = "category", .nullable = false, .label = "분류"},
    {.name = "content", .max = 1000000, .label = "본문"},
    {.name = "filename", .max = 255, .label = "파일 이름"},
    {.name = "file_base64", .max = kUploadLimit * 4 / 3 + 4, .label = "파일"},
    {.name = "legacy_text", .max = 1000000, .label = "본문"},
};

// Whether bytes are UTF-8 text (no NUL, every sequence well formed).
bool utf8_text(std::string_view s) {
  // Moves one whole sequence at a time, so i rests on a lead byte at the top of each round. An
  // empty string passes.
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence's length. The first byte of '한' is 0xED, and
    // 0xED >> 4 is 0xe, so n is 3. A continuation byte such as 0x95 fits none of the patterns and
    // gives 0, which is refused.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    // The length test comes before the inner loop reads s[i + k], so a sequence that runs past the
    // end is refused without reading beyond it. The attachment text route depends on this to
    // notice a character cut in half.
    if (n == 0 || c == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    i += n;
  }
  return true;
}

// Goes by the ending of the name alone, and the bytes are not looked at. The name must be longer
// than the ending, so a file called just \".txt\" gets the general type, as does any ending
// outside the table.
std::string content_type_of(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".txt", "text/plain"},
      {".md", "text/markdown"},
      {".csv", "text/csv"},
      {".json", "application/json"},
      {".html", "text/html"},
      {".pdf", "application/pdf"},
      {".doc", "application/msword"},
      {".xls", "application/vnd.ms-excel"},
      {".ppt", "application/vnd.ms-powerpoint"},
      {".hwp", "application/x-hwp"},
  };
  for (auto [ext, type] : kTypes)
    if (name.size() > ext.size() && name.ends_with(ext)) return std::string(type);
  return "application/octet-stream";
}

// The list's record: the document without its text.
Value listed(const Value& doc) {
  Value out = object();
  // Besides the text, this drops the error and the details of the original, which a client gets by
  // asking for the single document.
  for (const auto& [k, v] : doc.as<Value::Object>())
    if (k != "content" && k != "error" && k != "has_original" && k != "content_type") set(out, k, v);
  return out;
}

// Checks an upload and fills doc, which the caller passes in as an empty object. Returns the
// refusal, or nullopt when the document is complete. On a refusal doc may be half filled, so the
// caller must store it only after nullopt. The original file goes into the blob store here, but
// the record itself is left to the caller.
std::optional<Reply> add_document(Demo& demo, const Call& call, const Value& body, Value& doc) {
  if (auto refused = check(body, kDocFields, true)) return refused;
  // A category that was not sent becomes \"other\"; one that was sent must be in the list below,
  // so an empty string is refused.
  std::string category = member(body, "category") ? text(body, "category") : "other";
  if (!one_of(category, {"form", "policy", "guide", "other"})) return bad_request("문서 분류가 올바르지 않습니다.");
  std::string filename = text(body, "filename");
  std::string file = text(body, "file_base64");
  std::string content = text(body, "content");
  std::string title = text(body, "title");
  // Either one is enough. When both are sent the file decides: the branch below takes its text
  // from legacy_text or from the file's bytes, and content goes unused.
  if (file.empty() && content.empty()) return bad_request("문서의 본문이나 파일이 필요합니다.");
  set(doc, "id", new_id());
  set(doc, "category", category);
  set(doc, "updated_at", now());
  set(doc, "error", Value{});
  if (!file.empty()) {
    // The name is required with a file because both the content type and the fallback title are
    // taken from it.
    if (filename.empty() || filename.find('/') != std::string::npos)
      return bad_request("파일 이름이 올바르지 않습니다.");
    auto bytes = decode_base64(file);
    if (!bytes || bytes->empty()) return bad_request("파일을 읽을 수 없습니다.");
    if (bytes->size() > kUploadLimit) return bad_request("파일은 20MB까지 올릴 수 있습니다.");
    std::string type = content_type_of(filename);
    // The blob's key is built from the document's id, so the id has to be set before this point.
    // The original-file route builds the same key to find it again.
    demo.store.put_blob("knowledge:" + text(doc, "id"), {*bytes, type});
    std::string legacy = text(body, "legacy_text");
    bool readable = type.starts_with("text/") || type == "application/json";
    set(doc, "filename", filename);
    set(doc, "size", static_cast<std::uint64_t>(bytes->size()));
    set(doc, "content_type", type);
    set(doc, "has_original", true);
    // Text the client extracted itself comes before the file's own bytes. A .hwp file sent with
    // legacy_text is therefore ready with that text, a .txt file holding valid UTF-8 is ready with
    // its own bytes, and a .pdf without legacy_text takes the other branch. A .txt file in another
    // encoding does too, since its bytes would not be valid text in a JSON reply.
    if (!legacy.empty() || (readable && utf8_text(*bytes))) {
      set(doc, "content", legacy.empty() ? *bytes : legacy);
      set(doc, "status", "ready");
    } else {
      // the demo has no document reader: such a file is kept, and says why it has no text
      set(doc, "content", Value{});
      set(doc, "status", "failed");
      set(doc, "error", "데모 서버는 이 형식의 파일에서 글을 뽑지 못합니다.");
    }
    // Drops only the last ending, so \"plan.v2.txt\" becomes \"plan.v2\". For a name without a dot
    // rfind gives npos, and substr then keeps the whole name.
    if (title.empty()) title = filename.substr(0, filename.rfind('.'));
  } else {
    // With no file there is no name to fall back on, so the title has to be sent.
    if (title.empty()) return bad_request("문서의 제목을 입력해 주세요.");
    set(doc, "filename", Value{});
    set(doc, "size", static_cast<std::uint64_t>(content.size()));
    set(doc, "content_type", "text/plain");
    set(doc, "has_original", false);
    set(doc, "content", content);
    set(doc, "status", "ready");
  }
  set(doc, "title", title.substr(0, 200));
  set(doc, "uploaded_by", call.user);
  return std::nullopt;
}

// Writes records with the same fields that add_document sets, apart from uploaded_by, so the
// routes treat seeded and uploaded documents alike. A field added there for the list or the single
// view needs a value here too.
void seed_library(Demo& demo) {
  struct Seed {
    std::string_view id, title, category, filename, content;
  };
  // The ids are fixed, so a seeded document has the same address in each fresh demo. The first has
  // a file name and so an original to download; the second was written as plain text and has none.
  const Seed seeds[] = {
      {"0190a1b2-7000-4000-8000-000000000001", "출장비 규정", "policy", "출장비 규정.txt",
       "출장비 정산 규정\n숙박비\t1박 100,000원\n식비\t1일 30,000원\n교통비\t실비"},
      {"0190a1b2-7000-4000-8000-000000000002", "휴가 신청 안내", "guide", "",
       "휴가는 쓰기 사흘 전까지 전자결재로 신청합니다.\n반차는 오전(09–13시)과 오후(14–18시)로 나눕니다."},
  };
  for (const auto& s : seeds) {
    Value doc = object();
    set(doc, "id", std::string(s.id));
    set(doc, "title", std::string(s.title));
    set(doc, "category", std::string(s.category));
    set(doc, "filename", s.filename.empty() ? Value{} : Value{std::string(s.filename)});
    set(doc, "size", static_cast<std::uint64_t>(s.content.size()));
    set(doc, "status", "ready");
    set(doc, "updated_at", now());
    set(doc, "content_type", "text/plain");
    set(doc, "content", std::string(s.content));
    set(doc, "error", Value{});
    set(doc, "has_original", !s.filename.empty());
    // The blob has to exist exactly when has_original is true, so both depend on the same test of
    // the file name.
    if (!s.filename.empty())
      demo.store.put_blob("knowledge:" + std::string(s.id), {std::string(s.content), "text/plain"});
    demo.store.put(kDocs, doc);
  }
}

void add_library(Demo& demo) {
  demo.seed(seed_library);
  demo.route("GET", "/api/v1/ai/knowledge", [&demo](const Call& call) -> Reply {
    std::string q = query(call.request, "q");
    if (q.size() > 200) return bad_request("검색어는 200자까지 쓸 수 있습니다.");
    Value::Array out;
    // A document matches when q occurs, byte for byte, in its title or its text, so upper and
    // lower case differ. An empty q lists every document. The text is searched in the full record
    // and taken out only when the match is listed.
    for (const auto& d : demo.store.list(kDocs))
      if (q.empty() || text(d, "title").find(q) != std::string::npos || text(d, "content").find(q) != std::string::npos)
        out.push_back(listed(d));
    return json_reply(200, Value{std::move(out)});
  });
  demo.route("GET", "/api/v1/ai/knowledge/*", [&demo](const Call& call) -> Reply {
    auto d = demo.store.get(kDocs, call.param(0));
    return d ? json_reply(200, *d) : not_found("문서를 찾을 수 없습니다.");
  });
  demo.route("GET", "/api/v1/ai/knowledge/*/original", [&demo](const Call& call) -> Reply {
    // The blob is looked up only when the document's record exists, so a removed document answers
    // not found whatever the blob store holds. Documents written as text get the same answer, as
    // no blob was saved for them.
    auto blob = demo.store.get(kDocs, call.param(0)) ? demo.store.blob("knowledge:" + call.param(0)) : std::nullopt;
    if (!blob) return not_found("원본 파일이 없는 문서입니다.");
    return Reply{200, blob->bytes, blob->content_type};
  });
  demo.route("POST", "/api/v1/ai/knowledge", [&demo](const Call& call) -> Reply {
    auto body = object_body(call.request);
    if (!body) return body.error();
    Value doc = object();
    // Leaving here on a refusal keeps the half-filled record out of the store.
    if (auto refused = add_document(demo, call, *body, doc)) return *refused;
    demo.store.put(kDocs, doc);
    return json_reply(201, doc);
  });
  demo.route("PATCH", "/api/v1/ai/knowledge/*", [&demo](const Call& call) -> Reply {
    auto doc = demo.store.get(kDocs, call.param(0));
    if (!doc) return not_found("문서를 찾을 수 없습니다.");
    auto body = object_body(call.request);
    if (!body) return body.error();
    if (auto refused = check(*body, kDocFields, false)) return *refused;
    // Only a title that was sent is tested; leaving it out keeps the stored one.
    if (member(*body, "title") && text(*body, "title").empty()) return bad_request("문서의 제목을 입력해 주세요.");
    if (member(*body, "category") && !one_of(text(*body, "category"), {"form", "policy", "guide", "other"}))
      return bad_request("문서 분류가 올바르지 않습니다.");
    // Copies just the fields that were sent, and leaves the rest of the record alone. The original
    // file, its name and its size stay as they were uploaded even when the text is replaced.
    for (std::string_view key : {"title", "category", "content"})
      if (const auto* v = member(*body, key)) set(*doc, key, *v);
    // Writing the text by hand is the way out for a file the demo could not read: a document with
    // status \"failed\" becomes \"ready\" and loses its error message.
    if (member(*body, "content")) {
      set(*doc, "status", "ready");
      set(*doc, "error", Value{});
    }
    set(*doc, "updated_at", now());
    demo.store.put(kDocs, *doc);
    return json_reply(200, *doc);
  });
  demo.route("DELETE", "/api/v1/ai/knowledge/*", [&demo](const Call& call) -> Reply {
    if (!demo.store.remove(kDocs, call.param(0))) return not_found("문서를 찾을 수 없습니다.");
    return no_content();
  });
  // the text of a message's attachment, as the assistant reads it
  demo.route("GET", "/api/v1/ai/files/*/text", [&demo](const Call& call) -> Reply {
    auto blob = attachment_bytes(demo, call.param(0));
    if (!blob) return not_found("파일을 찾을 수 없습니다.");
    // The limit is in bytes, so the cut can fall inside a character. A UTF-8 character has at most
    // four bytes, so at most three of a broken one are left over and three removals are enough. In
    // a long text of three-byte Hangul, 100000 = 3 * 33333 + 1: one stray byte is removed and
    // 99999 bytes remain.
    bool cut = blob->size() > kTextLimit;
    std::string t = blob->substr(0, kTextLimit);
    // a cut ends on a whole character
    if (cut)
      for (int k = 0; k < 3 && !t.empty() && !utf8_text(t); ++k) t.pop_back();
    // Text that is still invalid after the trimming was not UTF-8 to begin with, so this also
    // turns away images and other binary files.
    if (!utf8_text(t)) return bad_request("데모 서버는 이 형식의 파일에서 글을 뽑지 못합니다.");
    Value out = text_reply(t);
    set(out, "truncated", cut);
    return json_reply(200, out);
  });
}

// ---- questions and their stand-in answers --------------------------------------------------

const Field kJobFields[] = {
    {.name = "kind", .required = true, .nullable = false, .min = 1, .max = 40, .label = "질문 종류"},
    {.name = "question", .nullable = false, .min = 1, .max = 4000, .label = "질문"},
    {.name = "history", .type = Type::Array, .max = 40, .label = "대화"},
    {.name = "channel_id", .type = Type::Id, .label = "채널"},
};

// The jobs the interface starts: whether each carries a question, and the usage line it counts on.
struct JobKind {
  std::string_view kind;
  // When true, the job is refused unless the body has a question.
  bool asks;
  std::string_view feature;
};
// The usage line has the same name as the kind except for \"file\", which is counted as
// \"file_ask\". A kind missing from this table is refused when a job is started.
constexpr JobKind kJobKinds[] = {
    {"channel_ask", true, "channel_ask"},
    {"workspace_ask", true, "workspace_ask"},
    {"knowledge_ask", true, "knowledge_ask"},
    {"file", false, "file_ask"},
    {"thread_summary", false, "thread_summary"},
    {"weekly_report", false, "weekly_report"},
    {"briefing", false, "briefing"},
    {"catch_up", false, "catch_up"},
};

// The pointer leads into the constant table, so it stays valid and must not be freed. It is null
// for an unknown kind, which the caller has to test before reading asks or feature.
const JobKind* job_kind(std::string_view kind) {
  for (const auto& k : kJobKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

// Builds the part of a job that clients see. The status picks the extra texts: \"running\" fills
// activity, \"done\" fills note, and any other status leaves both empty.
Value job(std::string_view id, std::string_view status, std::string_view t) {
  Value j = object();
  set(j, "id", std::string(id));
  set(j, "status", std::string(status));
  set(j, "text", std::string(t));
  set(j, "activity", status == "running" ? "질문을 읽는 중" : "");
  set(j, "sources", Value::Array{});
  set(j, "note", status == "done" ? "데모 서버는 답변 서비스에 연결되어 있지 않습니다." : "");
  set(j, "error", "");
  set(j, "cached", false);
  return j;
}

// A job's record without what only the server keeps.
Value job_view(const Value& stored) {
  Value out = object();
  // These keys are for counting and ownership. A new key kept only for the server must be added to
  // this list, because everything not named here goes out to the client.
  for (const auto& [k, v] : stored.as<Value::Object>())
    if (k != "feature" && k != "user_id" && k != "created_at" && k != "question") set(out, k, v);
  return out;
}

void add_questions(Demo& demo) {
  demo.route("GET", "/api/v1/ai/status", [](const Call&) -> Reply {
    Value langs = Value::Array{};
    for (auto [code, name] : {std::pair{"en", "English"}, {"ja", "日本語"}, {"zh", "中文"}}) {
      Value l = object();
      set(l, "code", code);
      set(l, "name", name);
      langs.as<Value::Array>().push_back(std::move(l));
    }
    Value s = object();
    set(s, "enabled", true);
    set(s, "languages", std::move(langs));
    set(s, "can_manage_knowledge", true);
    set(s, "can_view_usage", true);
    set(s, "voice_notes", true);
    set(s, "suggestions", true);
    return json_reply(200, s);
  });
  demo.route("POST", "/api/v1/ai/jobs", [&demo](const Call& call) -> Reply {
    auto body = object_body(call.request);
    if (!body) return body.error();
    if (auto refused = check(*body, kJobFields, true)) return *refused;
    // The kind is looked up before the question is tested, since the table says whether one is
    // needed.
    const JobKind* kind = job_kind(text(*body, "kind"));
    if (!kind) return bad_request("질문 종류가 올바르지 않습니다.");
    if (kind->asks && !member(*body, "question")) return bad_request("'질문' 항목이 필요합니다.");
    // the answer is there at the first look: the question's record is the running job
    Value stored = job(new_id(), "done", kAnswer);
    set(stored, "feature", std::string(kind->feature));
    set(stored, "user_id", call.user);
    set(stored, "created_at", now());
    // The third argument makes the user the record's parent. The two routes below compare that
    // parent with the caller, so a job put without it could not be read back by its owner.
    demo.store.put(kJobs, stored, call.user);
    // Has the same id as the stored job but no answer yet, so the client sees a job in progress,
    // asks again by id and gets the finished one. It is built afresh without the server's keys, so
    // it need not pass through job_view.
    Value running = job(text(stored, "id"), "running", "");
    return json_reply(201, running);
  });
  demo.route("GET", "/api/v1/ai/jobs/*", [&demo](const Call& call) -> Reply {
    // Someone else's job gives the same answer as one that does not exist, so the reply does not
    // reveal that the id is in use.
    auto parent = demo.store.parent_of(kJobs, call.param(0));
    auto j = parent && *parent == call.user ? demo.store.get(kJobs, call.param(0)) : std::nullopt;
    return j ? json_reply(200, job_view(*j)) : not_found("질문을 찾을 수 없습니다.");
  });
  demo.route("DELETE", "/api/v1/ai/jobs/*", [&demo](const Call& call) -> Reply {
    auto parent = demo.store.parent_of(kJobs, call.param(0));
    auto j = parent && *parent == call.user ? demo.store.get(kJobs, call.param(0)) : std::nullopt;
    if (!j) return not_found("질문을 찾을 수 없습니다.");
    // Only a running job becomes cancelled; a finished one keeps its status and its answer and is
    // returned as stored.
    if (text(*j, "status") == "running") set(*j, "status", "cancelled");
    demo.store.put(kJobs, *j, call.user);
    return json_reply(200, job_view(*j));
  });
  // what was asked, counted per feature and per person (the demo spends no tokens)
  demo.route("GET", "/api/v1/ai/usage", [&demo](const Call& call) -> Reply {
    std::string days = query(call.request, "days");
    if (!days.empty() && (days.size() > 3 || !std::all_of(days.begin(), days.end(), ::isdigit)))
      return bad_request("기간(days)이 올바르지 않습니다.");
    // Lists of pairs rather than maps, so that the rows come out in the order each feature or
    // person is first met among the jobs.
    std::vector<std::pair<std::string, std::uint64_t>> features, users;
    // The first sighting of a key adds it with 1 and later ones raise it: jobs for briefing,
    // file_ask and briefing give briefing 2 and file_ask 1. It is generic so that one lambda
    // serves both lists.
    auto count = [](auto& list, const std::string& key) {
      auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == key; });
      if (it == list.end())
        list.emplace_back(key, 1);
      else
        ++it->second;
    };
    // Lists the jobs without naming a parent, unlike the suggestions, as this counts what everyone
    // asked. It relies on feature and user_id, which were added when the job was stored.
    for (const auto& j : demo.store.list(kJobs)) {
      count(features, text(j, "feature"));
      count(users, text(j, "user_id"));
    }
    Value out = object();
    Value::Array f, u;
    for (const auto& [name, n] : features) {
      Value row = object();
      set(row, "feature", name);
      set(row, "requests", n);
      set(row, "tokens_in", std::uint64_t{0});
      set(row, "tokens_out", std::uint64_t{0});
      set(row, "cost", 0.0);
      f.push_back(std::move(row));
    }
    for (const auto& [id, n] : users) {
      Value row = object();
      set(row, "user_id", id);
      set(row, "name", display_name(demo, id));
      set(row, "requests", n);
      set(row, "cost", 0.0);
      u.push_back(std::move(row));
    }
    set(out, "features", std::move(f));
    set(out, "users", std::move(u));
    return json_reply(200, out);
  });
  demo.route("GET", "/api/v1/ai/briefing", [&demo](const Call& call) -> Reply {
    // The settings are kept as JSON text under a key that holds the user's id. Someone who has not
    // saved any gets the defaults written here, and reading them stores nothing.
    auto kept = demo.store.setting("briefing:" + call.user);
    Value b = kept ? parse_json(*kept) : parse_json(R"({"enabled":false,"send_at":"08:30","weekdays_only":true})");
    return json_reply(200, b);
  });
  demo.route("PUT", "/api/v1/ai/briefing", [&demo](const Call& call) -> Reply {
    auto body = object_body(call.request);
    if (!body) return body.error();
    const auto* enabled = member(*body, "enabled");
    const auto* weekdays = member(*body, "weekdays_only");
    std::string at = text(*body, "send_at");
    // The length is tested first so that the indexing stays inside the string. Once all four
    // places are known to be digits, comparing two-character strings gives the same order as
    // comparing numbers: \"23:59\" passes, \"24:00\" fails because \"24\" < \"24\" is false, and
    // \"08:60\" fails on the minutes. \"8:30\" is already refused for its length.
    bool time_ok = at.size() == 5 && at[2] == ':' && std::isdigit(static_cast<unsigned char>(at[0])) &&
                   std::isdigit(static_cast<unsigned char>(at[1])) && std::isdigit(static_cast<unsigned char>(at[3])) &&
                   std::isdigit(static_cast<unsigned char>(at[4])) && at.substr(0, 2) < "24" && at.substr(3) < "60";
    // A save replaces the whole setting, so all three fields must be sent and both switches must
    // be real booleans, not strings or numbers. The null tests come first because member gives a
    // null pointer for an absent field.
    if (!enabled || !enabled->is<bool>() || !weekdays || !weekdays->is<bool>() || !time_ok)
      return bad_request("브리핑 설정이 올바르지 않습니다.");
    Value b = object();
    set(b, "enabled", *enabled);
    set(b, "send_at", at);
    set(b, "weekdays_only", *weekdays);
    demo.store.set_setting("briefing:" + call.user, to_json(b));
    return json_reply(200, b);
  });
  // Both paths share one handler, and which of the two it serves is worked out once, at
  // registration, and captured as a bool. A translation names a message by its id, while the other
  // path carries the text itself.
  for (std::string_view path : {"/api/v1/ai/compose", "/api/v1/ai/translate"})
    demo.route("POST", std::string(path), [translate = path.ends_with("translate")](const Call& call) -> Reply {
      auto body = object_body(call.request);
      if (!body) return body.error();
      std::string source = translate ? text(*body, "message_id") : text(*body, "text");
      if (source.empty() || source.size() > 20000)
        return bad_request(translate ? "번역할 메시지를 골라 주세요." : "다듬을 글을 입력해 주세요.");
      return json_reply(200, text_reply(translate ? "데모 서버의 예시 번역입니다." : kAnswer));
    });
  demo.route("POST", "/api/v1/ai/receipt", [](const Call& call) -> Reply {
    auto body = object_body(call.request);
    if (!body) return body.error();
    auto image = decode_base64(text(*body, "image"));
    // The limit applies to the decoded picture, not to the longer base64 text. Bytes that decode
    // are accepted without looking at whether they form an image.
    if (!image || image->empty() || image->size() > 10 * 1024 * 1024)
      return bad_request("영수증 사진을 읽을 수 없습니다.");
    // the stand-in reads every receipt as the same amount
    return json_reply(200, parse_json(R"({"amount":"12000"})"));
  });
}

// ---- suggestions --------------------------------------------------------------------------

void seed_suggestions(Demo& demo) {
  // The date is left null in the literal and then set from the first ten characters of now(), so
  // the suggested task is due on the day the seed runs rather than on a fixed day.
  Value s = parse_json(R"({"id":"0190a1b2-f100-4000-8000-000000000003",
    "channel_id":"0190a1b2-1000-4000-8000-0000000000c1","message_id":"01973c5e-8b00-7000-8000-000000000002",
    "kind":"task","title":"배포 전 점검표 확인","due_date":null,"starts_at":null,"ends_at":null,"all_day":false,
    "location":null,"attendee_ids":[]})");
  set(s, "due_date", now().substr(0, 10));
  // Stored with Demo::me() as its parent, so it shows up for that user only.
  demo.store.put(kSuggestions, s, Demo::me());
}

void add_suggestions(Demo& demo) {
  demo.seed(seed_suggestions);
  demo.route("GET", "/api/v1/ai/suggestions", [&demo](const Call& call) -> Reply {
    std::string channel = query(call.request, "channel_id");
    if (!channel.empty() && !wire::Uuid::parse(channel)) return bad_request("채널이 올바르지 않습니다.");
    Value::Array out;
    // Only the caller's own suggestions are listed; the channel, when given, narrows them further.
    for (const auto& s : demo.store.list(kSuggestions, call.user))
      if (channel.empty() || text(s, "channel_id") == channel) out.push_back(s);
    return json_reply(200, Value{std::move(out)});
  });
  // Accepting and dismissing differ only in whether a task is made, so both are registered with
  // one handler and a captured flag.
  for (std::string_view action : {"accept", "dismiss"})
    demo.route("POST", "/api/v1/ai/suggestions/*/" + std::string(action),
               [&demo, accept = action == "accept"](const Call& call) -> Reply {
                 // A suggestion is removed once it is handled, so a second press, or a press by
                 // another user, ends in not found and cannot make a second task.
                 auto parent = demo.store.parent_of(kSuggestions, call.param(0));
                 auto s = parent && *parent == call.user ? demo.store.get(kSuggestions, call.param(0)) : std::nullopt;
                 if (!s) return not_found("이미 처리된 제안입니다.");
                 // Opened before the removal, so that taking the suggestion away and adding its
                 // task belong to one transaction.
                 Store::Transaction tx(demo.store);
                 demo.store.remove(kSuggestions, call.param(0));
                 // an accepted task joins the user's tasks; an event is saved by the event form
                 if (accept && text(*s, "kind") == "task") {
                   // The literal gives the fields a suggestion has no value for. The rest is
                   // copied from it, including the channel and message, which tie the task to
                   // where it came from.
                   Value t = parse_json(R"({"notes":"","status":"next","contexts":[],"project_id":null,
                     "waiting_for":null,"completed_at":null})");
                   set(t, "id", new_id());
                   set(t, "title", text(*s, "title"));
                   set(t, "due_date", member(*s, "due_date") ? *member(*s, "due_date") : Value{});
                   set(t, "channel_id", text(*s, "channel_id"));
                   set(t, "message_id", text(*s, "message_id"));
                   set(t, "created_at", now());
                   set(t, "updated_at", now());
                   demo.store.put("tasks", t, call.user);
                   demo.emit("task_upsert", t, {call.user});
                 }
                 Value closed = object();
                 set(closed, "id", call.param(0));
                 // Sent for both actions and addressed to the caller, so that the user's other
                 // open clients can drop the suggestion as well. The id is all they need for that.
                 demo.emit("ai_suggestion_closed", closed, {call.user});
                 return no_content();
               });
}

// ---- meeting notes ------------------------------------------------------------------------

Value note_view(Demo& demo, const Value& note) {
  // The name is looked up at each reading and put on a copy. The stored note holds only the user's
  // id, so the view follows a later change of name.
  Value out = note;
  set(out, "starter_name", display_name(demo, text(note, "started_by")));
  return out;
}

void note_update(Demo& demo, const Value& note) {
  Value d = note;
  Value::Object trimmed;
  // The lines are left out because each one has already been sent by its own voice_note_line
  // event, and repeating them would make the update grow with the meeting.
  for (auto& [k, v] : d.as<Value::Object>())
    if (k != "lines") trimmed.emplace_back(k, v);
  demo.emit("voice_note_update", Value{std::move(trimmed)});
}

// Returns a copy of the channel's live note, or nullopt. There is at most one to find, because
// starting a note is refused while this finds another.
std::optional<Value> live_note(Demo& demo, std::string_view channel) {
  for (auto& n : demo.store.list(kNotes))
    if (text(n, "channel_id") == channel && text(n, "status") == "live") return n;
  return std::nullopt;
}

void add_notes(Demo& demo) {
  // Must be registered before the route with the wildcard below: routes answer in the order they
  // are added, and the wildcard would take \"live\" for a note's id.
  demo.route("GET", "/api/v1/ai/voice-notes/live", [&demo](const Call& call) -> Reply {
    std::string channel = query(call.request, "channel_id");
    if (!wire::Uuid::parse(channel)) return bad_request("채널이 올바르지 않습니다.");
    auto n = live_note(demo, channel);
    // A channel without a live note is an ordinary state here, so the reply is 200 with null
    // rather than not found.
    return json_reply(200, n ? note_view(demo, *n) : Value{});
  });
  demo.route("GET", "/api/v1/ai/voice-notes/*", [&demo](const Call& call) -> Reply {
    auto n = demo.store.get(kNotes, call.param(0));
    return n ? json_reply(200, note_view(demo, *n)) : not_found("회의록을 찾을 수 없습니다.");
  });
  demo.route("POST", "/api/v1/ai/voice-notes", [&demo](const Call& call) -> Reply {
    auto body = object_body(call.request);
    if (!body) return body.error();
    std::string channel = text(*body, "channel_id");
    if (!wire::Uuid::parse(channel)) return bad_request("회의록을 쓸 음성 채널을 골라 주세요.");
    // Keeps the rule of one live note per channel that live_note relies on. Finished notes do not
    // count, so a channel can have many of those.
    if (live_note(demo, channel)) return conflict("이 채널에서는 이미 회의록을 쓰고 있습니다.");
    Value n = parse_json(R"({"ended_at":null,"ended_by":null,"status":"live","title":"","summary":"",
      "message_id":null,"error":"","speakers":[],"lines":[]})");
    set(n, "id", new_id());
    set(n, "channel_id", channel);
    set(n, "started_by", call.user);
    set(n, "started_at", now());
    // The note is stored before it is announced, so a client that reacts to the event by asking
    // for the note will find it.
    demo.store.put(kNotes, n);
    note_update(demo, n);
    return json_reply(201, note_view(demo, n));
  });
  demo.route("POST", "/api/v1/ai/voice-notes/*/segments", [&demo](const Call& call) -> Reply {
    auto n = demo.store.get(kNotes, call.param(0));
    if (!n) return not_found("회의록을 찾을 수 없습니다.");
    // Once a note is stopped or summarized its lines are final, and a piece that arrives late is
    // refused.
    if (text(*n, "status") != "live") return conflict("이미 끝난 회의록입니다.");
    auto body = object_body(call.request);
    if (!body) return body.error();
    auto audio = decode_base64(text(*body, "audio"));
    auto ms = integer(member(*body, "duration_ms"));
    // The piece must decode to between 1 byte and 4 MiB and last from 1 to 120000 ms. Each test
    // for an absent value stands before the one that reads it, and the lower bound keeps the later
    // cast to an unsigned number from turning a negative length into a huge one.
    if (!audio || audio->empty() || audio->size() > 4 * 1024 * 1024 || !ms || *ms <= 0 || *ms > 120000)
      return bad_request("음성 조각을 읽을 수 없습니다.");
    // the demo hears no speech: each piece becomes the same example line
    Value line = object();
    set(line, "id", new_id());
    set(line, "note_id", call.param(0));
    set(line, "channel_id", text(*n, "channel_id"));
    set(line, "user_id", call.user);
    set(line, "user_name", display_name(demo, call.user));
    set(line, "spoken_at", now());
    set(line, "duration_ms", static_cast<std::uint64_t>(*ms));
    set(line, "text", "데모 서버의 예시 자막입니다.");
    // The array is copied, extended and put back whole. This needs \"lines\" to be present, which
    // holds because a note starts with an empty array.
    Value lines = *member(*n, "lines");
    lines.as<Value::Array>().push_back(line);
    set(*n, "lines", std::move(lines));
    demo.store.put(kNotes, *n);
    // Only the new line is sent, and clients add it to the ones they have.
    demo.emit("voice_note_line", line);
    return no_content();
  });
  // Both steps end with a finished, summarized note, so they share a handler. The end time and the
  // person are written only while the note is live: summarizing a note that was stopped earlier
  // keeps who stopped it and when.
  for (std::string_view step : {"stop", "summarize"})
    demo.route("POST", "/api/v1/ai/voice-notes/*/" + std::string(step), [&demo](const Call& call) -> Reply {
      auto n = demo.store.get(kNotes, call.param(0));
      if (!n) return not_found("회의록을 찾을 수 없습니다.");
      if (text(*n, "status") == "live") {
        set(*n, "ended_at", now());
        set(*n, "ended_by", call.user);
      }
      set(*n, "status", "done");
      set(*n, "title", "회의록");
      set(*n, "summary", "데모 서버의 예시 요약입니다. 실제 서비스에서는 이 자리에 회의 요약이 옵니다.");
      demo.store.put(kNotes, *n);
      note_update(demo, *n);
      return json_reply(200, note_view(demo, *n));
    });
  demo.route("POST", "/api/v1/ai/voice-notes/*/translate", [&demo](const Call& call) -> Reply {
    auto n = demo.store.get(kNotes, call.param(0));
    if (!n) return not_found("회의록을 찾을 수 없습니다.");
    auto body = object_body(call.request);
    if (!body) return body.error();
    const auto* ids = member(*body, "line_ids");
    // The null and type tests must come before the size is read. An empty list is accepted and
    // gives an empty list of translations.
    if (text(*body, "lang").empty() || !ids || !ids->is<Value::Array>() || ids->as<Value::Array>().size() > 200)
      return bad_request("번역할 줄이 올바르지 않습니다.");
    Value::Array out;
    // Each answer repeats the line's id, in the order asked, so the client can match translations
    // to lines.
    for (const auto& id : ids->as<Value::Array>()) {
      Value t = object();
      set(t, "line_id", id);
      set(t, "text", "데모 서버의 예시 번역입니다.");
      out.push_back(std::move(t));
    }
    Value reply = object();
    set(reply, "translations", std::move(out));
    return json_reply(200, reply);
  });
}

// ---- message buttons and slash commands ------------------------------------------------------

// The answer to a button press or a slash command: a message for the caller alone, from the
// demo's bot, that says what it stands in for.
Value bot_answer(Demo& demo, std::string_view channel, std::string content) {
  Value m = message_record(demo, channel, "0190a1b2-0000-4000-8000-0000000000b1", std::move(content));
  // The author is copied, changed and set again, so the bot's name and mark appear in this message
  // only. It needs message_record to have supplied an author.
  Value author = *member(m, "author");
  set(author, "name", "데모 봇");
  set(author, "is_bot", true);
  set(m, "author", std::move(author));
  return m;
}

void add_apps(Demo& demo) {
  // a slash command of the workspace's list answers its caller alone
  demo.route("POST", "/api/v1/channels/*/commands", [&demo](const Call& call) -> Reply {
    if (!demo.store.get("channels", call.param(0))) return not_found("채널을 찾을 수 없습니다.");
    auto body = object_body(call.request);
    if (!body) return body.error();
    static const Field kFields[] = {
        {.name = "command", .required = true, .nullable = false, .min = 1, .max = 32, .label = "명령"},
        {.name = "text", .max = 4000, .label = "명령의 내용"},
        {.name = "thread_id", .type = Type::Id, .label = "스레드"},
        {.name = "tz_offset_minutes", .type = Type::Integer, .label = "시간대"},
    };
    if (auto refused = check(*body, kFields, true)) return *refused;
    std::string command = text(*body, "command");
    // The caller's own ready event is the source of the command list, so the commands accepted
    // here are the ones that client was told about. The event is JSON text with its content under
    // \"d\"; if that or the list is missing, no command is known and the request ends in not
    // found.
    Value ready = parse_json(demo.ready_event(call.user));
    const Value* d = member(ready, "d");
    const Value* list = d ? member(*d, "commands") : nullptr;
    bool known = false;
    if (list && list->is<Value::Array>())
      for (const auto& c : list->as<Value::Array>()) known = known || text(c, "command") == command;
    if (!known) return not_found("알 수 없는 명령입니다: /" + command);
    // Names are compared without a slash, which is only added for the reply: the command \"poll\"
    // with the text \"lunch\" is quoted back as \"/poll lunch\", and without text as \"/poll\"
    // with no space after it.
    std::string rest = text(*body, "text");
    return json_reply(200, bot_answer(demo, call.param(0),
                                      "데모 서버의 예시 응답입니다: /" + command + (rest.empty() ? "" : " " + rest)));
  });
  demo.route("POST", "/api/v1/interactions", [&demo](const Call& call) -> Reply {
    auto body = object_body(call.request);
    if (!body) return body.error();
    std::string message = text(*body, "message_id"), action = text(*body, "action_id");
    if (!wire::Uuid::parse(message) || action.empty() || action.size() > 100)
      return bad_request("누른 단추를 알 수 없습니다.");
    // The pressed message is looked up for its channel, which the bot's answer has to belong to.
    // The answer goes back in this reply, and the handler neither stores nor sends it to others.
    auto m = demo.store.get("messages", message);
    if (!m) return not_found("메시지를 찾을 수 없습니다.");
    return json_reply(200, bot_answer(demo, text(*m, "channel_id"),
                                      "데모 서버의 예시 응답입니다: ‘" + action + "’ 단추를 눌렀습니다."));
  });
}

}  // namespace

// Routes and seeds take effect in the order of these calls. Only the library and the suggestions
// bring seeds, and neither reads what the other wrote.
void add_assistant_routes(Demo& demo) {
  add_library(demo);
  add_questions(demo);
  add_suggestions(demo);
  add_notes(demo);
  add_apps(demo);
}

}  // namespace qm::testserver::demo
