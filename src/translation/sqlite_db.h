#pragma once
// A thin RAII layer over the SQLite C API: one connection per operation, statements with
// bound parameters only, errors as exceptions carrying SQLite's message.

#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace qvo {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1.
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind_int(int index, long long value);
    // True while a row is available; false when done.
    bool step();
    std::string column_text(int index) const;
    void reset();

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteConnection {
public:
    // Opens (creating when missing) with a busy time-out, so that concurrent writers wait
    // for each other instead of failing.
    SqliteConnection(const std::string& path, int busy_timeout_ms);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void exec(std::string_view sql);
    SqliteStatement prepare(std::string_view sql) { return SqliteStatement(db_, sql); }
    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back when left without commit().
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void commit();

private:
    SqliteConnection& db_;
    bool done_ = false;
};

}  // namespace qvo
