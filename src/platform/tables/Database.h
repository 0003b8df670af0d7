// The data access that stands in for DAO and Jet OLE DB: a workbook opened
// read-only as a database of one table per worksheet, every query run by an
// in-memory SQLite database into which a table is loaded on first use.
//
// The main window owns one Connection (ADOConnXL) and one Query (ADOQyXL);
// tableNames() answers what DAO's Tabledefs list gave.
#pragma once

#include "platform/tables/Progress.h"
#include "platform/tables/Table.h"
#include "platform/tables/Workbook.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace gridmont::tables {

// The worksheets' names in sheet order (DAO's Tabledefs). Reads only what
// naming needs. Throws TableError naming the file.
std::vector<std::string> tableNames(const std::string& path);

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Extended
// Properties=Excel 8.0;", the path as one value: in double quotes, inner
// double quotes doubled, when it holds a semicolon or a double quote.
std::string makeConnectionString(const std::string& path);

struct ConnectionSettings {
    std::string provider;
    std::string dataSource;
    std::string extendedProperties;
};
// Parses "key=value;" pairs (keys case-insensitive, values optionally in
// double quotes with doubled inner quotes). Throws TableError BadConnection
// for an unterminated quote or a missing Data Source.
ConnectionSettings parseConnectionString(std::string_view text);

// "SELECT * FROM [" + name + "]"; a name holding "]" cannot be delimited so
// and is refused with TableError BracketName.
std::string selectAllSql(const std::string& tableName);

// ADOConnXL: read-only; reads the workbook on open().
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setConnectionString(std::string text) { connectionString_ = std::move(text); }
    const std::string& connectionString() const { return connectionString_; }
    // Hears of the long work done through this connection (its open(), the
    // loading of tables and the queries run on it) and may stop it
    // (Progress.h). Empty: the work runs to its end.
    void setProgress(Progress progress) { progress_ = std::move(progress); }
    const Progress& progress() const { return progress_; }

    // Reads the workbook named by the Data Source. Throws TableError: the
    // message names the file and the reason; Cancelled when the progress
    // callback stopped it. Opening an open connection does nothing.
    void open();
    // Disconnects: the file is released, the database dropped.
    void close();
    bool connected() const { return workbook_ != nullptr; }

    const Workbook& workbook() const;
    const std::vector<Table>& tables() const { return tables_; }
    // The table of that name (case-insensitive, as SQL names are), or nullptr.
    const Table* findTable(std::string_view name) const;

    // The database, with the tables that queries have used so far. Throws
    // NotConnected when closed.
    sqlite3* database();
    // Loads the table into the database unless it is there already.
    void load(const Table& table);

private:
    std::string connectionString_;
    Progress progress_;
    std::unique_ptr<Workbook> workbook_;

    std::vector<Table> tables_;
    std::vector<bool> loaded_;
    sqlite3* db_ = nullptr;
    bool loading_ = false;
    friend int authorize(void*, int, const char*, const char*, const char*, const char*);
};

// Creates `table` of `book` in `db` with its typed columns and inserts its
// records, in one transaction: the table queries see (Connection::load) and
// the one a database file gets (exportDatabase). Throws TableError SqlFailed.
// `ticker`, when given, reports the rows inserted and may stop the load.
void writeTable(sqlite3* db, const Workbook& book, const Table& table, ProgressTicker* ticker = nullptr);

// Writes every table of the connection's workbook into a new SQLite
// database file at `path`: the same tables, column types and values queries
// see. The file is saved as every output is (common/AtomicSave.h), so
// `path` is either untouched or the whole database. Opens the connection if
// needed. Throws the workbook's own errors, SaveError when the file cannot
// be made, TableError CannotWrite (naming `path`) when SQLite fails.
void exportDatabase(Connection& connection, const std::string& path);

// A result value: null, an integer, a real or a text.
struct QueryValue {
    enum class Kind : std::uint8_t { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    std::uint32_t length = 0;  // Text: bytes in the text arena
    union {
        std::int64_t integer;
        double real;
        std::uint64_t offset;  // Text: start in the text arena
    };
    QueryValue() : integer(0) {}
};

struct QueryField {
    std::string name;
    FieldType type = FieldType::Text;
};

// One result row as Query::run hands it out; valid during that call only.
class QueryRow {
public:
    explicit QueryRow(sqlite3_stmt* statement) : statement_(statement) {}
    std::size_t size() const;
    QueryValue::Kind kind(std::size_t field) const;
    // The value as text, as Query::text gives it.
    std::string text(std::size_t field) const;
    double real(std::size_t field) const;

private:
    sqlite3_stmt* statement_;
};

// ADOQyXL: one read-only statement over a Connection's tables; open() runs it
// and keeps its rows, which are then read record by record.
class Query {
public:
    explicit Query(Connection& connection) : connection_(connection) {}

    void setSql(std::string sql) { sql_ = std::move(sql); }
    // With false, open() only counts the records (fields and recordCount()
    // stay exact; the values are not kept). For callers that need no rows.
    void setKeepRows(bool keep) { keepRows_ = keep; }
    const std::string& sql() const { return sql_; }

    // Opens the connection if needed and runs the SQL. Only reading
    // statements run: anything that would change the database, attach a file
    // or change a setting is refused (TableError WriteRefused). SQLite's own
    // failures come as SqlFailed with its message; Cancelled when the
    // connection's progress callback (or sqlite3_interrupt) stopped it.
    void open();
    // Runs the SQL as open() does but keeps no row: each is handed to `row`
    // as SQLite produces it, so that a result of any size streams through
    // in constant memory. fields() are set before the first row (a computed
    // column's type is settled by its first non-null value). `row` returns
    // false to stop early. Returns the number of rows handed out; the
    // query is not active afterwards.
    std::size_t run(const std::function<bool(const QueryRow&)>& row);
    void close();
    bool active() const { return active_; }

    const std::vector<QueryField>& fields() const { return fields_; }
    std::size_t recordCount() const { return records_; }

    // Record navigation.
    void first() { record_ = 0; }
    void next() { ++record_; }
    bool eof() const { return record_ >= recordCount(); }
    std::size_t recNo() const { return record_; }

    const QueryValue& value(std::size_t record, std::size_t field) const {
        return values_[record * fields_.size() + field];
    }
    // The value as text ("" for null): reals in their shortest exact form.
    std::string text(std::size_t record, std::size_t field) const;
    std::string fieldText(std::size_t field) const { return text(record_, field); }
    std::string_view textOf(const QueryValue& v) const { return std::string_view(arena_).substr(v.offset, v.length); }

private:
    std::size_t execute(const std::function<bool(sqlite3_stmt*)>& row);

    Connection& connection_;
    std::string sql_;
    bool active_ = false;
    bool keepRows_ = true;
    std::size_t records_ = 0;
    std::vector<QueryField> fields_;
    std::vector<QueryValue> values_;
    std::string arena_;
    std::size_t record_ = 0;
};

}  // namespace gridmont::tables
