#include "KeyStore.h"

#include <chrono>
#include <thread>

#include <sqlite3.h>

#include "KeyPath.h"

namespace platform::registry {

namespace {

constexpr int kBusyTimeoutMs = 5000;
// Tries of a whole transaction; each already waits up to the busy timeout.
constexpr int kAttempts = 4;
constexpr int kSchemaVersion = 1;

// The two roots are rows of their own, so that every key has a parent and
// the root keys can hold values like any other key.
constexpr KeyStore::KeyId kCurrentUserId = 1;
constexpr KeyStore::KeyId kClassesRootId = 2;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys (
  id INTEGER PRIMARY KEY,
  parent INTEGER REFERENCES keys(id),
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  UNIQUE (parent, folded));
CREATE TABLE IF NOT EXISTS key_values (
  key INTEGER NOT NULL REFERENCES keys(id),
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  data TEXT NOT NULL,
  PRIMARY KEY (key, folded));
INSERT OR IGNORE INTO keys (id, parent, name, folded) VALUES
  (1, NULL, 'HKEY_CURRENT_USER', 'hkey_current_user'),
  (2, NULL, 'HKEY_CLASSES_ROOT', 'hkey_classes_root');
PRAGMA user_version = 1;
)sql";

// Every key below key, key itself included.
constexpr const char* kSubtree =
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
    "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) ";

template <typename F>
auto RetryWhenBusy(F&& attempt) {
  for (int tries = 1;; ++tries) {
    try {
      return attempt();
    } catch (const ESqliteError& e) {
      if (!e.IsBusy() || tries == kAttempts) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * tries));
  }
}

}  // namespace

KeyStore::KeyStore(const std::string& path) : m_path(path), m_db(path) {
  sqlite3_busy_timeout(m_db.Handle(), kBusyTimeoutMs);
  RetryWhenBusy([this] {
    m_db.Execute("PRAGMA foreign_keys = ON");
    // WAL lets readers go on while one process writes. A file system that
    // cannot share memory between processes keeps the old journal, which is
    // slower but just as safe.
    m_db.Execute("PRAGMA journal_mode = WAL");
    // With WAL, NORMAL loses no committed write when a process dies; only a
    // power cut can drop the last writes, never corrupt the file.
    m_db.Execute("PRAGMA synchronous = NORMAL");
  });
  CreateSchema();
}

void KeyStore::CreateSchema() {
  std::int64_t version = 0;
  Read([&] {
    SqliteStatement query(m_db, "PRAGMA user_version");
    if (query.Step()) version = query.ColumnInt(0);
  });
  if (version > kSchemaVersion)
    throw ERegistryException("The key store " + m_path + " was written by a newer version of Quillbook");
  if (version == kSchemaVersion) return;
  // Two processes may both find the store empty; the write lock and
  // IF NOT EXISTS make the second one's pass a no-op.
  Write([&] { m_db.Execute(kSchema); });
}

KeyStore::KeyId KeyStore::RootId(RootKey root) {
  return root == RootKey::CurrentUser ? kCurrentUserId : kClassesRootId;
}

void KeyStore::Read(const std::function<void()>& body) { Transaction("BEGIN DEFERRED", body); }

void KeyStore::Write(const std::function<void()>& body) { Transaction("BEGIN IMMEDIATE", body); }

void KeyStore::Transaction(const char* begin, const std::function<void()>& body) {
  RetryWhenBusy([&] {
    m_db.Execute(begin);
    try {
      body();
      m_db.Execute("COMMIT");
    } catch (...) {
      if (!sqlite3_get_autocommit(m_db.Handle()))
        sqlite3_exec(m_db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  });
}

std::optional<KeyStore::KeyId> KeyStore::Resolve(KeyId parent, const std::vector<std::string>& names,
                                                 bool create, std::vector<std::string>* storedNames) {
  KeyId current = parent;
  for (const std::string& name : names) {
    const std::string folded = FoldName(name);
    SqliteStatement find(m_db, "SELECT id, name FROM keys WHERE parent = ?1 AND folded = ?2");
    find.Bind(1, current).Bind(2, folded);
    if (find.Step()) {
      current = find.ColumnInt(0);
      if (storedNames) storedNames->push_back(find.ColumnText(1));
      continue;
    }
    if (!create) return std::nullopt;
    SqliteStatement insert(m_db, "INSERT INTO keys (parent, name, folded) VALUES (?1, ?2, ?3)");
    insert.Bind(1, current).Bind(2, name).Bind(3, folded).Run();
    current = m_db.LastInsertId();
    if (storedNames) storedNames->push_back(name);
  }
  return current;
}

bool KeyStore::KeyAlive(KeyId key) {
  SqliteStatement find(m_db, "SELECT 1 FROM keys WHERE id = ?1");
  find.Bind(1, key);
  return find.Step();
}

std::optional<std::string> KeyStore::ReadValue(KeyId key, const std::string& name) {
  SqliteStatement find(m_db, "SELECT data FROM key_values WHERE key = ?1 AND folded = ?2");
  find.Bind(1, key).Bind(2, FoldName(name));
  if (!find.Step()) return std::nullopt;
  return find.ColumnText(0);
}

void KeyStore::WriteValue(KeyId key, const std::string& name, const std::string& data) {
  // An existing value keeps the name it was first written with.
  SqliteStatement upsert(m_db,
                         "INSERT INTO key_values (key, name, folded, data) VALUES (?1, ?2, ?3, ?4) "
                         "ON CONFLICT (key, folded) DO UPDATE SET data = excluded.data");
  upsert.Bind(1, key).Bind(2, name).Bind(3, FoldName(name)).Bind(4, data).Run();
}

bool KeyStore::DeleteValue(KeyId key, const std::string& name) {
  SqliteStatement remove(m_db, "DELETE FROM key_values WHERE key = ?1 AND folded = ?2");
  remove.Bind(1, key).Bind(2, FoldName(name)).Run();
  return sqlite3_changes(m_db.Handle()) > 0;
}

void KeyStore::DeleteTree(KeyId key) {
  const std::string subtree = kSubtree;
  SqliteStatement values(m_db, (subtree + "DELETE FROM key_values WHERE key IN tree").c_str());
  values.Bind(1, key).Run();
  SqliteStatement keys(m_db, (subtree + "DELETE FROM keys WHERE id IN tree").c_str());
  keys.Bind(1, key).Run();
}

std::vector<std::string> KeyStore::ChildNames(KeyId key) {
  std::vector<std::string> names;
  SqliteStatement list(m_db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY folded");
  list.Bind(1, key);
  while (list.Step()) names.push_back(list.ColumnText(0));
  return names;
}

std::vector<std::string> KeyStore::ValueNames(KeyId key) {
  std::vector<std::string> names;
  SqliteStatement list(m_db, "SELECT name FROM key_values WHERE key = ?1 ORDER BY folded");
  list.Bind(1, key);
  while (list.Step()) names.push_back(list.ColumnText(0));
  return names;
}

}  // namespace platform::registry
