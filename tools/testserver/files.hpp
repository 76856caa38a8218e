#pragma once
// Stored files on the test server: the three download paths ("/attachments/<id>",
// "/ai/knowledge/<id>/original", "/notices/<notice>/files/<id>") stream what a test stored,
// framed as it asks, and "/channels/<id>/attachments" takes a raw upload and stores it under
// a new attachment id. Both need the server's bearer token or an added user's. The sealed
// "/p2p-offers/<offer>/cloud" registers an uploaded attachment as an offer's stored copy and
// answers a message that carries it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testserver/test_server.hpp"

namespace qm::testserver {

struct StoredFile {
  std::string bytes;
  std::string content_type = "application/octet-stream";  // empty: no Content-Type header
  Framing framing = Framing::Length;
  std::size_t cut = 0;  // for Truncated and Stalled
};

// One upload as the server took it.
struct Upload {
  std::string channel;
  std::string filename;  // decoded from the query
  std::string content_type;
  std::optional<std::string> content_length;
  std::string id;
  std::size_t size = 0;
  std::string sha256_hex;
};

class FileStore {
 public:
  // `path` is what follows "/api/v1", e.g. "/attachments/<id>".
  void put(std::string path, StoredFile file);
  std::optional<StoredFile> get(const std::string& path) const;
  std::vector<Upload> uploads() const;
  void add_upload(Upload upload, std::string bytes);
  std::optional<Upload> upload(const std::string& id) const;
  // Offer id -> the attachment id registered as its stored copy.
  std::map<std::string, std::string> cloud_copies() const;
  void add_cloud_copy(std::string offer, std::string attachment);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, StoredFile> files_;
  std::vector<Upload> uploads_;
  std::map<std::string, std::string> cloud_copies_;
};

void add_file_routes(TestServer& server, std::shared_ptr<FileStore> store);

}  // namespace qm::testserver
