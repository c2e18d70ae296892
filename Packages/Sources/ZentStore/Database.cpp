/*
 * Wraps one SQLite connection: it opens the file, runs SQL with bound values, hands out rows and
 * logs failures through the given callback. Each query method builds a Statement, binds its values
 * and steps it to the end, and the Statement finalises itself on return. SQLite errors come back
 * as false, zero or fewer rows rather than as exceptions. When opening fails db_ stays null, and
 * later calls then do nothing. Transaction adds a scope that rolls back unless it was committed.
 */
#include "ZentStore/Database.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zent::store {

// A prepared statement that finalises itself whatever way the call leaves.
class Statement {
public:
    // Compiles only the first statement in sql; executeScript is the way to run several. On a
    // closed database stmt_ simply stays null.
    Statement(Database& db, std::string_view sql) : db_(db), sql_(sql) {
        if (db.db_ == nullptr) return;
        int code = sqlite3_prepare_v2(db.db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
        if (code != SQLITE_OK) {
            db.logFailure(code, sql);
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // False after a failed prepare, and also for SQL that holds no statement, which SQLite accepts
    // without an error.
    bool ready() const { return stmt_ != nullptr; }

    // Values go by position, and SQLite counts parameters from 1, so values[0] fills ?1. A value
    // too many is an error; a parameter left without one reads as NULL.
    bool bind(const std::vector<SQLValue>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            int index = static_cast<int>(i + 1);
            const SQLValue& value = values[i];
            int code;
            if (auto n = std::get_if<std::int64_t>(&value))
                code = sqlite3_bind_int64(stmt_, index, *n);
            else if (auto d = std::get_if<double>(&value))
                code = sqlite3_bind_double(stmt_, index, *d);
            else if (auto s = std::get_if<std::string>(&value))
                // SQLite copies the text at once, so the caller's string may go away.
                code = sqlite3_bind_text64(stmt_, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            else
                code = sqlite3_bind_null(stmt_, index);
            if (code != SQLITE_OK) {
                db_.logFailure(code, sql_);
                return false;
            }
        }
        return true;
    }

    // SQLITE_ROW, SQLITE_DONE or an error code (already logged).
    int step() {
        int code = sqlite3_step(stmt_);
        if (code != SQLITE_ROW && code != SQLITE_DONE) db_.logFailure(code, sql_);
        return code;
    }

    // The view borrows the statement's current row, so it must not be used after the next step().
    RowView view() const { return RowView(stmt_); }

    SQLRow row() const {
        int columns = sqlite3_column_count(stmt_);
        SQLRow out;
        out.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt_, c)) {
            case SQLITE_NULL:
                out.emplace_back();
                break;
            case SQLITE_INTEGER:
                out.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, c)));
                break;
            case SQLITE_FLOAT:
                out.emplace_back(sqlite3_column_double(stmt_, c));
                break;
            // Text and blobs both end up as strings. The size is asked for after the text, because
            // fetching the text may convert the value and change its length. A null pointer must
            // not reach std::string.
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
                int size = sqlite3_column_bytes(stmt_, c);
                out.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(size)));
            }
            }
        }
        return out;
    }

private:
    Database& db_;
    // A view, not a copy: the caller's SQL must outlive the statement, which quotes it when
    // logging.
    std::string_view sql_;
    sqlite3_stmt* stmt_ = nullptr;
};

