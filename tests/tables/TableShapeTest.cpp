// How a worksheet becomes a table: used area, names, type families, record
// counts, in every BIFF version.
#include "Fixtures.h"

#include "platform/tables/Table.h"

#include <gtest/gtest.h>

namespace gridmont::tables::test {
namespace {

// Spells a literal as std::string, the form text cells take in these tables, where a bare literal
// would stay a const char*.
std::string s(const char* t) { return t; }

// One sheet's cells with the field names and record count makeTable must derive from them,
// wherever on the sheet they are placed.
struct ShapeCase {
    const char* what;
    std::vector<Cell> cells;
    std::vector<std::string> names;
    // Rows below the heading row down to the last used row, empty ones included: cells in rows 0,
    // 1 and 3 give 3.
    std::uint32_t records;
};

// Names are made unique without regard to case: "hello world" meets "Hello World" and becomes
// "hello world1", which then clashes with "HELLO WORLD1" and makes it "HELLO WORLD11"; a generated
// "F2" that meets the heading "f2" becomes "F2_1".
const ShapeCase kShapes[] = {
    {"headings and two records",
     {{0, 0, s("Name")}, {0, 1, s("Qty")}, {1, 0, s("pear")}, {1, 1, 3.0}, {2, 0, s("fig")}, {2, 1, 4.0}},
     {"Name", "Qty"},
     2},
    {"a missing heading is named by its column position",
     {{0, 0, s("Name")}, {0, 2, s("Qty")}, {1, 0, s("pear")}, {1, 1, 1.0}, {1, 2, 3.0}},
     {"Name", "F2", "Qty"},
     1},
    {"a repeated heading takes a numeric suffix",
     {{0, 0, s("x")}, {0, 1, s("y")}, {0, 2, s("x")}, {0, 3, s("x")}, {1, 2, 1.0}},
     {"x", "y", "x1", "x2"},
     1},
    {"headings that differ only in case are the same name to SQL",
     {{0, 0, s("Hello World")}, {0, 1, s("hello world")}, {0, 2, s("HELLO WORLD1")}, {1, 1, 1.0}},
     {"Hello World", "hello world1", "HELLO WORLD11"},
     1},
    {"numbers as headings", {{0, 0, 1.0}, {0, 1, 2.5}, {1, 0, 7.0}}, {"1", "2.5"}, 1},
    {"an empty row inside the area is a record", {{0, 0, s("a")}, {1, 0, 1.0}, {3, 0, 2.0}}, {"a"}, 3},
    {"a heading row alone has no records", {{0, 0, s("a")}, {0, 1, s("b")}}, {"a", "b"}, 0},
    {"a lower-right cell widens the area; its column has no heading",
     {{0, 0, s("a")}, {4, 3, 9.0}},
     {"a", "F2", "F3", "F4"},
     4},
    {"a generated name a heading already uses gets a suffix",
     {{0, 0, s("f2")}, {0, 2, s("c")}, {1, 1, 1.0}},
     {"f2", "F2_1", "c"},
     1},
};

// The parameter is the BIFF version the sheet file is written in.
class TableShape : public ::testing::TestWithParam<int> {};

// The same content gives the same table in every version and wherever it
// starts on the sheet (A1 or C3).
TEST_P(TableShape, UsedAreaNamesAndRecordCount) {
    const int version = GetParam();
    for (const auto& c : kShapes) {
        // Each case is placed at A1 and again shifted two rows and two columns (C3), and must give
        // the same names and counts.
        for (const auto& [dr, dc] : {std::pair<std::uint16_t, std::uint16_t>{0, 0}, {2, 2}}) {
            SCOPED_TRACE(std::string(c.what) + " at row " + std::to_string(dr));
            const Bytes file = sheetFile(version, c.cells, dr, dc);
            const Workbook book = readWorkbook(file, "dir/shape.xls");
            ASSERT_EQ(book.worksheets.size(), 1u);
            // Up to BIFF4 the file holds a single sheet with no stored name, so the sheet takes
            // the file's base name; later versions carry their own name.
            EXPECT_EQ(book.worksheets[0].name, version <= 4 ? "shape" : "Data");
            const Table t = makeTable(book, book.worksheets[0]);
            std::vector<std::string> names;
            for (const auto& f : t.fields) names.push_back(f.name);
            EXPECT_EQ(names, c.names);
            EXPECT_EQ(t.recordCount, c.records);
            // The used area's origin follows the placement: 0,0 at A1, and 2,2 at C3.
            EXPECT_EQ(t.top, dr);
            EXPECT_EQ(t.left, dc);
        }
    }
}

// A sheet with no cells is flagged empty rather than given a heading row.
TEST_P(TableShape, EmptySheetHasNoColumnsAndNoRecords) {
    const Workbook book = readWorkbook(sheetFile(GetParam(), {}), "empty.xls");
    ASSERT_EQ(book.worksheets.size(), 1u);
    const Table t = makeTable(book, book.worksheets[0]);
    EXPECT_TRUE(t.empty);
    EXPECT_TRUE(t.fields.empty());
    EXPECT_EQ(t.recordCount, 0u);
}

struct TypeCase {
    const char* what;
    std::vector<Cell> column;  // rows 1.. of column 0; the heading is added
    FieldType type;
};

// Families mix as shown: any text makes a column Text, dates or currency mixed with plain numbers
// make it Numeric, and empty rows and other columns' cells leave the result unchanged.
const TypeCase kTypes[] = {
    {"numbers", {{1, 0, 1.0}, {2, 0, 2.5}}, FieldType::Numeric},
    {"dates", {{1, 0, 36526.0, kDate}, {2, 0, 36527.5, kDate}}, FieldType::DateTime},
    {"text", {{1, 0, s("a")}, {2, 0, s("b")}}, FieldType::Text},
    {"currency", {{1, 0, 12.5, kCurrency}, {2, 0, 3.0, kCurrency}}, FieldType::Currency},
    {"numbers and text are text", {{1, 0, 1.0}, {2, 0, s("b")}}, FieldType::Text},
    {"dates and text are text", {{1, 0, 36526.0, kDate}, {2, 0, s("b")}}, FieldType::Text},
    {"dates and plain numbers are numeric", {{1, 0, 36526.0, kDate}, {2, 0, 3.0}}, FieldType::Numeric},
    {"currency and plain numbers are numeric", {{1, 0, 2.0, kCurrency}, {2, 0, 3.0}}, FieldType::Numeric},
    {"blanks do not vote", {{1, 0, 36526.0, kDate}, {5, 0, 36527.0, kDate}, {5, 1, s("x")}}, FieldType::DateTime},
    {"an empty column is text", {{1, 1, 1.0}}, FieldType::Text},
    {"the heading's own format does not count", {{0, 1, s("h")}, {1, 0, 2.0}}, FieldType::Numeric},
};

TEST_P(TableShape, TypeFamilies) {
    for (const auto& c : kTypes) {
        SCOPED_TRACE(c.what);
        std::vector<Cell> cells = c.column;
        // The heading is given the date format in every case, so only the cells below it can
        // decide the type; the "heading's own format" case relies on this.
        cells.insert(cells.begin(), Cell{0, 0, s("head"), kDate});
        const Workbook book = readWorkbook(sheetFile(GetParam(), cells), "types.xls");
        const Table t = makeTable(book, book.worksheets[0]);
        ASSERT_FALSE(t.fields.empty());
        // Comparing through fieldTypeText makes a failure print readable type names.
        EXPECT_EQ(fieldTypeText(t.fields[0].type), fieldTypeText(c.type));
    }
}

// Each instance is named after its version, e.g. BIFF8.
INSTANTIATE_TEST_SUITE_P(Biff, TableShape, ::testing::Values(2, 3, 4, 5, 8),
                         [](const auto& p) { return "BIFF" + std::to_string(p.param); });

}  // namespace
}  // namespace gridmont::tables::test
