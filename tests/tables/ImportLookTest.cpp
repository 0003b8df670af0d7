// The import of an older workbook keeps what its version stores of its
// look: number formats (a currency or date column stays one after Save, as
// Check reads it), fonts, alignment, column widths, row heights, hidden rows
// and columns, merged ranges. BIFF2 cells carry their own attributes; BIFF5
// cells name XF records.
#include "BiffBuilder.h"
#include "Fixtures.h"

#include "biff/reader/ExcelFileReader.h"
#include "biff/writer/BookWriter.h"
#include "platform/book/Book.h"
#include "platform/tables/Import.h"
#include "platform/tables/Table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <tuple>

namespace gridmont::tables::test {
namespace {

const std::string kCurrencyCode = "\"$\"#,##0.00";

// A price list: headings, then a text, a currency and a date column. The
// price cells are right-aligned, the dates in bold Courier New 12 pt.
// Column B is 20 characters wide, row 5 is 30 pt high; in BIFF5 column D
// and row 6 are hidden and A8:B8 are merged.
Bytes priceList(int version) {
    BiffBuilder b(version);
    const auto cells = [version](BiffBuilder& s) {
        // Styles: BIFF2 cells carry FORMAT position, font and alignment in
        // their attributes; BIFF5 cells name XF 0 (General), 1 (currency,
        // right) and 2 (date, the fifth font).
        const std::uint16_t text = 0;
        const std::uint16_t price = version == 2 ? (1 | 3 << 8) : 1;
        const std::uint16_t day = version == 2 ? (2 | 1 << 6) : 2;
        s.columnWidth(1, 1, 20 * 256);
        s.row(4, 600);
        if (version >= 5) {
            s.columnWidth(3, 3, 10 * 256, true);
            s.row(5, 255, true);
        }
        s.label(0, 0, "Item", text);
        s.label(0, 1, "Price", text);
        s.label(0, 2, "Day", text);
        const char* items[] = {"pear", "fig", "plum", "kiwi", "lime"};
        for (std::uint16_t r = 1; r <= 5; ++r) {
            s.label(r, 0, items[r - 1], text);
            s.number(r, 1, 1234.5 * r, price);
            s.number(r, 2, 45321.0 + r, day);  // 2024-01-31 onwards
        }
        if (version >= 5) s.merge(7, 7, 0, 1);
    };
    if (version == 2) {
        b.worksheet([&](BiffBuilder& s) {
            s.font(200, false, "Arial");
            s.font(240, true, "Courier New");
            s.format(0, "General");
            s.format(0, kCurrencyCode);
            s.format(0, "dd/mm/yyyy");
            cells(s);
        });
    } else {
        b.workbook({{"Prices", cells}}, [](BiffBuilder& g) {
            for (int i = 0; i < 4; ++i) g.font(200, false, "Arial");
            g.font(240, true, "Courier New");
            g.format(164, kCurrencyCode);
            g.format(165, "dd/mm/yyyy");
            g.xf5(0, 0, 0);
            g.xf5(0, 164, 3);
            g.xf5(5, 165, 0);  // font index 5: the fifth FONT record
        });
    }
    return b.bytes();
}

class ImportLook : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { std::filesystem::remove(path_); }
    std::string path_;
};

TEST_P(ImportLook, FormatsFontsAndSizesSurviveTheImportAndSave) {
    const int version = GetParam();
    path_ = writeTemp(priceList(version), "look" + std::to_string(version) + ".xls");
    TcxSpreadSheetBook book;
    importWorkbook(path_, book);
    const IcxBookSheet& sheet = book.sheet(0);

    // Values and positions as the file has them; the file's format codes.
    EXPECT_EQ(book.cellValue(0, 1, 1), Value(1234.5));
    EXPECT_EQ(book.numberFormats().code(sheet.cellStyle(1, 1).Format), kCurrencyCode);
    EXPECT_EQ(book.displayText(0, 1, 1), "$1,234.50");
    EXPECT_EQ(book.displayText(0, 2, 1), "31/01/2024");
    EXPECT_EQ(sheet.cellStyle(1, 1).HorzTextAlign, TcxHorzTextAlign::haRight);
    // Fonts: the dates' own, the headings bold in theirs.
    const TcxSSFontRec* dayFont = sheet.cellStyle(2, 3).Font;
    ASSERT_NE(dayFont, nullptr);
    EXPECT_EQ(dayFont->Name, "Courier New");
    EXPECT_EQ(dayFont->Size, 12);
    EXPECT_TRUE(dayFont->Style & kFontBold);
    ASSERT_NE(sheet.cellStyle(1, 0).Font, nullptr);
    EXPECT_EQ(sheet.cellStyle(1, 0).Font->Name, "Arial");
    EXPECT_TRUE(sheet.cellStyle(1, 0).Font->Style & kFontBold);
    EXPECT_FALSE(sheet.cellStyle(0, 1).Font->Style & kFontBold);
    // Sizes: 20 characters = 5120/256 of a character at 36.6 per pixel;
    // 600 twips = 30 pt at 1.325 pixels per pt.
    EXPECT_EQ(sheet.columnWidth(1), 140);
    EXPECT_EQ(sheet.rowHeight(4), 40);
    if (version >= 5) {
        EXPECT_TRUE(sheet.columnEntry(3).hidden());
        EXPECT_TRUE(sheet.rowEntry(5).hidden());
        EXPECT_FALSE(sheet.rowEntry(4).hidden());
        EXPECT_EQ(book.mergedRangeAt(0, 1, 7), (CellRange{0, 7, 1, 7}));
    }

    // Saved as BIFF8 and read as Check reads it: the columns keep their type.
    std::ostringstream saved;
    biff::WriteBook(book, saved, {}, 96.0);
    const std::string bytes = saved.str();
    const Workbook wb =
        readWorkbook(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "saved.xls");
    ASSERT_EQ(wb.worksheets.size(), 1u);
    const Table table = makeTable(wb, wb.worksheets[0]);
    ASSERT_EQ(table.fields.size(), 3u);
    EXPECT_EQ(table.fields[0].type, FieldType::Text);
    EXPECT_EQ(table.fields[1].type, FieldType::Currency);
    EXPECT_EQ(table.fields[2].type, FieldType::DateTime);
}

INSTANTIATE_TEST_SUITE_P(Versions, ImportLook, ::testing::Values(2, 5),
                         [](const auto& p) { return "Biff" + std::to_string(p.param); });

// Alignment, fill and borders alike (the fonts live in each book's cache).
bool sameLook(const TcxSSCellStyleRec& a, const TcxSSCellStyleRec& b) {
    const auto look = [](const TcxSSCellStyleRec& s) {
        return std::tuple(s.HorzTextAlign, s.VertTextAlign, s.WordBreak, s.Rotation, s.FillStyle, s.FillForeground,
                          s.FillBackground);
    };
    if (look(a) != look(b)) return false;
    for (std::size_t i = 0; i < a.Borders.size(); ++i)
        if (a.Borders[i].Style != b.Borders[i].Style || a.Borders[i].Color != b.Borders[i].Color) return false;
    return true;
}

constexpr std::uint32_t kTeal = 0x00807F10;  // the file's own colour 10 (0x00BBGGRR)

// Styled blank cells, the file's colours, alignment and orientation. XF 1
// (BIFF2: the cell's own attributes) is framed in thin lines, filled (BIFF2:
// shaded) and centred; BIFF3 on wraps, BIFF4 on centres vertically and
// turns the text 90 degrees. A1:B3 hold headings and values, B2 (and in
// BIFF5 C2:D2, outside the used area) is a blank cell in XF 1, B3 a number
// in it. Font 0 (BIFF3 on) is drawn in colour 10, which PALETTE makes kTeal.
Bytes decorated(int version) {
    BiffBuilder b(version);
    const std::uint16_t framed = version == 2 ? (0x02 | 0x78 | 0x80) << 8 : 1;
    const auto cells = [version, framed](BiffBuilder& s) {
        s.label(0, 0, "Name");
        s.label(0, 1, "Value");
        s.label(1, 0, "a");
        s.blank(1, 1, framed);
        if (version >= 5) s.mulBlank(1, 2, {framed, framed});
        s.label(2, 0, "b");
        s.number(2, 1, 5, framed);
    };
    BiffBuilder::XfLook look;
    look.horizontal = 2;
    look.vertical = 1;
    look.orientation = 2;
    look.wrap = true;
    look.pattern = 1;
    look.patternColour = 10;
    look.border = 1;
    const auto styles = [look](BiffBuilder& g) {
        std::vector<std::uint32_t> colours(g.version() >= 5 ? 56 : 16, 0x00C0C0C0);
        colours[2] = kTeal;
        g.palette(colours);
        g.xfLook({});
        g.xfLook(look);
    };
    if (version == 2) {
        b.worksheet([&](BiffBuilder& s) {
            s.font(200, false, "Arial");
            cells(s);
        });
    } else if (version <= 4) {
        b.worksheet([&](BiffBuilder& s) {
            s.font34(200, 10, "Arial");
            styles(s);
            cells(s);
        });
    } else {
        b.workbook({{"Decorated", cells}}, [&](BiffBuilder& g) {
            for (int i = 0; i < 4; ++i) g.font(200, false, "Arial", 10);
            styles(g);
        });
    }
    return b.bytes();
}

class ImportDecorated : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { std::filesystem::remove(path_); }
    std::string path_;
};