namespace {

// Sets the mode of the file or a side file of the database. Another connection of this process
// may hold POSIX locks on it, and closing any ordinary descriptor of a file drops every such
// lock: the file is therefore reached through an O_PATH descriptor, whose closing leaves locks
// alone, and changed through its /proc link. Never follows a planted link.
void keepMode(const std::filesystem::path& file, unsigned mode, bool create) {
    int fd = ::open(file.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create) {
        // A new file: no connection can hold a lock on it yet.
        int made = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
        // The mode given to open() is reduced by the umask: 0660 under umask 022 becomes 0640.
        // Setting it again on the descriptor gives the full mode.
        if (made >= 0) {
            ::fchmod(made, static_cast<mode_t>(mode));
            ::close(made);
            return;
        }
        fd = ::open(file.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW);  // made meanwhile by someone else
    }
    if (fd < 0) return;  // absent side file, or SQLite will report the real problem at open
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // fchmod refuses an O_PATH descriptor, whereas this link leads to the very file opened,
        // even if the path names another by now.
        std::string link = "/proc/self/fd/" + std::to_string(fd);
        ::chmod(link.c_str(), static_cast<mode_t>(mode));
    }
    ::close(fd);
}

// Keeps SQL and messages on one log line: breaks and tabs become spaces, and anything past 160
// bytes is replaced by an ellipsis.
std::string oneLine(std::string_view sql) {
    constexpr std::size_t limit = 160;
    std::string out;
    for (char c : sql.substr(0, limit)) out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    if (sql.size() > limit) out += "…";
    return out;
}

}  // namespace

Database::Database(std::filesystem::path file, ErrorLog log, OpenOptions options)
    : file_(std::move(file)), log_(std::move(log)) {
    // Done before SQLite opens the file, so the mode is in place before any data is written. Side
    // files are only adjusted if they exist, as SQLite creates them itself.
    if (options.fileMode) {
        keepMode(file_, *options.fileMode, true);
        for (const char* side : {"-wal", "-shm", "-journal"})
            keepMode(std::filesystem::path(file_.string() + side), *options.fileMode, false);
    }
    int code = sqlite3_open_v2(file_.c_str(), &db_,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                   (options.serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX),
                               nullptr);
    if (code != SQLITE_OK) {
        // Log first, then close: the detailed message is read from the handle. SQLite usually
        // supplies a handle even when opening fails, so it still has to be closed.
        logFailure(code, "open " + file_.string());
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, options.busyTimeoutMs);
    // Before the journal mode: switching to WAL writes the header and fixes the page size.
    // PRAGMA takes no bound values; the number is our own.
    if (options.pageSize) execute("PRAGMA page_size=" + std::to_string(*options.pageSize));
    if (options.writeAheadLog) {
        auto rows = query("PRAGMA journal_mode=WAL");
        const std::string* mode = rows.empty() || rows[0].empty() ? nullptr : std::get_if<std::string>(&rows[0][0]);
        if (mode == nullptr || *mode != "wal")
            if (log_) log_("SQLite 无法切换到 WAL 日志模式: " + file_.string());
    }
}

Database::~Database() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

void Database::logFailure(int code, std::string_view sql) {
    if (!log_) return;
    std::string line = "SQLite 错误 " + std::to_string(code) + " ";
    line += sqlite3_errstr(code);
    if (db_ != nullptr) {
        const char* detail = sqlite3_errmsg(db_);
        // The connection's message is added only when it says more than the code's standard text.
        // A plain lock conflict, code 5, thus logs "SQLite 错误 5 database is locked | " and the
        // SQL.
        if (detail != nullptr && std::strcmp(detail, sqlite3_errstr(code)) != 0) {
            line += ": ";
            line += oneLine(detail);
        }
    }
    line += " | ";
    line += oneLine(sql);
    log_(line);
}

// An empty result can mean no rows or a logged failure, and an error midway keeps the rows read so
// far. Use forEachRow where the difference matters.
std::vector<SQLRow> Database::query(std::string_view sql, const std::vector<SQLValue>& values) {
    std::vector<SQLRow> rows;
    Statement statement(*this, sql);
    if (!statement.ready() || !statement.bind(values)) return rows;
    while (statement.step() == SQLITE_ROW) rows.push_back(statement.row());
    return rows;
}

