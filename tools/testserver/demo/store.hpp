#pragma once
// The demo's state in one SQLite database: JSON documents of a kind (held values with a
// string "id", or kept under a key of their own), optionally under a parent id (a channel's
// messages), listed in creation order; settings as key and text; stored file bytes. Every
// statement binds its values; a write is a transaction of its own unless a Transaction is open.
// Safe to use from several threads (one connection, one lock).

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/value.hpp"

struct sqlite3;

namespace qm::testserver::demo {

class Store {
 public:
  // Opens (creating the schema) the database at `path`; `fresh` removes what was there first.
  static std::expected<std::unique_ptr<Store>, std::string> open(const std::filesystem::path& path, bool fresh);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Whether the database held nothing when it was opened (it is then seeded).
  bool was_empty() const { return was_empty_; }

  std::optional<wire::Value> get(std::string_view kind, std::string_view id) const;
  // The documents of a kind, all of them or those under `parent`, oldest first.
  std::vector<wire::Value> list(std::string_view kind) const;
  std::vector<wire::Value> list(std::string_view kind, std::string_view parent) const;
  // Adds or replaces a document; a replaced one keeps its place in the order. `doc` must be an
  // object with a string "id" (false otherwise, and nothing is stored).
  bool put(std::string_view kind, const wire::Value& doc, std::string_view parent = {});
  // The same under an explicit key (a record without an id of its own, as a member).
  bool put_keyed(std::string_view kind, std::string_view id, const wire::Value& doc, std::string_view parent = {});
  // The parent a document is kept under; none when it is not stored.
  std::optional<std::string> parent_of(std::string_view kind, std::string_view id) const;
  bool remove(std::string_view kind, std::string_view id);

  std::optional<std::string> setting(std::string_view key) const;
  void set_setting(std::string_view key, std::string_view value);

  struct Blob {
    std::string bytes;
    std::string content_type;
  };
  void put_blob(std::string_view id, const Blob& blob);
  std::optional<Blob> blob(std::string_view id) const;

  // Holds the store and groups every write made meanwhile, on this thread, into one
  // transaction, committed when it ends (rolled back with rollback()).
  class Transaction {
   public:
    explicit Transaction(Store& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void rollback() { keep_ = false; }

   private:
    Store& store_;
    std::unique_lock<std::recursive_mutex> lock_;
    bool keep_ = true;
  };

 private:
  explicit Store(sqlite3* db);
  bool exec(std::string_view sql) const;

  sqlite3* db_;
  bool was_empty_ = false;
  mutable std::recursive_mutex mutex_;
};

}  // namespace qm::testserver::demo
