// The .xlsx writer: what each kind of value becomes in the sheet part, the
// parts for sheets, styles, names and the 1904 date system, what it reports
// as left out, and that a failed write leaves the target alone.
#include "ZipEntries.h"

#include "common/AtomicSave.h"
#include "convert/ConvertErrors.h"
#include "convert/XlsxWriter.h"
#include "platform/book/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>

namespace gridmont::convert {
namespace {

namespace fs = std::filesystem;
using test::zipEntries;

// Each test gets a folder named after the process and the test, removed again in TearDown.
class XlsxWriter : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gridmont_xlsx_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes the book to out.xlsx, hands back the XlsxResult when asked, and returns every zip
    // entry's content keyed by its name.
    std::map<std::string, std::string> written(const TcxSpreadSheetBook& book, XlsxResult* result = nullptr) {
        const std::string path = (dir / "out.xlsx").string();
        const XlsxResult r = writeXlsx(book, path);
        if (result) *result = r;
        return zipEntries(path);
    }

    // The element of cell `ref`, with its style attribute left out.
    static std::string cellElement(const std::string& sheetXml, const std::string& ref) {
        // The closing quote in the search keeps "A1" from matching "A10" and the cells after it.
        const std::size_t at = sheetXml.find("<c r=\"" + ref + "\"");
        if (at == std::string::npos) return "(none)";
        const std::size_t open = sheetXml.find('>', at);
        // A self-closing element ends right after its '>'; otherwise it runs through "</c>", whose
        // four characters are included.
        const std::size_t end = sheetXml[open - 1] == '/' ? open + 1 : sheetXml.find("</c>", at) + 4;
        // With the s attribute removed, the expectations hold whatever style index a cell gets.
        return std::regex_replace(sheetXml.substr(at, end - at), std::regex(" s=\"[0-9]+\""), "");
    }

