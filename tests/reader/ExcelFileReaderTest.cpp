// Whole streams, built record by record, loaded into a real book through the
// reader: sheets, typed values, shared formulas, sizes, names and faults.
#include "biff/reader/ExcelFileReader.h"
#include "support/Records.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gridmont::biff {
namespace {

using test::Bytes;
using test::RecordList;
using test::WorkbookBuilder;

// Runs the reader over a bare stream (no container), at a chosen resolution.
class StreamFormat : public IcxBookFormat {
public:
    // The resolution is handed to each reader this format builds; SizesAtTwoResolutions shows 120
    // scaling pixel sizes by 120 / 96 = 1.25, so a default column width of 67 at 96 becomes 84.
    explicit StreamFormat(double ppi = 96) : ppi_(ppi) {}
    // The bytes are taken as a bare record stream, so nothing is unwrapped first;
    // WholeFileThroughTheContainer uses TcxExcelFileFormat for a whole file instead.
    BookLoadResult load(IcxSpreadSheetBook& book, std::span<const std::uint8_t> bytes,
                        const TcxProgressEvent& progress) override {
        // A new reader per call, so nothing read by one load carries into the next.
        TcxExcelFileReader reader(book, ppi_);
        reader.OnProgress = progress;
        // The stream is assigned before OpenStream, which then parses it while reporting through
        // OnProgress.
        reader.AssignStream(bytes);
        reader.OpenStream();
        // The reader's warnings become the load result; errors are not caught here and reach the
        // test as exceptions.
        return {reader.warnings()};
    }
    // Saving does nothing, since these tests only read.
    void save(const IcxSpreadSheetBook&, std::ostream&, const TcxProgressEvent&) override {}

private:
    double ppi_;
};

// Four fonts and sixteen XFs, as every Excel file starts; XF 16 (index 16)
// is a cell style with format 49.
void addStyles(RecordList& g) {
    // Four identical font records; StandardWidthAndDefaultStyle reads back the first one's name as
    // the default style's font.
    for (int i = 0; i < 4; ++i)
        g.add(0x0031,
              Bytes().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).shortString(u"Arial"));
    // XFs 0 to 16, where only XF 16 carries format 49; so a cell pointing at XF 16 reports format
    // 49, and a cell no record styles reports 0.
    for (int i = 0; i < 17; ++i)
        g.add(0x00E0, Bytes().u16(0).u16(i == 16 ? 49 : 0).u16(1).u16(0x20).u16(0).u16(0).u16(0).u32(0).u16(0));
}

class ReaderTest : public ::testing::Test {
protected:
    // Pins the decimal separator to '.' so display texts such as "1234.5" do not depend on the
    // machine.
    ScopedLocale pinned{Locale{'.', ','}};
    TcxSpreadSheetBook book;
    // Every percentage the book reports, in order; tests check that the last one is 100.
    std::vector<int> progress;

    // OnProgress is bound before each load, but progress is never cleared here, so a test that
    // loads more than once clears it itself, as the fault cases do.
    void load(const WorkbookBuilder& wb, double ppi = 96) {
        StreamFormat format(ppi);
        book.OnProgress = [this](const void*, std::uint8_t p) { progress.push_back(p); };
        book.loadFromBytes(wb.stream(), format);
    }
    // Turns a thrown Error into its message and a clean load into "no error", so a wrong outcome
    // fails an EXPECT_EQ instead of escaping as an exception.
    std::string loadError(const WorkbookBuilder& wb) {
        try {
            load(wb);
        } catch (const Error& e) {
            return e.what();
        }
        return "no error";
    }
    // Takes column before row, while the record helpers take row first: numberData(9, 0, 0, 3) is
    // read back as value(1, 0, 9).
    Value value(int sheet, int col, int row) { return book.sheet(sheet).cellValue(col, row); }
};

