// The import of an older workbook into the book: one sheet per table, the
// values as typed input that reads back unchanged, bold headings on top,
// one undoable update.
#include "Fixtures.h"

#include "platform/book/Book.h"
#include "platform/tables/Import.h"
#include "platform/tables/TableError.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace gridmont::tables::test {
namespace {

// Builds a std::string so that a literal reaches the text forms of Cell and Value: a bare const
// char* converts to bool, a standard conversion, ahead of the user-defined one to std::string, and
// Value takes bool (see Value{true} below).
std::string s(const char* t) { return t; }

// Keeps the path of every file a test writes through file() and removes them all in TearDown, so a
// failing assertion leaves no fixture behind.
class Import : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& p : paths_) std::filesystem::remove(p);
    }
    std::string file(const Bytes& bytes, const std::string& name) {
        paths_.push_back(writeTemp(bytes, name));
        return paths_.back();
    }
    std::vector<std::string> paths_;
};

TEST_F(Import, SheetsValuesAndBoldHeadings) {
    BiffBuilder b(5);
    // The offsets 2, 2 move every cell two rows down and two columns right, so the block starts at
    // C3; column 1 of the first row has no heading, which leaves D3 as an empty heading.
    b.workbook({{"Stock",
                 [](BiffBuilder& sh) {
                     // starts at C3; D3 is an empty heading
                     writeCells(sh,
                                {{0, 0, s("Item")},
                                 {0, 2, s("When")},
                                 {0, 3, s("Code")},
                                 {1, 0, s("pear")},
                                 {1, 1, 2.5},
                                 {1, 2, 36526.5, kDate},
                                 {1, 3, s("00123")},
                                 {2, 0, s("=1+1")},
                                 {2, 1, 1e-7},
                                 {2, 2, 36527.0, kDate},
                                 {2, 3, s("'quoted")}},
                                2, 2);
                     // Row 5, column 5 is F6, a true boolean; the next cell, G6, holds error 0x07,
                     // which the expectations read back as Div0.
                     sh.boolErr(5, 5, 1, false);
                     sh.boolErr(5, 6, 0x07, true);
                 }},
                {"Empty", [](BiffBuilder&) {}}},
               [](BiffBuilder& g) { writeStyles(g); });
    TcxSpreadSheetBook book;
    const ImportResult r = importWorkbook(file(b.bytes(), "stock.xls"), book);
    EXPECT_EQ(r.sheets, 2);
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheet(0).name(), "Stock");
    EXPECT_EQ(book.sheet(1).name(), "Empty");
    EXPECT_EQ(book.sheet(1).cellCount(), 0u);
    EXPECT_FALSE(book.updating());
    // Modified, with nothing to undo (ImportLook.UndoRightAfterTheImportFindsNothingToUndo).
    EXPECT_TRUE(book.isModified());
    EXPECT_EQ(book.undoCount(), 0);

    // Unlike Cell (row, col), these entries and cellValue take the column first; "=1+1" and
    // "'quoted" must come back as the same text, not a formula or a stripped quote, and A1 and C7
    // lie outside the block and stay empty.
    struct Expect {
        int col, row;
        Value value;
    } cells[] = {
        {2, 2, Value{s("Item")}}, {3, 2, Value{}},
        {4, 2, Value{s("When")}}, {5, 2, Value{s("Code")}},
        {2, 3, Value{s("pear")}}, {3, 3, Value{2.5}},
        {4, 3, Value{36526.5}},   {5, 3, Value{s("00123")}},
        {2, 4, Value{s("=1+1")}}, {3, 4, Value{1e-7}},
        {4, 4, Value{36527.0}},   {5, 4, Value{s("'quoted")}},
        {5, 5, Value{true}},      {6, 5, Value{ErrorValue::Div0}},
        {0, 0, Value{}},          {2, 6, Value{}},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE("col " + std::to_string(c.col) + " row " + std::to_string(c.row));
        EXPECT_EQ(book.cellValue(0, c.col, c.row), c.value);
    }
    // Headings are bold, records are not.
    EXPECT_TRUE(book.sheet(0).cellStyle(2, 2).Font->Style & kFontBold);
    EXPECT_TRUE(book.sheet(0).cellStyle(5, 2).Font->Style & kFontBold);
    EXPECT_FALSE(book.sheet(0).cellStyle(2, 3).Font->Style & kFontBold);
    // Dates come in as dates, shown with the file's own date format.
    for (int row : {3, 4}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(book.numberFormats().code(book.sheet(0).cellStyle(4, row).Format), "yyyy-mm-dd");
    }
}