    fs::path dir;
};

TEST_F(XlsxWriter, EveryKindOfValueKeepsItsValue) {
    // The formulas below are typed with ';' between arguments and ',' as the decimal mark, and
    // expected back with ',' and '.'.
    ScopedLocale pin({',', ';'});  // the file's formulas do not follow the user's separators
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    // Used by the styled blank case, which must still give an element while an unstyled blank
    // gives none.
    const StyleId twoPlaces = book.styles().intern(TcxSSCellStyleRec{.Format = 2});
    // Each case puts its cell in A1 of its own row; the element is given for
    // row 1.
    struct Case {
        const char* name;
        // Called with the case's own row, counted from 0.
        std::function<void(int row)> put;
        std::string element;  // "(none)": no cell is written
    };
    // Numbers keep the digits that give them back; text is escaped for XML, and control characters
    // other than the line feed, non-characters and text shaped like such an escape become _xHHHH_
    // escapes; error and text results of formulas are typed str; a formula the book cannot read
    // stays as text.
    const std::vector<Case> cases = {
        {"17 digits", [&](int r) { s.setCellNumber(0, r, 0.1 + 0.2); }, "<c r=\"A1\"><v>0.30000000000000004</v></c>"},
        {"large", [&](int r) { s.setCellNumber(0, r, 1e300 / 3); }, "<c r=\"A1\"><v>3.3333333333333335e+299</v></c>"},
        {"16 digits", [&](int r) { s.setCellNumber(0, r, 5e-324); }, "<c r=\"A1\"><v>4.940656458412465E-324</v></c>"},
        {"integer", [&](int r) { s.setCellNumber(0, r, -42); }, "<c r=\"A1\"><v>-42</v></c>"},
        {"not finite", [&](int r) { s.setCellNumber(0, r, std::numeric_limits<double>::infinity()); },
         "<c r=\"A1\" t=\"e\"><v>#NUM!</v></c>"},
        {"text", [&](int r) { s.setCellText(0, r, "a,b \"c\" <&>"); },
         "<c r=\"A1\" t=\"inlineStr\"><is><t>a,b \"c\" &lt;&amp;&gt;</t></is></c>"},
        {"leading zeros", [&](int r) { s.setCellText(0, r, "00123"); },
         "<c r=\"A1\" t=\"inlineStr\"><is><t>00123</t></is></c>"},
        {"spaces", [&](int r) { s.setCellText(0, r, "  x "); },
         "<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  x </t></is></c>"},
        {"escape-like", [&](int r) { s.setCellText(0, r, "_x0041__xZZ"); },
         "<c r=\"A1\" t=\"inlineStr\"><is><t>_x005F_x0041__xZZ</t></is></c>"},
        {"controls",
         [&](int r) {
             // The literal is split after \x01 because "\x01c" would read the c as one more hex
             // digit.
             s.setCellText(0, r,
                           "a\rb\x01"
                           "c\nd");
         },
         "<c r=\"A1\" t=\"inlineStr\"><is><t>a_x000D_b_x0001_c\nd</t></is></c>"},
        {"non-characters", [&](int r) { s.setCellText(0, r, "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD"); },
         "<c r=\"A1\" t=\"inlineStr\"><is><t>_xFFFE__xFFFF_\xEF\xBF\xBD</t></is></c>"},
        {"boolean", [&](int r) { s.setCellBoolean(0, r, true); }, "<c r=\"A1\" t=\"b\"><v>1</v></c>"},
        {"#NAME?", [&](int r) { s.setCellError(0, r, ErrorValue::Name); }, "<c r=\"A1\" t=\"e\"><v>#NAME?</v></c>"},
        {"#N/A", [&](int r) { s.setCellError(0, r, ErrorValue::NA); }, "<c r=\"A1\" t=\"e\"><v>#N/A</v></c>"},
        {"#DIV/0!", [&](int r) { s.setCellError(0, r, ErrorValue::Div0); }, "<c r=\"A1\" t=\"e\"><v>#DIV/0!</v></c>"},
        {"text like an error", [&](int r) { s.setCellText(0, r, "#N/A"); },
         "<c r=\"A1\" t=\"inlineStr\"><is><t>#N/A</t></is></c>"},
        {"styled blank", [&](int r) { s.setCellStyle(0, r, twoPlaces); }, "<c r=\"A1\"/>"},
        {"unstyled blank", [&](int r) { s.setCellText(0, r, ""); }, "(none)"},
        {"formula", [&](int r) { s.setCellFormula(0, r, "=ROUND(2,5;0)*4"); },
         "<c r=\"A1\"><f>ROUND(2.5,0)*4</f><v>12</v></c>"},
        {"17-digit result", [&](int r) { s.setCellFormula(0, r, "=0,1+0,2"); },
         "<c r=\"A1\"><f>0.1+0.2</f><v>0.30000000000000004</v></c>"},
        {"error result", [&](int r) { s.setCellFormula(0, r, "=1/0"); },
         "<c r=\"A1\" t=\"str\"><f>1/0</f><v>#DIV/0!</v></c>"},
        {"error literals", [&](int r) { s.setCellFormula(0, r, "=IF(ISNA(#N/A);\"#NAME!\";#NAME?)"); },
         "<c r=\"A1\" t=\"str\"><f>IF(ISNA(#N/A),\"#NAME!\",#NAME?)</f><v>#NAME!</v></c>"},
        {"text result", [&](int r) { s.setCellFormula(0, r, "=\"a\"&\"b\""); },
         "<c r=\"A1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"},
        {"unread formula", [&](int r) { s.setCellFormula(0, r, "=SUM("); },
         "<c r=\"A1\" t=\"inlineStr\"><is><t>=SUM(</t></is></c>"},
    };
    // Case i writes to row i, so its cell is A(i+1) in the file.
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i].put(static_cast<int>(i));
    // Formula cells need results before writing, as the <v> of each formula case shows.
    book.recalculate();
    XlsxResult result;
    const auto parts = written(book, &result);
    const std::string& sheet = parts.at("xl/worksheets/sheet1.xml");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string ref = "A" + std::to_string(i + 1);
        std::string expected = cases[i].element;
        // at + 1 skips the opening quote and the 2 characters "A1" are replaced, so case 11
        // expects "A12"; "(none)" holds no "A1" and stays as it is.
        if (const auto at = expected.find("\"A1\""); at != std::string::npos) expected.replace(at + 1, 2, ref);
        EXPECT_EQ(cellElement(sheet, ref), expected) << cases[i].name;
    }
    // Of all the cases only these two are reported, each once, in this order.
    EXPECT_EQ(result.leftOut, (std::vector<std::string>{"a formula the book could not read (kept as text)",
                                                        "a number that is not finite (written as #NUM!)"}));
}