// Returning false from onRow ends the loop early and still counts as success; false comes back
// only for an SQLite failure.
bool Database::forEachRow(std::string_view sql, const std::vector<SQLValue>& values,
                          const std::function<bool(const SQLRow&)>& onRow) {
    Statement statement(*this, sql);
    if (!statement.ready() || !statement.bind(values)) return false;
    int code;
    while ((code = statement.step()) == SQLITE_ROW)
        if (!onRow(statement.row())) return true;
    return code == SQLITE_DONE;
}

// Like forEachRow, but without copying the row. The view and any text taken from it hold only
// during the callback.
bool Database::forEachRowView(std::string_view sql, const std::vector<SQLValue>& values,
                              const std::function<bool(const RowView&)>& onRow) {
    Statement statement(*this, sql);
    if (!statement.ready() || !statement.bind(values)) return false;
    int code;
    while ((code = statement.step()) == SQLITE_ROW)
        if (!onRow(statement.view())) return true;
    return code == SQLITE_DONE;
}

// Checks the stored type first, since SQLite would otherwise convert: a REAL 3.0 or a text "3"
// gives nothing here.
std::optional<std::int64_t> RowView::integer(int column) const {
    if (sqlite3_column_type(statement_, column) != SQLITE_INTEGER) return std::nullopt;
    return static_cast<std::int64_t>(sqlite3_column_int64(statement_, column));
}

// Returns SQLite's own buffer without a copy, so the result must be copied to outlast the current
// row.
std::optional<std::string_view> RowView::text(int column) const {
    int type = sqlite3_column_type(statement_, column);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    int size = sqlite3_column_bytes(statement_, column);
    return std::string_view(text ? text : "", static_cast<std::size_t>(size));
}

bool Database::execute(std::string_view sql, const std::vector<SQLValue>& values) {
    Statement statement(*this, sql);
    if (!statement.ready() || !statement.bind(values)) return false;
    int code;
    while ((code = statement.step()) == SQLITE_ROW) {
    }
    return code == SQLITE_DONE;
}

// Reads the first column of the first row, with 0 for no row, a failed query or a value that
// integerOf does not accept.
std::int64_t Database::count(std::string_view sql, const std::vector<SQLValue>& values) {
    auto rows = query(sql, values);
    if (rows.empty() || rows[0].empty()) return 0;
    return integerOf(rows[0][0]).value_or(0);
}

bool Database::executeScript(std::string_view sql) {
    if (db_ == nullptr) return false;
    // sqlite3_exec needs a terminated string, which a view does not promise. It stops at the first
    // error, and statements already completed stay in effect unless the script opened a
    // transaction.
    std::string text(sql);
    int code = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) logFailure(code, sql);
    return code == SQLITE_OK;
}

// Covers only the most recent INSERT, UPDATE or DELETE on this connection, so read it before
// running another.
std::int64_t Database::changes() const {
    return db_ ? sqlite3_changes64(db_) : 0;
}

std::int64_t Database::lastInsertRowId() const {
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

// An unknown table gives an empty list, the same as a failed query.
std::vector<std::string> Database::columns(std::string_view table) {
    std::vector<std::string> names;
    // PRAGMA table_info cannot take a bound name; its table-valued form can.
    for (const SQLRow& row : query("SELECT name FROM pragma_table_info(?1)", {std::string(table)}))
        if (auto name = textOf(row[0])) names.push_back(*name);
    return names;
}

// SQLite refuses a BEGIN inside a transaction. A nested Transaction therefore stays unopened: its
// commit() returns false and its destructor leaves the outer one alone.
Transaction::Transaction(Database& db) : db_(db) {
    open_ = db_.execute("BEGIN");
}

Transaction::~Transaction() {
    if (open_) db_.execute("ROLLBACK");
}

bool Transaction::commit() {
    if (!open_) return false;
    // Cleared before COMMIT, so the destructor does not roll back a second time whatever the
    // outcome.
    open_ = false;
    if (db_.execute("COMMIT")) return true;
    // A COMMIT that fails, for instance on a busy database, can leave the transaction open, and
    // the next BEGIN would then fail.
    db_.execute("ROLLBACK");
    return false;
}

}  // namespace zent::store
