#include "platform/tables/Database.h"

#include "platform/tables/TableError.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace gridmont::tables {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// "name" with inner double quotes doubled: an SQL identifier for any name.
std::string quoted(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
            throw TableError(TableErrc::SqlFailed, {}, sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// SQLite's failure as our error: an interrupted statement (our progress
// handler said stop, or sqlite3_interrupt was called) is Cancelled.
TableError sqlFailure(sqlite3* db, int rc, Step step) {
    if (rc == SQLITE_INTERRUPT) return TableError(TableErrc::Cancelled, std::string(stepText(step)));
    return TableError(TableErrc::SqlFailed, {}, sqlite3_errmsg(db));
}

void exec(sqlite3* db, const std::string& sql) {
    char* msg = nullptr;
    if (const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg); rc != SQLITE_OK) {
        std::string text = msg ? msg : sqlite3_errmsg(db);
        sqlite3_free(msg);
        if (rc == SQLITE_INTERRUPT) throw TableError(TableErrc::Cancelled, std::string(stepText(Step::Loading)));
        throw TableError(TableErrc::SqlFailed, {}, text);
    }
}

// SQLite's progress handler: every few thousand steps of its machine, the
// caller's callback hears of the running query (on its clock) and may stop it.
int queryProgress(void* ticker) { return static_cast<ProgressTicker*>(ticker)->busy(Step::Querying) ? 0 : 1; }
constexpr int kProgressSteps = 4096;

// Functions that reach outside the database; none is built into the Debian
// SQLite, but an extension could add them.
bool dangerousFunction(const char* name) {
    static constexpr const char* kNames[] = {"load_extension", "readfile", "writefile", "edit", "fts3_tokenizer"};
    if (!name) return false;
    for (auto n : kNames)
        if (sqlite3_stricmp(name, n) == 0) return true;
    return false;
}

}  // namespace

// Our own loading may do anything; user queries may only read.
int authorize(void* self, int action, const char* a1, const char*, const char*, const char*) {
    auto* conn = static_cast<Connection*>(self);
    if (conn->loading_) return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_FUNCTION: return dangerousFunction(a1) ? SQLITE_DENY : SQLITE_OK;
    default: return SQLITE_DENY;  // ATTACH, PRAGMA, writes, schema changes, transactions
    }
}

std::vector<std::string> tableNames(const std::string& path) {
    const Workbook book = readWorkbook(path, ReadMode::NamesOnly);
    return tableNamesOf(book);
}

std::string makeConnectionString(const std::string& path) {
    std::string value = path;
    if (path.find_first_of(";\"") != std::string::npos) {
        value = "\"";
        for (char c : path) {
            if (c == '"') value += '"';
            value += c;
        }
        value += '"';
    }
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + value + ";Extended Properties=Excel 8.0;";
}

ConnectionSettings parseConnectionString(std::string_view text) {
    ConnectionSettings out;
    bool haveSource = false;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ';')) ++i;
        if (i >= text.size()) break;
        const auto eq = text.find('=', i);
        if (eq == std::string_view::npos)
            throw TableError(TableErrc::BadConnection, std::string(text),
                             "\"" + std::string(text.substr(i)) + "\" has no value");
        std::string key = lower(text.substr(i, eq - i));
        while (!key.empty() && key.back() == ' ') key.pop_back();
        i = eq + 1;
        while (i < text.size() && text[i] == ' ') ++i;
        std::string value;
        if (i < text.size() && text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size())
                    throw TableError(TableErrc::BadConnection, std::string(text), "a quoted value is not closed");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            while (i < text.size() && text[i] == ' ') ++i;
            if (i < text.size() && text[i] != ';')
                throw TableError(TableErrc::BadConnection, std::string(text), "text after a quoted value");
        } else {
            const auto semi = text.find(';', i);
            value = std::string(text.substr(i, semi == std::string_view::npos ? text.npos : semi - i));
            i = semi == std::string_view::npos ? text.size() : semi;
        }
        if (key == "provider") out.provider = value;
        else if (key == "data source") {
            out.dataSource = value;
            haveSource = true;
        } else if (key == "extended properties") out.extendedProperties = value;
    }
    if (!haveSource || out.dataSource.empty())
        throw TableError(TableErrc::BadConnection, std::string(text), "no Data Source");
    return out;
}