TEST_P(ImportDecorated, BlankCellsColoursAndAlignmentAsTheFileHasThem) {
    const int version = GetParam();
    path_ = writeTemp(decorated(version), "decorated" + std::to_string(version) + ".xls");
    TcxSpreadSheetBook book;
    importWorkbook(path_, book);
    const IcxBookSheet& sheet = book.sheet(0);

    // The styled blanks: framed and filled, with no value; the used area
    // stays A1:B3.
    std::vector<std::pair<int, int>> blanks = {{1, 1}};
    if (version >= 5) blanks.insert(blanks.end(), {{2, 1}, {3, 1}});
    for (const auto& [col, row] : blanks) {
        SCOPED_TRACE(cellName(col, row));
        const TcxSSCellStyleRec& style = sheet.cellStyle(col, row);
        for (const auto& border : style.Borders) {
            EXPECT_EQ(border.Style, TcxSSEdgeLineStyle::lsThin);
            EXPECT_EQ(border.Color, version == 2 ? kColorWindowText : 0);  // automatic, or colour 8 (black)
        }
        if (version == 2) {
            EXPECT_EQ(style.FillStyle, TcxSSFillStyle::fsGray12);
            EXPECT_EQ(style.FillForeground, 0);  // black dots on white
            EXPECT_EQ(style.FillBackground, 1);
        } else {
            EXPECT_EQ(style.FillStyle, TcxSSFillStyle::fsSolid);
            EXPECT_EQ(style.FillBackground, 2);  // colour 10
        }
        EXPECT_TRUE(book.cellValue(0, col, row).isEmpty());
    }
    EXPECT_EQ(sheet.cellStyle(4, 1).FillStyle, sheet.cellStyle(0, 5).FillStyle);  // past the blanks: default
    const Workbook read = readWorkbook(path_);
    EXPECT_EQ(makeTable(read, read.worksheets[0]).fields.size(), 2u);

    // The number's alignment, as far as the version stores it.
    const TcxSSCellStyleRec& number = sheet.cellStyle(1, 2);
    EXPECT_EQ(book.cellValue(0, 1, 2), Value(5.0));
    EXPECT_EQ(number.HorzTextAlign, TcxHorzTextAlign::haCenter);
    EXPECT_EQ(number.WordBreak, version >= 3);
    EXPECT_EQ(number.VertTextAlign, version >= 4 ? TcxVertTextAlign::vaCenter : TcxVertTextAlign::vaBottom);
    EXPECT_EQ(number.Rotation, version >= 4 ? 90 : 0);

    // The file's colours (BIFF3 on): colour 10 is the book's entry 2; the
    // entries a BIFF3/BIFF4 palette does not reach keep theirs.
    if (version >= 3) {
        EXPECT_EQ(book.palette()[2], kTeal);
        EXPECT_EQ(book.palette()[20], version >= 5 ? 0x00C0C0C0u : defaultPalette()[20]);
        ASSERT_NE(sheet.cellStyle(0, 1).Font, nullptr);
        EXPECT_EQ(sheet.cellStyle(0, 1).Font->FontColor, 2);
    } else {
        EXPECT_EQ(book.palette(), defaultPalette());
    }

    // Saved as BIFF8, the blanks, colours and alignment stay.
    std::ostringstream saved;
    biff::WriteBook(book, saved, {}, 96.0);
    const std::string bytes = saved.str();
    TcxSpreadSheetBook reloaded;
    biff::TcxExcelFileFormat biff8;
    reloaded.loadFromBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), biff8);
    EXPECT_EQ(reloaded.palette(), book.palette());
    blanks.emplace_back(1, 2);
    for (const auto& [col, row] : blanks)
        EXPECT_TRUE(sameLook(reloaded.sheet(0).cellStyle(col, row), sheet.cellStyle(col, row)));
}

