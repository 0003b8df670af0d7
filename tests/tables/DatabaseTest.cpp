// The data access over SQLite: connection strings, the table query and its
// refused names, typed columns, lazy loading, and SQL that may only read.
#include "Fixtures.h"

#include "common/AtomicSave.h"
#include "platform/tables/Database.h"
#include "platform/tables/TableError.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

namespace gridmont::tables::test {
namespace {

// Turns a literal into std::string so that the cell lists receive text as std::string.
std::string s(const char* t) { return t; }

// Each case round-trips: makeConnectionString quotes the path only when it holds a semicolon or a
// double quote and doubles each inner quote, and parseConnectionString gives the path back
// unchanged. An '=' or a space alone does not force quoting.
TEST(ConnectionString, PathIsOneValue) {
    struct Case {
        std::string path, dataSourcePart;
    } cases[] = {
        {"/data/book.xls", "Data Source=/data/book.xls;"},
        {"/data/a;b.xls", "Data Source=\"/data/a;b.xls\";"},
        {"/data/say \"hi\".xls", "Data Source=\"/data/say \"\"hi\"\".xls\";"},
        {"/data/x=1 y.xls", "Data Source=/data/x=1 y.xls;"},
    };
    for (const auto& c : cases) {
        const std::string text = makeConnectionString(c.path);
        EXPECT_EQ(text, "Provider=Microsoft.Jet.OLEDB.4.0;" + c.dataSourcePart + "Extended Properties=Excel 8.0;");
        const ConnectionSettings parsed = parseConnectionString(text);
        EXPECT_EQ(parsed.dataSource, c.path);
        EXPECT_EQ(parsed.provider, "Microsoft.Jet.OLEDB.4.0");
        EXPECT_EQ(parsed.extendedProperties, "Excel 8.0");
    }
}

TEST(ConnectionString, MalformedStringsAreRefused) {
    // In order: an unclosed quote, no Data Source, an empty Data Source, text after the closing
    // quote, and no key=value pair at all; each must raise BadConnection.
    for (const char* text :
         {"Provider=x;Data Source=\"/a;b.xls", "Provider=x;", "Data Source=;", "Data Source=\"a\"b;", "junk"}) {
        SCOPED_TRACE(text);
        try {
            parseConnectionString(text);
            ADD_FAILURE() << "accepted";
        } catch (const TableError& e) {
            EXPECT_EQ(e.code(), TableErrc::BadConnection);
        }
    }
    // Keys match without regard to case, spaces around '=' and ';' are dropped, and a quoted value
    // keeps its semicolon.
    EXPECT_EQ(parseConnectionString("data source = \"b;c\" ; extended properties=Excel 8.0").dataSource, "b;c");
}

TEST(TableQuery, NameWithClosingBracketIsRefused) {
    // Names go inside square brackets as they are. An opening bracket passes, while a closing one
    // would end the name early and is refused with BracketName, with the message naming the table.
    EXPECT_EQ(selectAllSql("Sales 2024"), "SELECT * FROM [Sales 2024]");
    EXPECT_EQ(selectAllSql("a[b"), "SELECT * FROM [a[b]");
    try {
        selectAllSql("a]b");
        FAIL() << "accepted";
    } catch (const TableError& e) {
        EXPECT_EQ(e.code(), TableErrc::BracketName);
        EXPECT_NE(std::string(e.what()).find("a]b"), std::string::npos);
    }
}

// Sheets whose names differ only in case ("Dup", "dup") would be one SQL
// name: the later one takes a numeric suffix, as repeated column headings
// do, and each is reached by its own name.
TEST(TableNames, NamesThatDifferOnlyInCaseAreMadeUnique) {
    BiffBuilder b(8);
    b.workbook({{"Dup",
                 [](BiffBuilder& sh) {
                     writeCells(sh, {{0, 0, s("N")}, {1, 0, 1.0}});
                 }},
                {"dup",
                 [](BiffBuilder& sh) {
                     writeCells(sh, {{0, 0, s("N")}, {1, 0, 2.0}});
                 }},
                {"DUP1",
                 [](BiffBuilder& sh) {
                     writeCells(sh, {{0, 0, s("N")}, {1, 0, 3.0}});
                 }},
                {"Other",
                 [](BiffBuilder& sh) {
                     writeCells(sh, {{0, 0, s("N")}, {1, 0, 4.0}});
                 }}},
               [](BiffBuilder& g) { writeStyles(g); });
    const std::string path = writeTemp(b.bytes(), "dup.xls");
    // Trace of the suffixes: "dup" clashes with "Dup" and becomes "dup1", then "DUP1" clashes with
    // "dup1" and becomes "DUP11"; "Other" keeps its name.
    EXPECT_EQ(tableNames(path), (std::vector<std::string>{"Dup", "dup1", "DUP11", "Other"}));
    Connection c;
    c.setConnectionString(makeConnectionString(path));
    Query q(c);
    // Names resolve without regard to case: "dup" reaches the first sheet (value 1), and "other"
    // reaches the last.
    for (const auto& [name, value] : {std::pair{"dup", "1"}, {"dup1", "2"}, {"[DUP11]", "3"}, {"other", "4"}}) {
        q.setSql(std::string("SELECT N FROM ") + name);
        q.open();
        ASSERT_EQ(q.recordCount(), 1u) << name;
        EXPECT_EQ(q.text(0, 0), value) << name;
    }
    std::filesystem::remove(path);
}

// The Orders sheet leaves row 3 empty between fig and kiwi, and its Note column mixes a number
// (row 1) with a text (row 2).
class Database : public ::testing::Test {
protected:
    // Two sheets: "Orders" with every type family and "Odd]Name" (reachable by SQL only in double quotes).
    void SetUp() override {
        BiffBuilder b(8);
        b.workbook({{"Orders",
                     [](BiffBuilder& sh) {
                         writeCells(sh, {{0, 0, s("Item")},
                                         {0, 1, s("Qty")},
                                         {0, 2, s("When")},
                                         {0, 3, s("Price")},
                                         {0, 4, s("Note")},
                                         {1, 0, s("pear")},
                                         {1, 1, 3.0},
                                         {1, 2, 36526.5, kDate},
                                         {1, 3, 1.25, kCurrency},
                                         {1, 4, 7.0},
                                         {2, 0, s("fig")},
                                         {2, 1, 4.0},
                                         {2, 2, 36527.0, kDate},
                                         {2, 3, 2.5, kCurrency},
                                         {2, 4, s("ripe")},
                                         {4, 0, s("kiwi")},
                                         {4, 1, 1.0}});
                     }},
                    {"Odd]Name",
                     [](BiffBuilder& sh) {
                         writeCells(sh, {{0, 0, s("Item")}, {1, 0, s("fig")}});
                     }}},
                   [](BiffBuilder& g) { writeStyles(g); });
        path_ = writeTemp(b.bytes(), "orders.xls");
        connection_.setConnectionString(makeConnectionString(path_));
    }
    void TearDown() override { std::filesystem::remove(path_); }

