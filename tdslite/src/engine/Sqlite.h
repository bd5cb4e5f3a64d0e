// Owners for SQLite handles (a connection, a prepared statement) and the few
// helpers the engine uses to run its own SQL on them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tdslite::engine {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;

// A prepared statement; finalized when the owner goes away.
class Stmt {
public:
    Stmt() = default;
    // Prepares sql on db; on failure valid() is false and error() says why.
    Stmt(sqlite3* db, std::string_view sql);
    Stmt(Stmt&& other) noexcept : stmt_(other.stmt_), rc_(other.rc_), error_(std::move(other.error_)) { other.stmt_ = nullptr; }
    Stmt& operator=(Stmt&& other) noexcept;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { sqlite3_finalize(stmt_); }

    bool valid() const { return stmt_ != nullptr; }
    int prepareCode() const { return rc_; }
    const std::string& error() const { return error_; }
    sqlite3_stmt* get() const { return stmt_; }

    Stmt& bind(int index, std::int64_t v) { sqlite3_bind_int64(stmt_, index, v); return *this; }
    Stmt& bind(int index, std::string_view v) { sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); return *this; }
    Stmt& bindBlob(int index, std::string_view v) { sqlite3_bind_blob(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); return *this; }
    Stmt& bindNull(int index) { sqlite3_bind_null(stmt_, index); return *this; }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(stmt_); }
    std::int64_t columnInt(int i) const { return sqlite3_column_int64(stmt_, i); }
    std::string columnText(int i) const;
    bool columnIsNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
    std::string error_;
};

// Runs sql (possibly several statements) without results. Returns the SQLite
// result code; errorText receives sqlite3_errmsg on failure.
int execSql(sqlite3* db, std::string_view sql, std::string* errorText = nullptr);

// Quotes an identifier for SQLite ("a""b").
std::string quoteIdent(std::string_view name);
// Quotes a text for SQLite ('it''s').
std::string quoteText(std::string_view text);

}  // namespace tdslite::engine
