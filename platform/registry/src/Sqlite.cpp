/*
 * Wraps the SQLite C interface so that failures surface as ESqliteError and destructors release
 * the handles. A statement is prepared on a connection, takes its parameters through Bind, is
 * advanced by Step or Run, and has its columns read while Step's row is current. The codes of
 * executing, preparing, binding and stepping go through SqliteConnection::Check, which reads the
 * message from the connection and so must run before another call there replaces it.
 */
#include "Sqlite.h"

#include <sqlite3.h>

namespace platform::registry {

ESqliteError::ESqliteError(const std::string& message, int code)
    : ERegistryException(message), m_code(code) {}

bool ESqliteError::IsBusy() const {
  // An extended code keeps its primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
  // & 0xff gives 5, SQLITE_BUSY.
  const int primary = m_code & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

SqliteConnection::SqliteConnection(const std::string& path) {
  const int code = sqlite3_open_v2(path.c_str(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    // A failed open usually still yields a handle that holds the message, so the text is copied
    // before the handle is closed. The destructor does not run when a constructor throws, hence
    // the close here.
    const std::string reason = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
    sqlite3_close(m_db);
    m_db = nullptr;
    throw ESqliteError(reason, code);
  }
  sqlite3_extended_result_codes(m_db, 1);
}

// The v2 close accepts statements not yet finalized and frees the connection after the last of
// them.
SqliteConnection::~SqliteConnection() { sqlite3_close_v2(m_db); }

void SqliteConnection::Execute(const char* sql) {
  Check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), sql);
}

std::int64_t SqliteConnection::LastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

void SqliteConnection::Check(int code, const char* what) const {
  if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) return;
  throw ESqliteError(std::string(sqlite3_errmsg(m_db)) + " (in " + what + ")", code);
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, const char* sql) : m_connection(connection) {
  m_connection.Check(sqlite3_prepare_v2(connection.Handle(), sql, -1, &m_statement, nullptr), sql);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_statement); }

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
  m_connection.Check(sqlite3_bind_int64(m_statement, index, value), sqlite3_sql(m_statement));
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so text may be a temporary.
SqliteStatement& SqliteStatement::Bind(int index, const std::string& text) {
  // The length is passed, so embedded NUL bytes and any 8-bit text are kept.
  m_connection.Check(
      sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
      sqlite3_sql(m_statement));
  return *this;
}

bool SqliteStatement::Step() {
  const int code = sqlite3_step(m_statement);
  m_connection.Check(code, sqlite3_sql(m_statement));
  return code == SQLITE_ROW;
}

void SqliteStatement::Run() {
  while (Step()) {
  }
}

std::int64_t SqliteStatement::ColumnInt(int index) const { return sqlite3_column_int64(m_statement, index); }

std::string SqliteStatement::ColumnText(int index) const {
  // A NULL column gives a null pointer and is returned as an empty string.
  const auto* text = static_cast<const char*>(sqlite3_column_blob(m_statement, index));
  const int size = sqlite3_column_bytes(m_statement, index);
  return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

}  // namespace platform::registry
