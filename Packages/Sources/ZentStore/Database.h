#pragma once
// The one SQLite connection wrapper of every store: opens in WAL mode with a busy time-out,
// takes values only as bound parameters, and reports every SQLite failure as one line through
// the owner's logger. Statements are prepared and finalised per call, so no statement
// outlives the call that made it.
#include "ZentStore/SQLValue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zent::store {

// Receives one line per SQLite failure, without a line end; the owner adds its own prefix.
using ErrorLog = std::function<void(std::string_view line)>;

struct OpenOptions {
    int busyTimeoutMs = 3000;
    bool writeAheadLog = true;
    // Permission bits the database file is created with and kept at; SQLite gives its
    // write-ahead log and shared-memory files the same bits. Stores hold the user's own data,
    // so private by default; none leaves SQLite's default (the creation mask's).
    std::optional<unsigned> fileMode = 0600u;
    // Page size of a database created by this open; an existing file keeps its own.
    std::optional<int> pageSize;
    // False for a connection only ever used by one thread: SQLite then skips its lock per call.
    bool serialized = true;
};

// The current row of a statement as SQLite holds it, read without copies: its texts stay valid
// only until the next row. For reads too large to copy a row at a time.
class RowView {
public:
    explicit RowView(sqlite3_stmt* statement) : statement_(statement) {}
    // None when the column holds another type; a BLOB reads as TEXT bytes, as in SQLRow.
    std::optional<std::int64_t> integer(int column) const;
    std::optional<std::string_view> text(int column) const;

private:
    sqlite3_stmt* statement_;
};

class Database {
public:
    // Never throws: a database that cannot be opened logs why and then answers every
    // statement with no rows and false.
    Database(std::filesystem::path file, ErrorLog log, OpenOptions options = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    const std::filesystem::path& file() const { return file_; }

    // One statement; values[0] binds ?1, values[1] ?2, and so on. The rows in step order; a
    // failing step is logged and ends the rows.
    std::vector<SQLRow> query(std::string_view sql, const std::vector<SQLValue>& values = {});
    // The same rows handed over one at a time as they are stepped, for reads too large to hold
    // at once; `onRow` returns false to stop early. False when preparing, binding or a step failed.
    bool forEachRow(std::string_view sql, const std::vector<SQLValue>& values, const std::function<bool(const SQLRow&)>& onRow);
    // The same with each row seen in place.
    bool forEachRowView(std::string_view sql, const std::vector<SQLValue>& values,
                        const std::function<bool(const RowView&)>& onRow);
    // The same when no rows are wanted: false when preparing, binding or a step failed.
    bool execute(std::string_view sql, const std::vector<SQLValue>& values = {});
    // The first column of the first row when it is an integer (COUNT(*) and the like), else 0.
    std::int64_t count(std::string_view sql, const std::vector<SQLValue>& values = {});
    // Several statements without values in one go (schema scripts).
    bool executeScript(std::string_view sql);

    // Rows touched by the latest INSERT, UPDATE or DELETE, and the latest inserted row id.
    std::int64_t changes() const;
    std::int64_t lastInsertRowId() const;

    // Column names of a table in their order; empty when the table does not exist.
    std::vector<std::string> columns(std::string_view table);

private:
    friend class Statement;
    void logFailure(int code, std::string_view sql);

    std::filesystem::path file_;
    ErrorLog log_;
    sqlite3* db_ = nullptr;
};

// BEGIN at construction; ROLLBACK at destruction unless commit() ran. Not nestable.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False when BEGIN failed: the statements then ran one by one, each committing itself.
    bool active() const { return open_; }
    bool commit();

private:
    Database& db_;
    bool open_ = false;
};

}  // namespace zent::store