// Sheets, styles and layout: what workbook.xml, styles.xml and the sheet
// part say.
TEST_F(XlsxWriter, SheetsStylesAndLayout) {
    TcxSpreadSheetBook book;
    // Added after the default "Sheet1", so these are sheets 1 and 2.
    book.addSheet("Hidden one", false);
    book.setSheetVisible(1, false);
    book.addSheet("It's third", false);
    book.setDate1904(true);
    // CellRange is first column, first row, last column, last row, from 0: {1, 2, 3, 9} on sheet 2
    // is B3:D10, and the apostrophe in that sheet's name is doubled inside the quotes.
    book.defineName("Totals", 2, CellRange{1, 2, 3, 9});
    book.defineName("One", 0, CellRange{0, 0, 0, 0});

    IcxBookSheet& s = book.sheet(0);
    TcxSSCellStyleRec style;
    style.Font = book.styles().font(TcxSSFontRec{"Arial", 2, kFontBold | kFontItalic, 1, 12});  // palette 2: red
    style.Format = 10;  // 0.00%: .xlsx knows it by number
    style.HorzTextAlign = TcxHorzTextAlign::haCenter;
    style.VertTextAlign = TcxVertTextAlign::vaTop;
    style.WordBreak = true;
    style.Flags = 0;                                              // unlocked
    style.FillBackground = 5;                                     // solid yellow
    style.Borders[bsBottom] = {TcxSSEdgeLineStyle::lsDouble, 4};  // blue
    s.setCellNumber(1, 1, 0.25);
    s.setCellStyle(1, 1, book.styles().intern(style));
    TcxSSCellStyleRec date;
    date.Format = kFormatShortDate;  // dd/mm/yy: written with its code
    date.FillStyle = TcxSSFillStyle::fsGray25;
    date.FillForeground = 0;  // black dots
    date.FillBackground = 1;  // on white
    s.setCellNumber(2, 1, 40000);
    s.setCellStyle(2, 1, book.styles().intern(date));
    // A merged range keeps the values inside it.
    s.mergeRange(CellRange{0, 3, 2, 4});
    // The merge covers columns 0 to 2 and rows 3 to 4, A4:C5; this text is its top left cell and
    // the next one lies inside it.
    s.setCellText(0, 3, "top left");
    s.setCellText(1, 4, "under the merge");
    // Column D at 100 pixels; column E is hidden and written with width 0.
    s.setColumnSize(3, 100, true, true);
    s.setColumnSize(4, 64, true, false);  // hidden
    // Rows count from 0 here and from 1 in the file; each expected height is three quarters of the
    // pixel count: 40 gives ht 30 and 17 gives 12.75.
    s.setRowSize(5, 40, true, true);
    s.setRowSize(6, 17, true, false);  // hidden
    // Of these flags the test checks only that gridlines are turned off.
    s.setDisplayFlags(false, false, true);
    s.setProtected(true);

    const auto parts = written(book);
    const std::string& workbook = parts.at("xl/workbook.xml");
    EXPECT_NE(workbook.find("<workbookPr date1904=\"1\""), std::string::npos) << workbook;
    EXPECT_NE(workbook.find("<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"), std::string::npos) << workbook;
    // A hidden sheet gets a state attribute; the expected lines of the visible sheets have none.
    EXPECT_NE(workbook.find("<sheet name=\"Hidden one\" sheetId=\"2\" state=\"hidden\""), std::string::npos);
    EXPECT_NE(workbook.find("<sheet name=\"It's third\" sheetId=\"3\" r:id"), std::string::npos);
    EXPECT_NE(workbook.find("<definedName name=\"Totals\">'It''s third'!$B$3:$D$10</definedName>"), std::string::npos)
        << workbook;
    EXPECT_NE(workbook.find("<definedName name=\"One\">'Sheet1'!$A$1</definedName>"), std::string::npos);

    const std::string& styles = parts.at("xl/styles.xml");
    // The short date format gets the first custom id, 164, with its code, while 0.00% keeps its
    // own number 10.
    EXPECT_NE(styles.find("<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yy\"/>"), std::string::npos) << styles;
    EXPECT_NE(styles.find("numFmtId=\"10\""), std::string::npos);
    EXPECT_NE(styles.find("<font><b/><i/><sz val=\"12\"/><color rgb=\"FFFF0000\"/><name val=\"Arial\"/>"),
              std::string::npos)
        << styles;
    EXPECT_NE(styles.find("<patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/>"), std::string::npos);
    // fsGray25 is written as the lightGray pattern with its dot and background colours.
    EXPECT_NE(
        styles.find("<patternFill patternType=\"lightGray\"><fgColor rgb=\"FF000000\"/><bgColor rgb=\"FFFFFFFF\"/>"),
        std::string::npos)
        << styles;
    EXPECT_NE(styles.find("<bottom style=\"double\"><color rgb=\"FF0000FF\"/></bottom>"), std::string::npos);
    // Flags 0 shows as locked="0" right after the alignment.
    EXPECT_NE(
        styles.find("<alignment horizontal=\"center\" vertical=\"top\" wrapText=\"1\"/><protection locked=\"0\"/>"),
        std::string::npos)
        << styles;

    const std::string& sheet = parts.at("xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<mergeCell ref=\"A4:C5\"/>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<t>under the merge</t>"), std::string::npos);
    // 100 pixels: (100 - 5) / 7 characters of the default font and the cell padding.
    EXPECT_NE(sheet.find("<col min=\"4\" max=\"4\" width=\"14.28515625\" customWidth=\"1\"/>"), std::string::npos)
        << sheet;
    EXPECT_NE(sheet.find("<col min=\"5\" max=\"5\" width=\"0\" hidden=\"1\""), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<row r=\"6\" ht=\"30\" customHeight=\"1\""), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<row r=\"7\" ht=\"12.75\" hidden=\"1\" customHeight=\"1\""), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("showGridLines=\"0\""), std::string::npos);
    EXPECT_NE(sheet.find("<sheetProtection"), std::string::npos);
}

