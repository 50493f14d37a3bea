#pragma once

#include <cstdint>
#include <string>

#include "platform/registry/Registry.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::registry {

// An SQLite failure, with the result code kept so that callers can tell a
// busy store (worth another try) from a real error.
class ESqliteError : public ERegistryException {
 public:
  ESqliteError(const std::string& message, int code);
  int Code() const { return m_code; }
  // SQLITE_BUSY or SQLITE_LOCKED, in any extended form.
  bool IsBusy() const;

 private:
  int m_code;
};

class SqliteStatement;

// One connection to a database file.
class SqliteConnection {
 public:
  // Opens or creates the file for reading and writing.
  explicit SqliteConnection(const std::string& path);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Runs SQL text that takes no parameters (fixed statements only).
  void Execute(const char* sql);
  std::int64_t LastInsertId() const;
  // Raises ESqliteError for a result code other than OK, ROW and DONE.
  void Check(int code, const char* what) const;
  sqlite3* Handle() const { return m_db; }

 private:
  sqlite3* m_db = nullptr;
};

// A prepared statement; parameters are bound from 1.
class SqliteStatement {
 public:
  SqliteStatement(SqliteConnection& connection, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& Bind(int index, std::int64_t value);
  SqliteStatement& Bind(int index, const std::string& text);
  // True while a row is available.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();
  std::int64_t ColumnInt(int index) const;
  std::string ColumnText(int index) const;

 private:
  SqliteConnection& m_connection;
  sqlite3_stmt* m_statement = nullptr;
};

}  // namespace platform::registry
