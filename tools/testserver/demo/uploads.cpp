// Files: uploads kept in the database for a limited time (extended by their uploader),
// downloads of them, and an upload registered as a shared file's stored copy.

#include "testserver/demo/conversation.hpp"
#include "testserver/demo/records.hpp"
#include "testserver/demo/session.hpp"
#include "testserver/demo/work.hpp"
#include "wire/text.hpp"
#include "wire/timestamp.hpp"

namespace qm::testserver::demo {

namespace {

constexpr std::string_view kNoFile = "파일을 찾을 수 없습니다.";
constexpr std::int64_t kDay = 24 * 3600;
// In seconds this is 7,776,000 at first and 2,592,000 for an extension. With all three extensions
// an upload is kept for 90 + 3 * 30 = 180 days after its creation.
constexpr std::int64_t kKeptFor = 90 * kDay, kExtension = 30 * kDay;
constexpr std::int64_t kMostExtensions = 3;

// How long an upload is kept: until `seconds` after `from`.
Value retention(std::string_view from, std::int64_t seconds, std::int64_t extensions) {
  // A time that does not parse falls back to a default Timestamp instead of failing, so the caller
  // gets a retention record either way.
  auto at = wire::Timestamp::parse(from).value_or(wire::Timestamp{});
  at.seconds += seconds;
  return Value(Value::Object{{"expires_at", Value(at.to_string())},
                             {"extensions", Value(static_cast<std::uint64_t>(extensions))}});
}

// Gives every message of the channel that carries the attachment its new record, and tells the channel.
void update_messages(Demo& demo, std::string_view channel, const Value& attachment) {
  // Messages carry their own copies of attachment records, so a change to the stored attachment
  // does not show in them until they are rewritten here.
  for (auto m : demo.store.list("messages", channel)) {
    const Value* files = member(m, "attachments");
    if (!files || !files->is<Value::Array>()) continue;
    // The edits go to a copy because member() gives read-only access; the message itself is
    // changed only once a match was found.
    Value changed = *files;
    bool carries = false;
    for (auto& f : changed.as<Value::Array>())
      if (text(f, "id") == text(attachment, "id")) {
        set(f, "retention", *member(attachment, "retention"));
        carries = true;
      }
    // Messages without this attachment are neither stored again nor announced.
    if (!carries) continue;
    set(m, "attachments", std::move(changed));
    demo.store.put("messages", m, channel);
    demo.emit("message_update", m, channel_members(demo, channel));
  }
}

// The user behind a plain route's bearer token: a session's, or the demo account for the
// main token; none for anyone else.
std::optional<std::string> uploader(const Demo& demo, const Request& r) {
  // For handlers that work out the user from the request's token themselves instead of reading
  // call.user. The main token is compared before the session lookup and stands for the demo
  // account.
  const std::string* auth = r.header("Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  if (!auth || !auth->starts_with(kBearer)) return std::nullopt;
  std::string token = auth->substr(kBearer.size());
  if (token == demo.server.token()) return std::string(Demo::me());
  auto session = find_session(demo.store, token);
  // A session record can outlive its sign-out, so finding one is not enough: a signed-out session
  // counts as no user.
  if (!session || session->signed_out) return std::nullopt;
  return session->user_id;
}

Reply unauthorized() { return Reply::error(401, "unauthorized", "세션이 만료되었습니다. 다시 로그인하세요."); }

}  // namespace

// Upload and download identify the user through uploader(), while extending and the cloud copy
// rely on call.user. The attachment id ties everything together: it keys the record in
// "attachments" as well as the bytes in the blob store.
void add_upload_routes(Demo& demo) {
  demo.route(
      "POST", "/api/v1/channels/*/attachments",
      [&demo](const Call& call) {
        auto user = uploader(demo, call.request);
        if (!user) return unauthorized();
        if (!find_channel(demo, call.param(0))) return not_found("채널을 찾을 수 없습니다.");
        if (!in_channel(demo, call.param(0), *user)) return forbidden("이 채널의 구성원이 아닙니다.");
        std::string filename = query(call.request, "filename");
        // The limit counts bytes, not characters: a Hangul syllable takes three bytes in UTF-8, so
        // 85 of them (255 bytes) pass and 86 (258 bytes) do not. Slashes and backslashes are
        // refused so that the name cannot read as a path.
        if (filename.empty() || filename.size() > 255 || !wire::valid_utf8(filename) ||
            filename.find_first_of("/\\") != std::string::npos)
          return bad_request("파일 이름이 올바르지 않습니다.");
        const std::string* type = call.request.header("Content-Type");
        Value record(Value::Object{{"id", Value(new_id())},
                                   {"filename", Value(filename)},
                                   {"content_type", Value(type ? *type : std::string("application/octet-stream"))},
                                   {"size", Value(static_cast<std::uint64_t>(call.request.body.size()))},
                                   {"channel_id", Value(call.param(0))},
                                   {"uploader_id", Value(*user)},
                                   {"created_at", Value(now())}});
        set(record, "retention", retention(text(record, "created_at"), kKeptFor, 0));
        // The bytes and the record share one id and are written under one transaction, because
        // downloads read the former and extensions the latter.
        Store::Transaction write(demo.store);
        demo.store.put_blob(text(record, "id"), {call.request.body, text(record, "content_type")});
        demo.store.put("attachments", record);
        // The answer is a selection of the record; channel_id, uploader_id and created_at are left
        // out.
        Value answer = parse_json("{}");
        for (std::string_view key : {"id", "filename", "content_type", "size", "retention"})
          set(answer, key, *member(record, key));
        return json_reply(200, answer);
      },
      false);
  // The uploader keeps a file 30 days longer, at most three times; `extensions` is the count
  // the user saw, so a repeated request (or one from a stale view) answers the record as it is.
  demo.route("POST", "/api/v1/attachments/*/extend", [&demo](const Call& call) {
    auto a = demo.store.get("attachments", call.param(0));
    if (!a) return not_found(kNoFile);
    if (text(*a, "uploader_id") != call.user) return forbidden("올린 사람만 보관 기간을 연장할 수 있습니다.");
    auto body = object_body(call.request);
    if (!body) return body.error();
    auto seen = integer(member(*body, "extensions"));
    if (!seen || *seen < 0 || *seen > 255) return bad_request("연장 횟수가 올바르지 않습니다.");
    // A record without retention counts as never extended, with its 90 days running from
    // created_at.
    const Value* stored = member(*a, "retention");
    Value kept = stored ? *stored : retention(text(*a, "created_at"), kKeptFor, 0);
    auto made = integer(member(kept, "extensions")).value_or(0);
    // This comparison has to come before the limit check. With three extensions made, a repeat of
    // the third request (seen 2) gets the current record, while a request for a fourth (seen 3)
    // gets the conflict. The new expiry builds on the old one, not on the present time, so
    // extending early loses no days.
    if (*seen != made) return json_reply(200, kept);
    if (made >= kMostExtensions) return conflict("보관 기간은 3회까지 연장할 수 있습니다.");
    set(*a, "retention", retention(text(kept, "expires_at"), kExtension, made + 1));
    // The attachment and the copies inside messages change under the same transaction, so the two
    // do not drift apart.
    Store::Transaction write(demo.store);
    demo.store.put("attachments", *a);
    update_messages(demo, text(*a, "channel_id"), *a);
    return json_reply(200, *member(*a, "retention"));
  });
  demo.route(
      "GET", "/api/v1/attachments/*",
      [&demo](const Call& call) {
        if (!uploader(demo, call.request)) return unauthorized();
        auto blob = demo.store.blob(call.param(0));
        if (!blob) return not_found(kNoFile);
        Reply out;
        out.body = std::move(blob->bytes);
        out.content_type = std::move(blob->content_type);
        return out;
      },
      false);
  // The copy is published as an ordinary message in the attachment's channel, sent by the caller.
  // Posting comes first because the cloud_copies entry needs the message id, and a refused post
  // then leaves no entry behind.
  demo.route("POST", "/api/v1/p2p-offers/*/cloud", [&demo](const Call& call) {
    auto body = object_body(call.request);
    if (!body) return body.error();
    static const Field kFields[] = {{.name = "attachment_id", .type = Type::Id, .required = true, .nullable = false}};
    if (auto refused = check(*body, kFields, true)) return *refused;
    auto a = demo.store.get("attachments", text(*body, "attachment_id"));
    if (!a) return not_found(kNoFile);
    // The text is empty; the message consists of the attachment alone.
    Value message(Value::Object{{"content", Value("")}, {"attachment_ids", Value(Value::Array{*member(*a, "id")})}});
    auto posted = post_message(demo, text(*a, "channel_id"), call.user, message);
    if (!posted) return posted.error();
    demo.store.put_keyed(
        "cloud_copies", call.param(0),
        Value(Value::Object{{"attachment_id", *member(*a, "id")}, {"message_id", *member(*posted, "id")}}));
    return json_reply(200, *posted);
  });
}

}  // namespace qm::testserver::demo