    std::string path_;
    Connection connection_;
};

TEST_F(Database, TableQueryGivesFieldsTypesAndRecords) {
    // Table names are the sheet names as they are, even one holding ']'.
    EXPECT_EQ(tableNames(path_), (std::vector<std::string>{"Orders", "Odd]Name"}));
    Query q(connection_);
    q.setSql(selectAllSql("Orders"));
    q.open();
    ASSERT_EQ(q.fields().size(), 5u);
    // Date and currency formats on the cells make their columns Date/Time and Currency; Note,
    // which holds a number and a text, is typed Text.
    const char* types[] = {"Text", "Numeric", "Date/Time", "Currency", "Text"};
    const char* names[] = {"Item", "Qty", "When", "Price", "Note"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(q.fields()[i].name, names[i]);
        EXPECT_EQ(fieldTypeText(q.fields()[i].type), types[i]);
    }
    EXPECT_EQ(q.recordCount(), 4u);  // the empty row 4 of the sheet counts
    std::vector<std::string> rows;
    // first, next and eof walk the records in sheet order, and fieldText reads a column of the
    // current record.
    for (q.first(); !q.eof(); q.next()) {
        std::string row;
        for (std::size_t c = 0; c < 5; ++c) row += (c ? "|" : "") + q.fieldText(c);
        rows.push_back(row);
    }
    // Qty's 3.0 and Note's 7.0 show without decimals. A date with a time fraction shows the time
    // while a whole date does not, and the empty row yields only four separators.
    EXPECT_EQ(rows, (std::vector<std::string>{"pear|3|2000-01-01 12:00:00|1.25|7", "fig|4|2000-01-02|2.5|ripe", "||||",
                                              "kiwi|1|||"}));
}

TEST_F(Database, QueriesLoadTheTablesTheyName) {
    Query q(connection_);
    // A double-quoted name may hold ']', and "orders" reaches Orders without regard to case. Only
    // fig has a Price above 2 (2.5), so one row results, with its Qty of 4 doubled to 8.
    q.setSql(
        "SELECT o.Item, o.Qty * 2 AS twice, \"Odd]Name\".Item AS other FROM orders o "
        "JOIN \"Odd]Name\" ON \"Odd]Name\".Item = o.Item WHERE o.Price > 2");
    q.open();
    ASSERT_EQ(q.recordCount(), 1u);
    EXPECT_EQ(q.text(0, 0), "fig");
    EXPECT_EQ(q.text(0, 1), "8");
    EXPECT_EQ(fieldTypeText(q.fields()[1].type), "Numeric");
    EXPECT_EQ(q.text(0, 2), "fig");

    // Dates compare as their text: only fig's "2000-01-02" is at least '2000-01-02'. Pear's
    // "2000-01-01 12:00:00" sorts lower, and the empty row and kiwi have no date at all.
    q.setSql("SELECT count(*) FROM Orders WHERE \"When\" >= '2000-01-02'");
    q.open();
    EXPECT_EQ(q.text(0, 0), "1");
}

TEST_F(Database, OnlyReadingStatementsRun) {
    const std::string attached = (std::filesystem::temp_directory_path() / "gridmont_tables_attached.db").string();
    std::filesystem::remove(attached);
    // Statements that write, attach files, change settings, load extensions or open a transaction,
    // plus a reading statement followed by a writing one.
    const std::string refused[] = {
        "ATTACH DATABASE '" + attached + "' AS x",
        "VACUUM INTO '" + attached + "'",
        "CREATE TABLE t(a)",
        "INSERT INTO Orders(Item) VALUES ('x')",
        "DELETE FROM Orders",
        "UPDATE Orders SET Qty = 0",
        "DROP TABLE Orders",
        "PRAGMA writable_schema = 1",
        "SELECT load_extension('/tmp/x.so')",
        "SELECT 1; DELETE FROM Orders",
        "BEGIN",
    };
    for (const auto& sql : refused) {
        SCOPED_TRACE(sql);
        Query q(connection_);
        q.setSql(sql);
        EXPECT_THROW(q.open(), TableError);
        // A refused statement must leave the query closed, not half open.
        EXPECT_FALSE(q.active());
    }
    // ATTACH and VACUUM INTO would each create this file, so its absence shows that neither ran,
    // even partly.
    EXPECT_FALSE(std::filesystem::exists(attached));
    Query q(connection_);
    q.setSql("SELECT count(*) FROM Orders");
    q.open();
    EXPECT_EQ(q.text(0, 0), "4");  // nothing was deleted
}

// Headings that differ only in case are one name to SQL; the later one takes
// a suffix, so Check, query and the analysis can read the table at all.
TEST(DatabaseNames, HeadingsDifferingOnlyInCaseAreQueried) {
    BiffBuilder b(8);
    b.workbook({{"Greetings",
                 [](BiffBuilder& sh) {
                     // Both headings are the same name to SQL once case is ignored.
                     writeCells(sh, {{0, 0, s("Hello World")}, {0, 1, s("hello world")}, {1, 0, s("a")}, {1, 1, 2.0}});
                 }}},
               [](BiffBuilder& g) { writeStyles(g); });
    const std::string path = writeTemp(b.bytes(), "greetings.xls");
    Connection connection;
    connection.setConnectionString(makeConnectionString(path));
    Query q(connection);
    q.setSql(selectAllSql("Greetings"));
    q.open();
    ASSERT_EQ(q.fields().size(), 2u);
    EXPECT_EQ(q.fields()[0].name, "Hello World");
    // The later heading takes suffix 1, and the query below reaches it by that name: 2 doubled
    // gives 4.
    EXPECT_EQ(q.fields()[1].name, "hello world1");
    ASSERT_EQ(q.recordCount(), 1u);
    EXPECT_EQ(q.text(0, 1), "2");
    q.setSql("SELECT \"hello world1\" * 2 FROM Greetings");
    q.open();
    EXPECT_EQ(q.text(0, 0), "4");
    connection.close();
    std::filesystem::remove(path);
}

// Sheets whose names differ only in case are one table name to SQL: the
// later one takes a suffix, listed as such, so each sheet's rows can be read
// (and "dup" is not silently the other sheet). The import keeps the sheets'
// own names.
TEST(DatabaseNames, SheetsDifferingOnlyInCaseAreTablesOfTheirOwn) {
    BiffBuilder b(8);
    b.workbook({{"Dup",
                 [](BiffBuilder& sh) {
                     writeCells(sh, {{0, 0, s("Which")}, {1, 0, s("first")}});
                 }},
                {"dup",
                 [](BiffBuilder& sh) {
                     writeCells(sh, {{0, 0, s("Which")}, {1, 0, s("second")}});
                 }},
                {"DUP1",
                 [](BiffBuilder& sh) {
                     writeCells(sh, {{0, 0, s("Which")}, {1, 0, s("third")}});
                 }}},
               [](BiffBuilder& g) { writeStyles(g); });
    const std::string path = writeTemp(b.bytes(), "dup.xls");
    // Same trace as the four-sheet test: "dup" becomes "dup1", then "DUP1" becomes "DUP11", and
    // each name then returns that sheet's own row.
    EXPECT_EQ(tableNames(path), (std::vector<std::string>{"Dup", "dup1", "DUP11"}));
    Connection connection;
    connection.setConnectionString(makeConnectionString(path));
    Query q(connection);
    for (const auto& [table, which] : {std::pair{"Dup", "first"}, {"dup1", "second"}, {"DUP11", "third"}}) {
        SCOPED_TRACE(table);
        q.setSql(selectAllSql(table));
        q.open();
        ASSERT_EQ(q.recordCount(), 1u);
        EXPECT_EQ(q.text(0, 0), which);
    }
    connection.close();
    std::filesystem::remove(path);
}

TEST_F(Database, UnreadableFileFailsNamingIt) {
    Connection c;
    // No file exists at this path, so open must fail with the path in the message, whatever the
    // SQL.
    c.setConnectionString(makeConnectionString("/nonexistent/none.xls"));
    Query q(c);
    q.setSql("SELECT 1");
    try {
        q.open();
        FAIL() << "opened";
    } catch (const TableError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/none.xls"), std::string::npos) << e.what();
    }
}

TEST_F(Database, UnknownTableIsAnSqlError) {
    Query q(connection_);
    q.setSql("SELECT * FROM [Nope]");
    try {
        q.open();
        FAIL() << "opened";
    } catch (const TableError& e) {
        EXPECT_EQ(e.code(), TableErrc::SqlFailed);
        // The message carries SQLite's "no such table" text, naming the table without its
        // brackets.
        EXPECT_NE(std::string(e.what()).find("no such table: Nope"), std::string::npos) << e.what();
    }
}

// The database file holds the tables queries see: read back through the
// sqlite3 library, the same names, declared types, row counts and values
// (dates as text, numbers as reals, texts as texts).
TEST_F(Database, ExportWritesTheTablesQueriesSee) {
    const auto dbPath = std::filesystem::temp_directory_path() / "gridmont_tables_export.db";
    std::filesystem::remove(dbPath);
    // The export reads the fixture workbook through connection_ and writes an SQLite file at
    // dbPath, which is removed first so that no file from an earlier run is read.
    exportDatabase(connection_, dbPath.string());

    sqlite3* db = nullptr;
    // Opened read-only through the sqlite3 library directly, so the checks do not pass through
    // Query.
    ASSERT_EQ(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const auto rows = [&](const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* t = sqlite3_column_text(st, c);
                // A null column yields no text pointer and prints as empty, so typeof is what
                // tells a null from an empty text.
                row += (c ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "");
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    };
    // Tables appear in the sheets' order, under the sheets' own names, including the one with ']'.
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
              (std::vector<std::string>{"Orders", "Odd]Name"}));
    // Declared types follow the field types: Text maps to TEXT, Numeric to DOUBLE, Date/Time to
    // DATETIME and Currency to CURRENCY.
    EXPECT_EQ(rows("SELECT name, type FROM pragma_table_info('Orders')"),
              (std::vector<std::string>{"Item|TEXT", "Qty|DOUBLE", "When|DATETIME", "Price|CURRENCY", "Note|TEXT"}));
    EXPECT_EQ(rows("SELECT count(*) FROM Orders"), std::vector<std::string>{"4"});
    EXPECT_EQ(rows("SELECT count(*) FROM \"Odd]Name\""), std::vector<std::string>{"1"});
    // Reals print with a decimal (3.0) and dates are texts. Note's 7 was stored as text, the empty
    // row is all null, and kiwi's missing cells are null.
    EXPECT_EQ(rows("SELECT Item, typeof(Item), Qty, typeof(Qty), \"When\", typeof(\"When\"), Price, typeof(Price), "
                   "Note, typeof(Note) FROM Orders ORDER BY rowid"),
              (std::vector<std::string>{"pear|text|3.0|real|2000-01-01 12:00:00|text|1.25|real|7|text",
                                        "fig|text|4.0|real|2000-01-02|text|2.5|real|ripe|text",
                                        "|null||null||null||null||null", "kiwi|text|1.0|real||null||null||null"}));
    sqlite3_close(db);
    std::filesystem::remove(dbPath);
}

// The target is replaced whole or not at all, and no temporary file stays.
TEST_F(Database, ExportReplacesTheTargetOnlyWhenComplete) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "gridmont_tables_export_dir";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / "out.db";
    // "old contents" is 12 bytes long; the checks below compare against that size.
    std::ofstream(target) << "old contents";

    Connection broken;
    // Three bytes are no workbook, so the export throws and the target keeps its 12 bytes.
    broken.setConnectionString(makeConnectionString(writeTemp({1, 2, 3}, "broken.xls")));
    EXPECT_THROW(exportDatabase(broken, target.string()), TableError);
    EXPECT_EQ(fs::file_size(target), 12u);

    Connection unwritable;
    unwritable.setConnectionString(makeConnectionString(path_));
    try {
        // A missing folder fails the save itself, raising SaveError with reason Failed and naming
        // the target path.
        exportDatabase(unwritable, (dir / "no/such/folder/out.db").string());
        FAIL() << "written";
    } catch (const SaveError& e) {
        EXPECT_EQ(e.reason(), SaveError::Reason::Failed);
        EXPECT_NE(std::string(e.what()).find("no/such/folder/out.db"), std::string::npos) << e.what();
    }

    exportDatabase(connection_, target.string());
    // The file is now larger than the old 12 bytes, so the old contents were replaced.
    EXPECT_GT(fs::file_size(target), 12u);
    std::size_t entries = 0;
    // After the successful export only out.db is in the folder, so no temporary file was left
    // beside it.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace gridmont::tables::test