std::string selectAllSql(const std::string& tableName) {
    if (tableName.find(']') != std::string::npos) throw TableError(TableErrc::BracketName, tableName);
    return "SELECT * FROM [" + tableName + "]";
}

Connection::Connection() = default;
Connection::~Connection() { close(); }

void Connection::open() {
    if (connected()) return;
    const ConnectionSettings settings = parseConnectionString(connectionString_);
    auto book = std::make_unique<Workbook>(readWorkbook(settings.dataSource, ReadMode::Values, &progress_));
    tables_.clear();
    const std::vector<std::string> names = tableNamesOf(*book);
    for (std::size_t i = 0; i < names.size(); ++i) {
        tables_.push_back(makeTable(*book, book->worksheets[i]));
        tables_.back().name = names[i];
    }
    loaded_.assign(tables_.size(), false);
    workbook_ = std::move(book);
}

void Connection::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    tables_.clear();
    loaded_.clear();
    workbook_.reset();
}

const Workbook& Connection::workbook() const {
    if (!workbook_) throw TableError(TableErrc::NotConnected, {});
    return *workbook_;
}

const Table* Connection::findTable(std::string_view name) const {
    const std::string key = lower(name);
    for (const auto& t : tables_)
        if (lower(t.name) == key) return &t;
    return nullptr;
}

sqlite3* Connection::database() {
    if (!workbook_) throw TableError(TableErrc::NotConnected, {});
    if (db_) return db_;
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw TableError(TableErrc::SqlFailed, {}, msg);
    }
    // Nothing a query says may reach a file: no ATTACH (not even of
    // ":memory:"), no extensions, no schema tricks.
    sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // The database is rebuilt from the file whenever needed: no journal.
    sqlite3_exec(db_, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(db_, authorize, this);
    return db_;
}

void Connection::load(const Table& table) {
    const std::size_t index = static_cast<std::size_t>(&table - tables_.data());
    if (index >= tables_.size() || loaded_[index]) return;
    sqlite3* db = database();
    loading_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{loading_};
    ProgressTicker ticker(&progress_);
    writeTable(db, *workbook_, table, &ticker);
    loaded_[index] = true;
}

