/*
 * Keeps the demo's documents, settings and file bytes in SQLite through one shared connection.
 * Each public read or write takes the mutex, prepares a Statement with its values bound, and
 * copies the results out before the statement is finalized. The mutex is recursive, so the same
 * calls also work inside a Transaction, which holds it for its whole life. Store::open must
 * prepare the file and the tables before anything else can use the store.
 */
#include "testserver/demo/store.hpp"

#include <sqlite3.h>

#include <initializer_list>
#include <variant>

namespace qm::testserver::demo {

namespace {

// Runs at every open, so each statement has to tolerate what already exists. The primary key on
// kind and id is what the upsert in put_keyed conflicts on, and the index serves listing by parent
// in order of seq. An empty parent means none.
constexpr std::string_view kSchema = R"(
CREATE TABLE IF NOT EXISTS docs(
  kind TEXT NOT NULL, id TEXT NOT NULL, parent TEXT NOT NULL DEFAULT '', seq INTEGER NOT NULL,
  body TEXT NOT NULL, PRIMARY KEY(kind, id));
CREATE INDEX IF NOT EXISTS docs_by_parent ON docs(kind, parent, seq);
CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS blobs(id TEXT PRIMARY KEY, content_type TEXT NOT NULL, bytes BLOB NOT NULL);
)";

using Bound = std::variant<std::string_view, std::int64_t>;

// One prepared statement with its values bound in order, finalized when it ends.
class Statement {
 public:
  // If preparing fails, stmt_ stays null and step() reports an error, so callers see a failed
  // statement rather than a crash.
  Statement(sqlite3* db, std::string_view sql, std::initializer_list<Bound> values) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) return;
    // SQLite numbers its parameters from 1.
    int at = 1;
    for (const auto& v : values) {
      if (const auto* text = std::get_if<std::string_view>(&v))
        // An empty view may have no data at all, which would bind NULL.
        sqlite3_bind_text(stmt_, at++, text->empty() ? "" : text->data(), static_cast<int>(text->size()),
                          SQLITE_TRANSIENT);
      else
        sqlite3_bind_int64(stmt_, at++, std::get<std::int64_t>(v));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLITE_ROW, SQLITE_DONE or an error.
  int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  // Meant for statements that return no rows: a row counts as failure here.
  bool run() { return step() == SQLITE_DONE; }
  std::string text(int column) const {
    // The text is fetched before its length, because fetching may convert the value and change the
    // byte count. Using the length keeps any NUL inside the text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }
  std::string bytes(int column) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    // SQLite gives a null pointer for a zero-length blob, which is read back as an empty string.
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }
  sqlite3_stmt* raw() { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

std::optional<wire::Value> parsed(const std::string& text) {
  auto v = wire::parse_value(text);
  if (!v) return std::nullopt;
  return std::move(*v);
}

// A document that no longer parses is left out and the rest are still returned.
std::vector<wire::Value> rows(Statement& s) {
  std::vector<wire::Value> out;
  while (s.step() == SQLITE_ROW)
    if (auto v = parsed(s.text(0))) out.push_back(std::move(*v));
  return out;
}

}  // namespace

Store::Store(sqlite3* db) : db_(db) {}
Store::~Store() { sqlite3_close(db_); }

std::expected<std::unique_ptr<Store>, std::string> Store::open(const std::filesystem::path& path, bool fresh) {
  std::error_code ec;
  // An error here is ignored, since a missing directory makes the open below fail with a message.
  std::filesystem::create_directories(path.parent_path(), ec);
  // The side files belong to the old database and must go with it. Removing one that does not
  // exist is no error.
  if (fresh)
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path.string() + suffix, ec);
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  // SQLite usually hands out a connection even when opening fails, and it must still be closed.
  // The store takes it before `rc` is tested, so every return below closes it, after the error
  // text has been copied.
  std::unique_ptr<Store> store(new Store(db));
  if (rc != SQLITE_OK) return std::unexpected(path.string() + ": " + sqlite3_errmsg(db));
  // The owner alone reads the database: it holds the sessions and the account's password hash.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
  // Set before the first statements, so they too wait up to two seconds for a lock held by another
  // connection.
  sqlite3_busy_timeout(db, 2000);
  if (!store->exec("PRAGMA journal_mode=WAL") || !store->exec(kSchema))
    return std::unexpected(path.string() + ": " + sqlite3_errmsg(db));
  // One row from either table is enough to count as filled; blobs are not consulted.
  Statement any(db, "SELECT 1 FROM docs UNION ALL SELECT 1 FROM settings LIMIT 1", {});
  store->was_empty_ = any.step() != SQLITE_ROW;
  return store;
}

bool Store::exec(std::string_view sql) const {
  // sqlite3_exec needs text ending in NUL, which a view does not promise.
  std::string text(sql);
  return sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<wire::Value> Store::get(std::string_view kind, std::string_view id) const {
  // Declared before the statement, so the statement is finalized while the lock is still held.
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT body FROM docs WHERE kind = ? AND id = ?", {kind, id});
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return parsed(s.text(0));
}

std::vector<wire::Value> Store::list(std::string_view kind) const {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT body FROM docs WHERE kind = ? ORDER BY seq", {kind});
  return rows(s);
}

std::vector<wire::Value> Store::list(std::string_view kind, std::string_view parent) const {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT body FROM docs WHERE kind = ? AND parent = ? ORDER BY seq", {kind, parent});
  return rows(s);
}

bool Store::put(std::string_view kind, const wire::Value& doc, std::string_view parent) {
  const auto* object = doc.get_if<wire::Value::Object>();
  if (!object) return false;
  for (const auto& [key, value] : *object)
    if (key == "id") {
      const auto* id = value.get_if<std::string>();
      return id && !id->empty() && put_keyed(kind, *id, doc, parent);
    }
  return false;
}

bool Store::put_keyed(std::string_view kind, std::string_view id, const wire::Value& doc, std::string_view parent) {
  if (!doc.is<wire::Value::Object>() || id.empty()) return false;
  std::string body;
  wire::write_value(body, doc);
  std::lock_guard lock(mutex_);
  // One counter runs through all kinds: if the highest seq is 8, a new document gets 9. A replaced
  // one keeps its seq but takes the parent passed now, so leaving the parent out on an update
  // moves the document to no parent.
  Statement s(db_,
              "INSERT INTO docs(kind, id, parent, seq, body) "
              "VALUES(?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM docs), ?) "
              "ON CONFLICT(kind, id) DO UPDATE SET body = excluded.body, parent = excluded.parent",
              {kind, id, parent, std::string_view(body)});
  return s.run();
}

std::optional<std::string> Store::parent_of(std::string_view kind, std::string_view id) const {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT parent FROM docs WHERE kind = ? AND id = ?", {kind, id});
  // None means not stored, while an empty string means stored without a parent.
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return s.text(0);
}

bool Store::remove(std::string_view kind, std::string_view id) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "DELETE FROM docs WHERE kind = ? AND id = ?", {kind, id});
  // The count belongs to the connection's last change, so it must be read under the same lock.
  // Removing an unknown id returns false.
  return s.run() && sqlite3_changes(db_) > 0;
}

