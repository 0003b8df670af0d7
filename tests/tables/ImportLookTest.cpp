// The import of an older workbook keeps what its version stores of its
// look: number formats (a currency or date column stays one after Save, as
// Check reads it), fonts, alignment, column widths, row heights, hidden rows
// and columns, merged ranges. BIFF2 cells carry their own attributes; BIFF5
// cells name XF records.
#include "BiffBuilder.h"
#include "Fixtures.h"

#include "biff/writer/BookWriter.h"
#include "platform/book/Book.h"
#include "platform/tables/Import.h"
#include "platform/tables/Table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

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

}  // namespace
}  // namespace gridmont::tables::test
