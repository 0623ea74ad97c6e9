/*
 * Wraps SQLite's C API in three RAII types: a connection opened read-write, created when missing
 * and given a busy timeout; statements prepared from it that bind text or integers and step
 * through rows; and a transaction that begins immediately and rolls back unless committed. Every
 * failing call throws std::runtime_error carrying SQLite's own message.
 */
#include "translation/sqlite_db.h"

#include <stdexcept>

#include <sqlite3.h>

namespace qvo {
namespace {

// A null handle means SQLite could not allocate one, so there is no handle to ask for a message.
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    // The explicit length lets a view without a terminating zero be prepared; only the first
    // statement in the text is compiled.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        fail(db, "SQLite prepare failed");
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end as soon as bind returns.
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "SQLite bind failed");
    return *this;
}

SqliteStatement& SqliteStatement::bind_int(int index, long long value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "SQLite bind failed");
    return *this;
}

// Any code other than ROW or DONE throws, including SQLITE_BUSY once the connection's busy timeout
// has run out.
bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "SQLite step failed");
}

std::string SqliteStatement::column_text(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    // A NULL column gives an empty string; the byte count is read after column_text, so it
    // measures the UTF-8 form, and embedded zero bytes are kept.
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index))) : std::string();
}

void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
    // Clearing the bindings makes every parameter that the next use leaves unbound NULL, instead
    // of carrying over the previous row's value.
    sqlite3_clear_bindings(stmt_);
}

// sqlite3_open_v2 can hand back a handle even when it fails; it is closed here because the
// destructor does not run when the constructor throws.
SqliteConnection::SqliteConnection(const std::string& path, int busy_timeout_ms) {
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, busy_timeout_ms);
}

SqliteConnection::~SqliteConnection() { sqlite3_close(db_); }

void SqliteConnection::exec(std::string_view sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw std::runtime_error("SQLite exec failed: " + message);
    }
}

// IMMEDIATE takes the write lock at once, so a busy database fails here, after the busy timeout,
// rather than partway through the writes.
SqliteTransaction::SqliteTransaction(SqliteConnection& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
    if (done_) return;
    try {
        db_.exec("ROLLBACK");
    } catch (...) {
        // Nothing to undo when the failure already ended the transaction.
    }
}

void SqliteTransaction::commit() {
    db_.exec("COMMIT");
    // Set only after COMMIT succeeds, so a failed commit still leads the destructor to roll back.
    done_ = true;
}

}  // namespace qvo