TEST_F(Import, HiddenSheetStaysHidden) {
    BiffBuilder b(5);
    // Names the sheet to mark hidden; the import must keep it as a sheet, with its value, but not
    // visible.
    b.hidden = {"Secret"};
    b.workbook({{"Open", [](BiffBuilder& sh) { sh.number(0, 0, 1); }},
                {"Secret", [](BiffBuilder& sh) { sh.number(0, 0, 2); }}});
    TcxSpreadSheetBook book;
    importWorkbook(file(b.bytes(), "hidden.xls"), book);
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_TRUE(book.sheet(0).visible());
    EXPECT_FALSE(book.sheet(1).visible());
    EXPECT_EQ(book.cellValue(1, 0, 0), Value{2.0});
}

TEST_F(Import, DateSystemOfTheFileIsKept) {
    // The extra callback writes the 1904 date flag ahead of the styles; the serial 35064 must
    // arrive unchanged, the book taking the file's date system instead of shifting the number.
    const Bytes bytes =
        sheetFile(4, {{0, 0, s("d")}, {1, 0, 35064.0, kDate}}, 0, 0, [](BiffBuilder& b) { b.dateMode1904(); });
    TcxSpreadSheetBook book;
    importWorkbook(file(bytes, "dates1904.xls"), book);
    EXPECT_TRUE(book.date1904());
    EXPECT_EQ(book.cellValue(0, 0, 1), Value{35064.0});
}

TEST_F(Import, LongFileNameBecomesAValidCaption) {
    TcxSpreadSheetBook book;
    importWorkbook(file(sheetFile(3, {{0, 0, 1.0}}), "a_very_long_file_name]for:a_sheet.xls"), book);
    // the name is made from the file's: "]" would stop the table query
    EXPECT_EQ(book.sheet(0).name(), "gridmont_tables_a_very_long_fil");
    EXPECT_EQ(book.cellValue(0, 0, 0), Value{1.0});
}

TEST_F(Import, BracketNameStopsTheImportKeepingEarlierSheets) {
    // The second sheet's "]" raises BracketName after "Good" is in; the book must leave its update
    // state and keep that first sheet.
    BiffBuilder b(8);
    b.workbook(
        {{"Good", [](BiffBuilder& sh) { sh.number(0, 0, 1); }}, {"Bad]", [](BiffBuilder& sh) { sh.number(0, 0, 2); }}});
    TcxSpreadSheetBook book;
    try {
        importWorkbook(file(b.bytes(), "bracket.xls"), book);
        FAIL() << "imported";
    } catch (const TableError& e) {
        EXPECT_EQ(e.code(), TableErrc::BracketName);
    }
    EXPECT_FALSE(book.updating());
    ASSERT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.sheet(0).name(), "Good");
    EXPECT_EQ(book.cellValue(0, 0, 0), Value{1.0});
}

TEST_F(Import, UnreadableFileLeavesTheBookAlone) {
    Bytes broken = sheetFile(5, {{0, 0, 1.0}});
    broken.resize(broken.size() - 10);  // into the NUMBER record
    // A file that fails to read must leave the new book as it was: its one default sheet, and not
    // modified.
    TcxSpreadSheetBook book;
    EXPECT_THROW(importWorkbook(file(broken, "broken.xls"), book), TableError);
    EXPECT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.sheet(0).name(), "Sheet1");
    EXPECT_FALSE(book.isModified());
}

}  // namespace
}  // namespace gridmont::tables::test