// Each setting below cannot be kept in the file; result.leftOut must list every one of them once,
// in exactly this order.
TEST_F(XlsxWriter, SaysWhatTheFileCannotTake) {
    TcxSpreadSheetBook book;
    book.setProtected(true);
    book.addSheet("a/b", false);     // a name another writer let through
    // Equal to the first sheet's name; with "a/b" it makes the two renamed sheets of the report.
    book.addSheet("Sheet1", false);  // equal to the first one
    book.setSheetVisible(0, false);
    book.setSheetVisible(1, false);
    // Every sheet is hidden, so the first one is written visible and its lost hidden state is
    // reported.
    book.setSheetVisible(2, false);
    book.sheet(1).setDisplayFlags(true, true, false);
    book.sheet(0).mergeRange(CellRange{0, 0, 1, 1});
    // B2:C3 shares B2 with A1:B2 and is the one dropped: the sheet part holds no B2:C3.
    book.sheet(0).mergeRange(CellRange{1, 1, 2, 2});
    book.defineName("A1", 0, CellRange{0, 0, 0, 0});  // a cell reference, not a name
    TcxSSCellStyleRec japanese;
    // A font with character set 128 gives the "fonts' character sets" entry.
    japanese.Font = book.styles().font(TcxSSFontRec{"MS PGothic", kColorWindowText, 0, 128, 11});  // Shift-JIS
    book.sheet(0).setCellText(0, 0, "\xE6\x97\xA5");
    book.sheet(0).setCellStyle(0, 0, book.styles().intern(japanese));
    XlsxResult result;
    const auto parts = written(book, &result);
    EXPECT_EQ(result.leftOut,
              (std::vector<std::string>{
                  "workbook protection", "a sheet's formula view", "a sheet's hidden row and column headings",
                  "2 sheet names .xlsx does not allow (renamed)",
                  "the hidden state of the first sheet (every sheet was hidden)", "a merged range overlapping another",
                  "fonts' character sets", "defined name A1"}));
    const std::string& workbook = parts.at("xl/workbook.xml");
    // Sheet1 is written with no state attribute, so it is the visible one.
    EXPECT_NE(workbook.find("<sheet name=\"Sheet1\" sheetId=\"1\" r:id"), std::string::npos) << workbook;
    EXPECT_NE(workbook.find("<sheet name=\"a_b\" sheetId=\"2\" state=\"hidden\""), std::string::npos) << workbook;
    // The duplicate name gets " (2)" after it.
    EXPECT_NE(workbook.find("<sheet name=\"Sheet1 (2)\" sheetId=\"3\" state=\"hidden\""), std::string::npos);
    EXPECT_EQ(parts.at("xl/worksheets/sheet1.xml").find("B2:C3"), std::string::npos);
}

// A write that fails leaves the file it would replace as it was, and no
// temporary file beside it.
TEST_F(XlsxWriter, AFailedWriteLeavesTheTargetAlone) {
    const fs::path target = dir / "kept.xlsx";
    std::ofstream(target) << "old";
    TcxSpreadSheetBook book;
    book.sheet(0).setCellText(0, 0, "fine");
    // One character over the 32,767 the message names; the cell at column 0, row 1 is Sheet1!A2.
    book.sheet(0).setCellText(0, 1, std::string(32768, 'x'));
    try {
        writeXlsx(book, target.string());
        // Reached only if writeXlsx returned instead of throwing.
        FAIL() << "a text of 32,768 characters was written";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.code(), ConvertErrorCode::TextTooLong);
        EXPECT_STREQ(e.what(), "A cell text of Sheet1!A2 holds more than the 32,767 characters of an .xlsx cell");
    }
    // The old content is still there and the folder holds only that file.
    EXPECT_EQ(test::readFileBytes(target.string()), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A folder that does not exist fails as SaveError, not as EConvertError.
    EXPECT_THROW(writeXlsx(TcxSpreadSheetBook(), (dir / "no/such/folder.xlsx").string()), SaveError);
    // A write that succeeds replaces the file and keeps its mode.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    book.sheet(0).setCellText(0, 1, "short");
    writeXlsx(book, target.string());
    EXPECT_NE(zipEntries(target.string()).at("xl/worksheets/sheet1.xml").find("short"), std::string::npos);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The successful replace leaves no temporary file either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace gridmont::convert