INSTANTIATE_TEST_SUITE_P(Versions, ImportDecorated, ::testing::Values(2, 3, 4, 5),
                         [](const auto& p) { return "Biff" + std::to_string(p.param); });

// The import is no step to undo: undoing its cell writes would leave its
// styles and sizes behind (a half-styled book). The book counts as modified
// all the same, and an edit after it undoes back to the imported book.
TEST(ImportUndo, UndoRightAfterTheImportFindsNothingToUndo) {
    const std::string path = writeTemp(decorated(5), "undo.xls");
    TcxSpreadSheetBook book;
    importWorkbook(path, book);
    std::filesystem::remove(path);
    EXPECT_TRUE(book.isModified());
    EXPECT_EQ(book.undoCount(), 0);
    book.undo();
    EXPECT_EQ(book.sheet(0).name(), "Decorated");
    EXPECT_EQ(book.cellValue(0, 1, 2), Value(5.0));
    EXPECT_EQ(book.sheet(0).cellStyle(1, 1).FillStyle, TcxSSFillStyle::fsSolid);

    book.setCellText(0, 1, 2, "6");
    ASSERT_EQ(book.undoCount(), 1);
    book.undo();
    EXPECT_EQ(book.cellValue(0, 1, 2), Value(5.0));
    EXPECT_EQ(book.sheet(0).cellStyle(1, 2).HorzTextAlign, TcxHorzTextAlign::haCenter);
    EXPECT_TRUE(book.isModified()) << "still not the file it came from";
    book.clearUndo();
    EXPECT_FALSE(book.isModified());
}

}  // namespace
}  // namespace gridmont::tables::test
