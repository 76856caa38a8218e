/*
 * Keeps files and uploads in memory and serves them over the test server's routes. An upload is
 * given a fresh id, measured and hashed, then stored both as an upload record and as a file under
 * the path its download will ask for. Registering a cloud copy looks that upload up by id, notes
 * it for the offer and answers a message built around it. The route handlers share one FileStore,
 * whose mutex guards all three containers, and its readers hand out copies.
 */
#include "testserver/files.hpp"

#include <openssl/sha.h>

#include <cstdio>

#include "protocol/exchange.hpp"
#include "testserver/workspace.hpp"
#include "wire/json.hpp"
#include "wire/random.hpp"
#include "wire/text.hpp"

namespace qm::testserver {

namespace {

std::string random_id() { return wire::new_uuid_v4().to_string(); }

std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass the
    // control-byte test below without this cast.
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      // Six characters and the closing zero need seven bytes.
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + '"';
}

// The attachment record of an upload.
std::string attachment_json(const Upload& up) {
  // The id is a generated UUID and needs no escaping; the file name and type come from the request
  // and do.
  return "{\"id\":\"" + up.id + "\",\"filename\":" + json_string(up.filename) +
         ",\"content_type\":" + json_string(up.content_type) + ",\"size\":" + std::to_string(up.size) + "}";
}

// A message of the channel carrying the attachment, as the registration of a stored copy
// answers.
std::string message_with(const Upload& up) {
  // Each call makes a new message id, while the author and time are fixed. The channel is the one
  // the file was uploaded to.
  return "{\"id\":\"" + random_id() + "\",\"channel_id\":\"" + up.channel + R"(","author":{"user_id":")" +
         std::string(workspace::kMe) +
         R"(","webhook_id":null,"name":"김민지",)"
         R"("avatar_url":null,"is_bot":false},"content":"","embeds":[],"mentions":[],"mention_everyone":false,)"
         R"("reply_to":null,"attachments":[)" +
         attachment_json(up) +
         R"(],"p2p_files":[],"created_at":"2026-06-02T01:23:45Z","edited_at":null,"thread_id":null,)"
         R"("also_in_channel":false,"thread":null,"reactions":[],"mention_here":false,"buttons":[],"command":null,)"
         R"("deleted":null,"reply_preview":null})";
}

struct CloudCopyBody {
  std::string attachment_id;
  static constexpr std::string_view wire_name = "CloudCopyBody";
  static auto wire_fields() { return std::tuple{wire::field("attachment_id", &CloudCopyBody::attachment_id)}; }
};

}  // namespace

void FileStore::put(std::string path, StoredFile file) {
  std::lock_guard lock(mutex_);
  // A file already stored under the path is replaced.
  files_[std::move(path)] = std::move(file);
}

std::optional<StoredFile> FileStore::get(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  // A copy, so the download handler can move the bytes out of it and the stored file stays whole
  // for the next request.
  return it->second;
}

std::vector<Upload> FileStore::uploads() const {
  std::lock_guard lock(mutex_);
  return uploads_;
}

void FileStore::add_upload(Upload upload, std::string bytes) {
  std::lock_guard lock(mutex_);
  // The id and type are read before the next line moves the upload away. One lock covers both
  // inserts, so no reader finds the upload without its file.
  files_["/attachments/" + upload.id] = StoredFile{std::move(bytes), upload.content_type};
  uploads_.push_back(std::move(upload));
}

std::optional<Upload> FileStore::upload(const std::string& id) const {
  std::lock_guard lock(mutex_);
  for (const auto& up : uploads_)
    if (up.id == id) return up;
  return std::nullopt;
}

std::map<std::string, std::string> FileStore::cloud_copies() const {
  std::lock_guard lock(mutex_);
  return cloud_copies_;
}

void FileStore::add_cloud_copy(std::string offer, std::string attachment) {
  std::lock_guard lock(mutex_);
  // Registering an offer again replaces its earlier attachment.
  cloud_copies_.insert_or_assign(std::move(offer), std::move(attachment));
}

void add_file_routes(TestServer& server, std::shared_ptr<FileStore> store) {
  auto authorised = [&server](const Request& r) {
    const std::string* auth = r.header("Authorization");
    return auth && (*auth == "Bearer " + server.token() || server.is_user(auth));
  };
  auto serve = [store, authorised](const Request& r) {
    if (!authorised(r)) return Reply::error(401, "unauthorized", "인증이 필요합니다");
    // "/api/v1/attachments/x" is looked up as "/attachments/x". The routes using this handler all
    // start with the prefix, so the cut stays within the path.
    auto file = store->get(r.path.substr(std::string_view("/api/v1").size()));
    if (!file) return Reply::error(404, "not_found", "파일을 찾을 수 없습니다");
    Reply out;
    out.body = std::move(file->bytes);
    out.content_type = std::move(file->content_type);
    // The stored framing and cut go along, so a test can have a download break off or stall.
    out.framing = file->framing;
    out.cut = file->cut;
    return out;
  };
  for (const char* path : {"/api/v1/attachments/*", "/api/v1/ai/knowledge/*/original", "/api/v1/notices/*/files/*"})
    server.route("GET", path, serve, false);
  server.route(
      "POST", "/api/v1/channels/*/attachments",
      [store, authorised](const Request& r) {
        if (!authorised(r)) return Reply::error(401, "unauthorized", "인증이 필요합니다");
        Upload up;
        up.channel = r.params.at(0);
        up.filename = query_value(r.target, "filename");
        if (const auto* t = r.header("Content-Type")) up.content_type = *t;
        if (const auto* l = r.header("Content-Length")) up.content_length = *l;
        up.id = random_id();
        // Size and hash are taken from the body received; the Content-Length above is kept as the
        // client declared it, for a test to compare.
        up.size = r.body.size();
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(r.body.data()), r.body.size(), digest);
        up.sha256_hex = wire::to_hex(std::span<const std::uint8_t>(digest, sizeof digest));
        // Built before the upload is moved into the store on the next line.
        std::string json = attachment_json(up);
        store->add_upload(std::move(up), r.body);
        return Reply::json(200, std::move(json));
      },
      false);
  server.route("POST", "/api/v1/p2p-offers/*/cloud", [store](const Request& r) {
    auto body = wire::from_text<CloudCopyBody>(r.body);
    if (!body) return Reply::error(400, "bad_request", "잘못된 요청입니다.");
    auto up = store->upload(body->attachment_id);
    // An unknown attachment is refused before anything is noted for the offer.
    if (!up) return Reply::error(404, "not_found", "파일을 찾을 수 없습니다");
    store->add_cloud_copy(r.params.at(0), up->id);
    return Reply::json(200, message_with(*up));
  });
}

}  // namespace qm::testserver