TEST_F(ReaderTest, SheetsChartsAndVisibility) {
    WorkbookBuilder wb;
    wb.addSheet(u"First").add(0x0203, test::numberData(0, 0, 0, 1));
    // The second argument sets the sheet's kind and state; this chart sheet and its number 99 must
    // not reach the book, so "Hidden" becomes sheet 1.
    wb.addSheet(u"Chart", 0x0200).add(0x0203, test::numberData(0, 0, 0, 99));
    // A chart embedded in the second worksheet: what follows it still belongs to the sheet.
    wb.addSheet(u"Hidden", 0x0001)
        .add(0x0203, test::numberData(0, 0, 0, 2))
        .add(0x0809, test::bofData(0x0020))
        .add(0x0203, test::numberData(5, 5, 0, 77))
        .add(0x000A, Bytes())
        .add(0x00E5, Bytes().u16(1).u16(1).u16(2).u16(0).u16(1))
        .add(0x0203, test::numberData(9, 0, 0, 3));
    // Options 0x0101 give a sheet that is both a macro sheet and hidden, as the checks at the end
    // show.
    wb.addSheet(u"Macro hidden", 0x0101);
    load(wb);
    ASSERT_EQ(book.sheetCount(), 3);  // the chart sheet is no book sheet
    EXPECT_EQ(book.sheet(0).name(), "First");
    EXPECT_EQ(book.sheet(1).name(), "Hidden");
    EXPECT_FALSE(book.sheet(1).visible());
    EXPECT_TRUE(book.sheet(2).macroSheet());
    EXPECT_FALSE(book.sheet(2).visible());
    EXPECT_EQ(value(0, 0, 0), Value(1.0));
    EXPECT_EQ(value(1, 0, 0), Value(2.0));
    EXPECT_TRUE(value(1, 5, 5).isEmpty());  // the embedded chart's record is not a cell
    EXPECT_EQ(value(1, 0, 9), Value(3.0));
    ASSERT_EQ(book.sheet(1).mergedRanges().size(), 1u);
    // The merge record lists rows 1 to 2 and columns 0 to 1, and CellRange takes column first, so
    // it reads {0, 1, 1, 2}.
    EXPECT_EQ(book.sheet(1).mergedRanges()[0], (CellRange{0, 1, 1, 2}));
    // The stream has no record choosing a sheet, and sheet 0 is active.
    EXPECT_EQ(book.activeSheetIndex(), 0);
    ASSERT_FALSE(progress.empty());
    // The load ends with its progress at 100.
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(ReaderTest, ValuesArriveTyped) {
    WorkbookBuilder wb;
    addStyles(wb.globals());
    // Three shared strings, where "00123" and "TRUE" must stay text and not turn into a number or
    // a boolean.
    wb.globals().add(0x00FC, test::sstData({u"00123", u"TRUE", u"\u00C5ngstr\u00F6m \u6F22\u5B57"}));
    wb.addSheet(u"S")
        .add(0x0204, test::labelData(0, 0, 0, u"00123"))
        .add(0x00FD, test::labelSstData(0, 1, 0, 1))
        .add(0x00FD, test::labelSstData(0, 2, 0, 2))
        .add(0x00D6, test::labelData(0, 3, 0, u"=1+1").u16(0))  // RSTRING with no runs
        .add(0x0203, test::numberData(1, 0, 0, 0.30000000000000004))
        .add(0x0203, test::numberData(1, 1, 0, 1234.5))
        .add(0x027E, test::rkData(2, 0, 0, 0x3FF00000))
        .add(0x027E, test::rkData(2, 1, 0, 0x000003E6))
        .add(0x027E, test::rkData(2, 2, 0, 0x000003E7))
        .add(0x027E, test::rkData(2, 3, 0, 0xFFFFFFFE))  // integer -1
        .add(0x027E, test::rkData(2, 4, 0, 0x405EDD01))  // 123.45 as a double, then / 100
        .add(0x00BD, Bytes().u16(3).u16(1).u16(0).u32(0x3FF00000).u16(0).u32(0x0000000B).u16(2))
        .add(0x0205, Bytes().u16(4).u16(0).u16(0).u8(1).u8(0))
        .add(0x0205, Bytes().u16(4).u16(1).u16(0).u8(0x1D).u8(1))
        .add(0x0205, Bytes().u16(4).u16(2).u16(0).u8(0x2A).u8(1))
        .add(0x0205, Bytes().u16(4).u16(3).u16(0).u8(0x99).u8(1))  // unknown code: style only
        .add(0x0204, test::labelData(5, 0, 16, u"42"));
    load(wb);
    EXPECT_EQ(value(0, 0, 0), Value(std::string("00123")));
    EXPECT_EQ(value(0, 1, 0), Value(std::string("TRUE")));
    EXPECT_EQ(value(0, 2, 0), Value(std::string("\u00C5ngstr\u00F6m \u6F22\u5B57")));
    EXPECT_EQ(value(0, 3, 0), Value(std::string("=1+1")));
    // Compared as an exact double, so the reader must keep every bit of the NUMBER.
    EXPECT_EQ(value(0, 0, 1).number(), 0.30000000000000004);
    EXPECT_EQ(value(0, 1, 1), Value(1234.5));
    // RK 0x3FF00000 without flag bits is the high word of the double 1.0.
    EXPECT_EQ(value(0, 0, 2), Value(1.0));
    // 0x3E6 has bit 1 set and bit 0 clear, so it is the integer 0x3E6 >> 2 = 249.
    EXPECT_EQ(value(0, 1, 2), Value(249.0));
    // 0x3E7 also has bit 0 set, so it is 249 / 100 = 2.49.
    EXPECT_EQ(value(0, 2, 2), Value(2.49));
    EXPECT_EQ(value(0, 3, 2), Value(-1.0));
    // Clearing the two flag bits leaves 0x405EDD00, the high word of 123.453125; bit 0 then
    // divides that by 100.
    EXPECT_EQ(value(0, 4, 2).number(), 123.453125 / 100);
    // The MULRK holds row 3, columns 1 to 2: RK 0x3FF00000 gives 1.0, and 0x0B (integer 2, divided
    // by 100) gives 0.02.
    EXPECT_EQ(value(0, 1, 3), Value(1.0));
    EXPECT_EQ(value(0, 2, 3), Value(0.02));
    // The BOOLERR bytes are a value and a flag: (1, 0) reads as TRUE, and with the flag set the
    // value is an error code.
    EXPECT_EQ(value(0, 0, 4), Value(true));
    EXPECT_EQ(value(0, 1, 4), Value(ErrorValue::Name));
    EXPECT_EQ(value(0, 2, 4), Value(ErrorValue::NA));
    // An error code the reader does not know leaves only the style, with no value.
    EXPECT_TRUE(value(0, 3, 4).isEmpty());
    // cellStyle also takes column first: (0, 5) is the label written at row 5 with XF 16, so it
    // shows format 49.
    EXPECT_EQ(book.sheet(0).cellStyle(0, 5).Format, 49);
    // A General number's text uses the pinned '.' separator.
    EXPECT_EQ(book.displayText(0, 1, 1), "1234.5");
}

TEST_F(ReaderTest, BlankAndMulBlankGiveStylesOnly) {
    WorkbookBuilder wb;
    addStyles(wb.globals());
    wb.addSheet(u"S")
        .add(0x0203, test::numberData(0, 0, 0, 5))
        .add(0x0201, Bytes().u16(0).u16(0).u16(16))  // BLANK clears the value
        .add(0x00BE, Bytes().u16(1).u16(0).u16(16).u16(16).u16(16).u16(16).u16(16).u16(4));
    load(wb);
    const auto& s = book.sheet(0);
    // A BLANK that follows a NUMBER in the same cell removes the number.
    EXPECT_TRUE(value(0, 0, 0).isEmpty());
    // The MULBLANK covers row 1 from column 0 to its last column 4, with XF 16 each, so all five
    // cells carry format 49 and no value.
    for (int c = 0; c < 5; ++c) {
        EXPECT_TRUE(value(0, c, 1).isEmpty());
        EXPECT_EQ(s.cellStyle(c, 1).Format, 49) << c;
    }
    // Column 5 lies past the MULBLANK, so it has no style of its own and reports format 0.
    EXPECT_EQ(s.cellStyle(5, 1).Format, 0);
}

// ptgRefN one row up, relative both ways (column offset 0).
Bytes cellAbove() { return Bytes().u8(0x2C).u16(0xFFFF).u16(0xC000); }
// A ptgExp token naming the anchor cell of the shared or array formula it belongs to.
Bytes expTo(unsigned row, unsigned col) { return Bytes().u8(0x01).u16(row).u16(col); }

TEST_F(ReaderTest, SharedFormulaOnlyForCellsPointingAtIt) {
    WorkbookBuilder wb;
    wb.addSheet(u"S")
        .add(0x0203, test::numberData(0, 1, 0, 1))
        .add(0x0006, test::formulaData(1, 1, 0, expTo(1, 1), 1))
        .add(0x04BC, Bytes().u16(1).u16(3).u8(1).u8(1).u16(0).u16(5).raw(cellAbove()))
        .add(0x0203, test::numberData(2, 1, 0, 42))  // a constant inside the rectangle
        .add(0x0006, test::formulaData(3, 1, 0, expTo(1, 1), 42));
    load(wb);
    const auto& s = book.sheet(0);
    ASSERT_TRUE(s.cell(1, 1));
    EXPECT_EQ(s.cell(1, 1)->Kind, TcxSSCellKind::Formula);
    // cellAbove taken from B2 itself gives B1.
    EXPECT_EQ(s.cell(1, 1)->Text, "=B1");
    EXPECT_EQ(value(0, 1, 2), Value(42.0));
    // The number at row 2 lies inside the shared rectangle but has no ptgExp, so it stays a plain
    // number.
    EXPECT_EQ(s.cell(1, 2)->Kind, TcxSSCellKind::Number);
    // Row 3 is B4, so one row up prints B3.
    EXPECT_EQ(s.cell(1, 3)->Text, "=B3");
}

// An array formula {=D1:E2} over A1:B2: each cell shows its own element;
// {=SUM(D1:E2)} over A3:B3 repeats its one value.
TEST_F(ReaderTest, ArrayFormulaCellsShowTheirElement) {
    WorkbookBuilder wb;
    auto& s = wb.addSheet(u"S");
    for (unsigned row = 0; row < 2; ++row)
        for (unsigned col = 0; col < 2; ++col) s.add(0x0006, test::formulaData(row, col, 0, expTo(0, 0)));
    // An array record over rows 0 to 1 and columns 0 to 1, holding a 9-byte ptgArea of rows 0 to 1
    // and columns 3 to 4 with no relative bits, printed $D$1:$E$2.
    s.add(0x0221, Bytes().u16(0).u16(1).u8(0).u8(1).u16(0).u32(0).u16(9).u8(0x25).u16(0).u16(1).u16(3).u16(4));
    for (unsigned col = 0; col < 2; ++col) s.add(0x0006, test::formulaData(2, col, 0, expTo(2, 0)));
    // The second array record covers row 2, columns 0 to 1; its 13 bytes are the same area
    // followed by an attribute sum token, so it reads as SUM over D1:E2.
    s.add(0x0221, Bytes()
                      .u16(2)
                      .u16(2)
                      .u8(0)
                      .u8(1)
                      .u16(0)
                      .u32(0)
                      .u16(13)
                      .u8(0x25)
                      .u16(0)
                      .u16(1)
                      .u16(3)
                      .u16(4)
                      .u8(0x19)
                      .u8(0x10)
                      .u16(0));
    // The source numbers come after the formulas in the stream; the expected 1 to 4, and 10 = 1 +
    // 2 + 3 + 4, can only come from these cells.
    s.add(0x0203, test::numberData(0, 3, 0, 1)).add(0x0203, test::numberData(0, 4, 0, 2));
    s.add(0x0203, test::numberData(1, 3, 0, 3)).add(0x0203, test::numberData(1, 4, 0, 4));
    load(wb);
    EXPECT_EQ(book.sheet(0).cell(1, 1)->Text, "=$D$1:$E$2");
    EXPECT_EQ(value(0, 0, 0), Value(1.0));
    EXPECT_EQ(value(0, 1, 0), Value(2.0));
    EXPECT_EQ(value(0, 0, 1), Value(3.0));
    EXPECT_EQ(value(0, 1, 1), Value(4.0));
    // Both cells of the one-row array show the single SUM result.
    EXPECT_EQ(value(0, 0, 2), Value(10.0));
    EXPECT_EQ(value(0, 1, 2), Value(10.0));
}

TEST_F(ReaderTest, FormulaOutcomes) {
    WorkbookBuilder wb;
    wb.addSheet(u"S")
        // #REF! inside: the cell holds the error.
        .add(0x0006, test::formulaData(0, 0, 0, Bytes().u8(0x2A).u16(0).u16(0).u8(0x1E).u16(1).u8(0x03)))
        // An array constant cannot be printed: the cached number stays.
        .add(0x0006, test::formulaData(0, 1, 0, Bytes().u8(0x60).zeros(7), 6.5))
        // The same with a text result, which the STRING record carries.
        .add(0x0006, test::formulaStringResultData(0, 2, 0, Bytes().u8(0x60).zeros(7)))
        .add(0x0207, Bytes().longString(u"cached"))
        // A ptgExp whose SHRFMLA never comes keeps its cached value.
        .add(0x0006, test::formulaData(0, 3, 0, expTo(7, 7), 8))
        // A string constant holding "Shared" is a formula like any other.
        .add(0x0006, test::formulaData(0, 4, 0, Bytes().u8(0x17).u8(6).u8(0).chars8("Shared")));
    load(wb);
    const auto& s = book.sheet(0);
    EXPECT_EQ(value(0, 0, 0), Value(ErrorValue::Ref));
    EXPECT_EQ(value(0, 1, 0), Value(6.5));
    EXPECT_EQ(value(0, 2, 0), Value(std::string("cached")));
    // Anchor (7, 7) never gets a SHRFMLA, so the cell keeps the 8 its FORMULA record cached.
    EXPECT_EQ(value(0, 3, 0), Value(8.0));
    ASSERT_TRUE(s.cell(4, 0));
    EXPECT_EQ(s.cell(4, 0)->Kind, TcxSSCellKind::Formula);
    // "Shared" inside a string token is only text, not a marker for a shared formula.
    EXPECT_EQ(s.cell(4, 0)->Text, "=\"Shared\"");
}

TEST_F(ReaderTest, DateModeAndNames) {
    WorkbookBuilder wb;
    // Value 1 here puts the book in the 1904 date system (date1904 is true below).
    wb.globals().add(0x0022, Bytes().u16(1));
    // EXTERNSHEET: reference 0 -> sheet 1 ("Two"), reference 1 -> sheet 0.
    wb.globalsAfterSheets().add(0x0017, Bytes().u16(2).u16(0).u16(1).u16(1).u16(0).u16(0).u16(0));
    // Builds a NAME body with an 8-bit name: options first, then the name's length and the
    // formula's length, then the text and the formula tokens.
    auto name8 = [](unsigned options, std::string_view text, const Bytes& formula) {
        return Bytes()
            .u16(options)
            .u8(0)
            .u8(static_cast<unsigned>(text.size()))
            .u16(static_cast<unsigned>(formula.size()))
            .u16(0)
            .u16(0)
            .u32(0)
            .u8(0)
            .chars8(text)
            .raw(formula);
    };
    const Bytes area3d = Bytes().u8(0x3B).u16(0).u16(1).u16(4).u16(2).u16(3);  // C2:D5 on reference 0
    wb.globalsAfterSheets().add(0x0018, name8(0, "Prices", area3d));
    // Option 0x0001 makes this name hidden; the book keeps only "Prices", so a reference to it
    // prints its formula instead.
    wb.globalsAfterSheets().add(0x0018, name8(0x0001, "HiddenName", area3d));
    wb.addSheet(u"One")
        .add(0x0006, test::formulaData(0, 0, 0, Bytes().u8(0x23).u16(2).u16(0)))
        .add(0x0006, test::formulaData(0, 1, 0, Bytes().u8(0x23).u16(1).u16(0)));
    wb.addSheet(u"Two");
    load(wb);
    EXPECT_TRUE(book.date1904());
    ASSERT_EQ(book.names().size(), 1u);
    EXPECT_EQ(book.names()[0].Name, "Prices");
    // Reference 0 maps to sheet 1 through EXTERNSHEET, so the name belongs to "Two".
    EXPECT_EQ(book.names()[0].Sheet, 1);
    EXPECT_EQ(book.names()[0].Area, (CellRange{2, 1, 3, 4}));
    // A name the book does not define stands for its own formula.
    EXPECT_EQ(book.sheet(0).cell(0, 0)->Text, "=(Two!$C$2:$D$5)");
    EXPECT_EQ(book.sheet(0).cell(1, 0)->Text, "=Prices");
}

TEST_F(ReaderTest, ProtectionAndReferenceIndexes) {
    WorkbookBuilder wb;
    wb.globals().add(0x0012, Bytes().u16(1));  // before any sheet: the workbook's
    // One EXTERNSHEET entry, to a deleted sheet (0xFFFF); index 1 lies beyond
    // the map and names sheet 1 itself.
    wb.globalsAfterSheets().add(0x0017, Bytes().u16(1).u16(0).u16(0xFFFF).u16(0xFFFF));
    wb.addSheet(u"A")
        .add(0x0006, test::formulaData(0, 0, 0, Bytes().u8(0x3A).u16(1).u16(0).u16(0xC000)))
        .add(0x0006, test::formulaData(0, 1, 0, Bytes().u8(0x3A).u16(0).u16(0).u16(0xC000)));
    wb.addSheet(u"B").add(0x0203, test::numberData(0, 0, 0, 5));
    load(wb);
    EXPECT_TRUE(book.isProtected());
    // Protection given before any sheet is the workbook's and does not protect sheet 0.
    EXPECT_FALSE(book.sheet(0).isProtected());
    EXPECT_EQ(book.sheet(0).cell(0, 0)->Text, "=B!A1");
    EXPECT_EQ(value(0, 0, 0), Value(5.0));
    EXPECT_EQ(value(0, 1, 0), Value(ErrorValue::Ref));
}

TEST_F(ReaderTest, SizesAtTwoResolutions) {
    // A fresh builder per call, because each load needs its own stream.
    auto build = [] {
        WorkbookBuilder wb;
        wb.addSheet(u"S")
            .add(0x0055, Bytes().u16(8))
            .add(0x0225, Bytes().u16(0).u16(255))
            .add(0x007D, Bytes().u16(1).u16(2).u16(2560).u16(0).u16(0))
            .add(0x007D, Bytes().u16(3).u16(3).u16(2560).u16(0).u16(1))     // hidden
            .add(0x007D, Bytes().u16(5).u16(3).u16(9999).u16(0).u16(0))     // last < first: nothing
            .add(0x007D, Bytes().u16(250).u16(256).u16(512).u16(0).u16(0))  // last column 256 ends at IV
            .add(0x0208, Bytes().u16(4).u16(0).u16(1).u16(255).u16(0).u16(0).u16(0).u16(0))
            .add(0x0208, Bytes().u16(5).u16(0).u16(1).u16(255).u16(0).u16(0).u16(0x20).u16(0))
            .add(0x0208, Bytes().u16(6).u16(0).u16(1).u16(400).u16(0).u16(0).u16(0x40).u16(0))  // set by hand
            .add(0x0200, Bytes().u32(0).u32(70000).u16(0).u16(300).u16(0))
            .add(0x0203, test::numberData(60000, 200, 0, 7))
            .add(0x023E, Bytes().u16(0x01).zeros(16))
            .add(0x0012, Bytes().u16(1));
        return wb;
    };
    load(build());
    const auto& s = book.sheet(0);
    // 8 characters * 8.38 = 67.04, so 67 pixels.
    EXPECT_EQ(s.defaultColumnWidth(), 67);
    EXPECT_EQ(s.defaultRowHeight(), 20);
    // 2560 / 36.6 = 69.9, so 70 pixels.
    EXPECT_EQ(s.columnWidth(1), 70);
    EXPECT_EQ(s.columnWidth(2), 70);
    EXPECT_TRUE(s.columnEntry(3).hidden());
    EXPECT_TRUE(s.columnEntry(4).defaultSize());
    EXPECT_TRUE(s.columnEntry(5).defaultSize());
    EXPECT_EQ(s.columnWidth(255), 14);
    EXPECT_EQ(s.rowHeight(4), 17);
    EXPECT_TRUE(s.rowEntry(5).hidden());
    // A row height set by hand stays; one the file did not mark so follows its cells.
    EXPECT_TRUE(s.rowEntry(4).fitsCells());
    EXPECT_FALSE(s.rowEntry(6).fitsCells());
    EXPECT_FALSE(s.rowEntry(6).defaultSize());
    EXPECT_EQ(s.extent(), std::make_pair(50, 50001));
    EXPECT_EQ(value(0, 200, 60000), Value(7.0));  // beyond the extent, still read
    EXPECT_TRUE(s.showFormulas());
    EXPECT_FALSE(s.showGridLines());
    EXPECT_TRUE(s.isProtected());

    // A separate book and format at 120 ppi, so the sizes above stay as they were.
    TcxSpreadSheetBook big;
    StreamFormat at120(120);
    big.loadFromBytes(build().stream(), at120);
    const auto& b = big.sheet(0);
    EXPECT_EQ(b.defaultColumnWidth(), 84);  // 8 * 8.38 * 1.25
    EXPECT_EQ(b.defaultRowHeight(), 20);    // not scaled
    EXPECT_EQ(b.columnWidth(1), 87);        // 2560 / 36.6 * 1.25
    EXPECT_EQ(b.rowHeight(4), 21);          // 255 / 20 * 1.325 * 1.25
}

TEST_F(ReaderTest, StandardWidthAndDefaultStyle) {
    WorkbookBuilder wb;
    addStyles(wb.globals());
    wb.addSheet(u"S").add(0x0099, Bytes().u16(2304));
    load(wb);
    // The standard width record sets the default column width to 73 pixels.
    EXPECT_EQ(book.sheet(0).defaultColumnWidth(), 73);
    // The default style's font comes from the first font record.
    EXPECT_NE(book.defaultStyle().Font, nullptr);
    EXPECT_EQ(book.defaultStyle().Font->Name, "Arial");
}

TEST_F(ReaderTest, FaultsEndTheLoadWithTheBooksMessage) {
    struct Case {
        const char* what;
        std::function<void(WorkbookBuilder&)> build;
        std::string message;
    };
    const Case cases[] = {
        {"encrypted",
         [](WorkbookBuilder& wb) {
             // This record in the globals marks the stream as encrypted, so the load stops with
             // the password message.
             wb.globals().add(0x002F, Bytes().u16(0).u16(0).u16(0));
             wb.addSheet(u"S");
         },
         "The workbook is password-protected"},
        {"SST index past the list",
         [](WorkbookBuilder& wb) {
             wb.globals().add(0x00FC, test::sstData({u"a"}));
             // SST index 1 is past a one-string list.
             wb.addSheet(u"S").add(0x00FD, test::labelSstData(0, 0, 0, 1));
         },
         "Invalid stream format"},
        {"NUMBER shorter than its fields",
         [](WorkbookBuilder& wb) { wb.addSheet(u"S").add(0x0203, Bytes().u16(0).u16(0).u16(0).u32(0)); },
         "Invalid stream format"},
        {"LABEL longer than its record",
         [](WorkbookBuilder& wb) {
             // The label claims 50 characters but holds 2.
             wb.addSheet(u"S").add(0x0204, Bytes().u16(0).u16(0).u16(0).u16(50).u8(0).chars8("ab"));
         },
         "Invalid stream format"},
        {"formula operator on an empty stack",
         [](WorkbookBuilder& wb) { wb.addSheet(u"S").add(0x0006, test::formulaData(0, 0, 0, Bytes().u8(0x05))); },
         "Invalid stream format"},
        {"formula length past the record",
         [](WorkbookBuilder& wb) {
             // Dropping the last byte leaves the formula's stated length past the end of the
             // record.
             Bytes f = test::formulaData(0, 0, 0, Bytes().u8(0x1E).u16(1));
             wb.addSheet(u"S").add(0x0006, Bytes().raw(std::vector<std::uint8_t>(f.vec().begin(), f.vec().end() - 1)));
         },
         "Invalid stream format"},
        {"BOUNDSHEET cut short",
         [](WorkbookBuilder& wb) { wb.globals().add(0x0085, Bytes().u32(0).u16(0).u8(20).u8(0).chars8("abc")); },
         "Invalid stream format"},
    };
    for (const auto& c : cases) {
        WorkbookBuilder wb;
        c.build(wb);
        // Cleared per case, so the check below sees only this load's progress.
        progress.clear();
        EXPECT_EQ(loadError(wb), c.message) << c.what;
        // A failed load leaves the book with one empty sheet, not with part of the stream.
        EXPECT_EQ(book.sheetCount(), 1) << c.what;
        EXPECT_EQ(book.sheet(0).cellCount(), 0u) << c.what;
        ASSERT_FALSE(progress.empty()) << c.what;
        // Progress reaches 100 even when the load fails.
        EXPECT_EQ(progress.back(), 100) << c.what;
    }
}

TEST_F(ReaderTest, CountsBoundedByTheRecord) {
    // MULRK, MULBLANK and MERGEDCELLS whose counts claim more than the record
    // holds: only what is there is read.
    WorkbookBuilder wb;
    addStyles(wb.globals());
    wb.addSheet(u"S")
        .add(0x00BD, Bytes().u16(0).u16(0).u16(0).u32(0x3FF00000).u16(200))
        .add(0x00BE, Bytes().u16(1).u16(0).u16(16).u16(250))
        .add(0x00E5, Bytes().u16(500).u16(0).u16(1).u16(0).u16(1));
    load(wb);
    EXPECT_EQ(value(0, 0, 0), Value(1.0));
    EXPECT_EQ(book.sheet(0).cellCount(), 2u);
    EXPECT_EQ(book.sheet(0).mergedRanges().size(), 1u);
}

TEST_F(ReaderTest, WholeFileThroughTheContainer) {
    WorkbookBuilder wb;
    wb.addSheet(u"S").add(0x0204, test::labelData(0, 0, 0, u"in a container"));
    TcxExcelFileFormat format;
    // workbookFile wraps the stream in a container, which TcxExcelFileFormat unwraps before
    // reading.
    book.loadFromBytes(test::workbookFile(wb.stream()), format);
    EXPECT_EQ(value(0, 0, 0), Value(std::string("in a container")));

    // 1024 bytes of 0x41 are no container, so the load throws ESpreadSheetError.
    std::vector<std::uint8_t> notAWorkbook(1024, 0x41);
    EXPECT_THROW(book.loadFromBytes(notAWorkbook, format), ESpreadSheetError);
}

}  // namespace
}  // namespace gridmont::biff