std::optional<std::string> Store::setting(std::string_view key) const {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT value FROM settings WHERE key = ?", {key});
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return s.text(0);
}

void Store::set_setting(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "INSERT INTO settings(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
              {key, value});
  s.run();
}

void Store::put_blob(std::string_view id, const Blob& blob) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "INSERT INTO blobs(id, content_type, bytes) VALUES(?, ?, ?) "
              "ON CONFLICT(id) DO UPDATE SET content_type = excluded.content_type, bytes = excluded.bytes",
              {id, std::string_view(blob.content_type)});
  // The third parameter is left unbound by the constructor because its values are text or integers
  // only. An empty string still has a data pointer, so it is stored as an empty blob and not as
  // NULL.
  sqlite3_bind_blob64(s.raw(), 3, blob.bytes.data(), blob.bytes.size(), SQLITE_TRANSIENT);
  s.run();
}

std::optional<Store::Blob> Store::blob(std::string_view id) const {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT bytes, content_type FROM blobs WHERE id = ?", {id});
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return Blob{s.bytes(0), s.text(1)};
}

Store::Transaction::Transaction(Store& store) : store_(store), lock_(store.mutex_) {
  // Outside a transaction a savepoint starts one; inside another Transaction it nests.
  store_.exec("SAVEPOINT demo_write");
}

Store::Transaction::~Transaction() {
  // Rolling back undoes the writes but leaves the savepoint open, so the release is needed in both
  // cases. The lock is a member and is let go after this body, so no other thread writes in
  // between.
  if (!keep_) store_.exec("ROLLBACK TO demo_write");
  store_.exec("RELEASE demo_write");
}

}  // namespace qm::testserver::demo