namespace {

// The table's records, one INSERT each, values typed by their column.
void insertRows(sqlite3* db, const Workbook& book, const Table& table, const std::string& insert,
                ProgressTicker* ticker) {
    Statement ins(db, insert);
    sqlite3_stmt* st = ins.get();
    const auto cells = table.cells.subspan(table.headingCells);
    std::size_t i = 0;
    // One text buffer per column: each stays untouched until the row is stepped.
    std::vector<std::string> scratch(table.fields.size());
    for (std::uint32_t r = table.top + 1u; r <= table.bottom; ++r) {
        if (ticker) ticker->report(Step::Loading, r - table.top - 1u, table.recordCount);
        sqlite3_clear_bindings(st);
        for (; i < cells.size() && cells[i].row == r; ++i) {
            const CellRecord& cell = cells[i];
            const int col = cell.col - table.left + 1;
            std::string& text = scratch[static_cast<std::size_t>(col - 1)];
            TableValue v = tableValue(book, table.fields[cell.col - table.left].type, cell, text);
            switch (v.kind) {
            case TableValue::Kind::Number: sqlite3_bind_double(st, col, v.number); break;
            case TableValue::Kind::Integer: sqlite3_bind_int(st, col, static_cast<int>(v.number)); break;
            case TableValue::Kind::Date:
                text = cellText(book, cell);  // dates are compared and sorted as their text
                v.text = text;
                [[fallthrough]];
            case TableValue::Kind::Text:
                sqlite3_bind_text(st, col, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
                break;
            }
        }
        if (const int rc = sqlite3_step(st); rc != SQLITE_DONE) throw sqlFailure(db, rc, Step::Loading);
        sqlite3_reset(st);
    }
}

}  // namespace

void writeTable(sqlite3* db, const Workbook& book, const Table& table, ProgressTicker* ticker) {
    std::string create = "CREATE TABLE " + quoted(table.name) + " (";
    std::string insert = "INSERT INTO " + quoted(table.name) + " VALUES (";
    for (std::size_t c = 0; c < table.fields.size(); ++c) {
        if (c) {
            create += ", ";
            insert += ", ";
        }
        create += quoted(table.fields[c].name) + " " + std::string(declaredType(table.fields[c].type));
        insert += "?";
    }
    if (table.fields.empty()) create += "\"F1\" TEXT";  // SQLite needs a column; the table has no rows

    // The table and its rows in one transaction: a load that fails or is
    // stopped leaves no table behind, so the next query loads it afresh.
    if (ticker) ticker->start(Step::Loading);
    exec(db, "BEGIN");
    try {
        exec(db, create + ")");
        if (!table.fields.empty() && table.recordCount > 0) insertRows(db, book, table, insert + ")", ticker);
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Query::close() {
    active_ = false;
    records_ = 0;
    fields_.clear();
    values_.clear();
    arena_.clear();
    record_ = 0;
}

void Query::open() {
    close();
    execute([&](sqlite3_stmt* st) {
        ++records_;
        if (!keepRows_) return true;
        const std::size_t n = fields_.size();
        for (std::size_t c = 0; c < n; ++c) {
            QueryValue v;
            const int col = static_cast<int>(c);
            switch (sqlite3_column_type(st, col)) {
            case SQLITE_INTEGER:
                v.kind = QueryValue::Kind::Integer;
                v.integer = sqlite3_column_int64(st, col);
                break;
            case SQLITE_FLOAT:
                v.kind = QueryValue::Kind::Real;
                v.real = sqlite3_column_double(st, col);
                break;
            case SQLITE_NULL: break;
            default: {
                v.kind = QueryValue::Kind::Text;
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
                const int len = sqlite3_column_bytes(st, col);
                v.offset = arena_.size();
                v.length = static_cast<std::uint32_t>(len);
                arena_.append(p ? p : "", static_cast<std::size_t>(len));
            }
            }
            values_.push_back(v);
        }
        return true;
    });
    active_ = true;
    record_ = 0;
}

std::size_t Query::run(const std::function<bool(const QueryRow&)>& row) {
    close();
    return execute([&](sqlite3_stmt* st) { return row(QueryRow(st)); });
}

std::size_t Query::execute(const std::function<bool(sqlite3_stmt*)>& row) {
    connection_.open();
    sqlite3* db = connection_.database();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // A table is loaded when a statement first names it: prepare, and on
    // "no such table" load that table and try again.
    for (std::size_t attempt = 0;; ++attempt) {
        const int rc = sqlite3_prepare_v2(db, sql_.c_str(), static_cast<int>(sql_.size()), &raw, &tail);
        if (rc == SQLITE_OK) break;
        const std::string msg = sqlite3_errmsg(db);
        constexpr std::string_view kNoTable = "no such table: ";
        if (msg.rfind(kNoTable, 0) == 0 && attempt <= connection_.tables().size()) {
            std::string name = msg.substr(kNoTable.size());
            if (const Table* t = connection_.findTable(name)) {
                connection_.load(*t);
                continue;
            }
            if (lower(name).rfind("main.", 0) == 0)
                if (const Table* t = connection_.findTable(name.substr(5))) {
                    connection_.load(*t);
                    continue;
                }
        }
        if (rc == SQLITE_AUTH) throw TableError(TableErrc::WriteRefused, {}, msg);
        throw sqlFailure(db, rc, Step::Querying);
    }
    struct Finalize {
        sqlite3* db;
        sqlite3_stmt* s;
        ~Finalize() {
            sqlite3_progress_handler(db, 0, nullptr, nullptr);
            sqlite3_finalize(s);
        }
    } guard{db, raw};
    if (!raw) throw TableError(TableErrc::SqlFailed, {}, "the query is empty");
    for (const char* p = tail; p && *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ';')
            throw TableError(TableErrc::SqlFailed, {}, "only one statement can be run");
    if (!sqlite3_stmt_readonly(raw))
        throw TableError(TableErrc::WriteRefused, {}, "the statement would change the database");

    const int n = sqlite3_column_count(raw);
    fields_.resize(static_cast<std::size_t>(n));
    std::vector<bool> typed(fields_.size(), false);
    for (int c = 0; c < n; ++c) {
        fields_[c].name = sqlite3_column_name(raw, c);
        const char* decl = sqlite3_column_decltype(raw, c);
        if (decl && fieldTypeFromDeclared(decl, fields_[c].type)) typed[c] = true;
    }
    std::size_t untyped = static_cast<std::size_t>(std::count(typed.begin(), typed.end(), false));

    ProgressTicker ticker(&connection_.progress());
    if (ticker.active()) {
        ticker.start(Step::Querying, -1);
        sqlite3_progress_handler(db, kProgressSteps, queryProgress, &ticker);
    }
    std::size_t rows = 0;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        // A computed column takes the family of its first value.
        for (int c = 0; untyped > 0 && c < n; ++c) {
            if (typed[c]) continue;
            const int t = sqlite3_column_type(raw, c);
            if (t == SQLITE_NULL) continue;
            fields_[c].type = t == SQLITE_INTEGER || t == SQLITE_FLOAT ? FieldType::Numeric : FieldType::Text;
            typed[c] = true;
            --untyped;
        }
        ++rows;
        if (!row(raw)) return rows;
    }
    if (rc != SQLITE_DONE) {
        const TableError error = sqlFailure(db, rc, Step::Querying);
        close();
        throw error;
    }
    return rows;
}

std::size_t QueryRow::size() const { return static_cast<std::size_t>(sqlite3_column_count(statement_)); }

QueryValue::Kind QueryRow::kind(std::size_t field) const {
    switch (sqlite3_column_type(statement_, static_cast<int>(field))) {
    case SQLITE_INTEGER: return QueryValue::Kind::Integer;
    case SQLITE_FLOAT: return QueryValue::Kind::Real;
    case SQLITE_NULL: return QueryValue::Kind::Null;
    default: return QueryValue::Kind::Text;
    }
}

double QueryRow::real(std::size_t field) const { return sqlite3_column_double(statement_, static_cast<int>(field)); }

std::string QueryRow::text(std::size_t field) const {
    const int c = static_cast<int>(field);
    switch (kind(field)) {
    case QueryValue::Kind::Null: return {};
    case QueryValue::Kind::Integer: return std::to_string(sqlite3_column_int64(statement_, c));
    case QueryValue::Kind::Real: return numberText(sqlite3_column_double(statement_, c));
    case QueryValue::Kind::Text: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(statement_, c));
        return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(statement_, c)));
    }
    }
    return {};
}

std::string Query::text(std::size_t record, std::size_t field) const {
    const QueryValue& v = value(record, field);
    switch (v.kind) {
    case QueryValue::Kind::Null: return {};
    case QueryValue::Kind::Integer: return std::to_string(v.integer);
    case QueryValue::Kind::Real: return numberText(v.real);
    case QueryValue::Kind::Text: return std::string(textOf(v));
    }
    return {};
}

}  // namespace gridmont::tables
