// Cell storage through the reader's interface and the writer's walk.
#include "platform/book/Book.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gridmont {
namespace {

TEST(BookCells, RawValuesAreKeptExactly) {
    ScopedLocale pin({',', ';'});
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    const double third = 1.0 / 3.0;
    s.setCellNumber(0, 0, third);
    s.setCellText(1, 0, "0012");  // a text that looks like a number stays text
    s.setCellText(2, 0, "1,5");   // also with the locale's decimal separator
    s.setCellBoolean(3, 0, true);
    s.setCellError(4, 0, ErrorValue::Div0);
    s.setCellNumber(5, 0, std::numeric_limits<double>::denorm_min());

    EXPECT_EQ(s.cellValue(0, 0), Value{third});
    EXPECT_EQ(s.cellValue(1, 0), Value{std::string("0012")});
    EXPECT_EQ(s.cellValue(2, 0), Value{std::string("1,5")});
    EXPECT_EQ(s.cellValue(3, 0), Value{true});
    EXPECT_EQ(s.cellValue(4, 0), Value{ErrorValue::Div0});
    EXPECT_EQ(s.cellValue(5, 0).number(), std::numeric_limits<double>::denorm_min());
    EXPECT_TRUE(s.cellValue(9, 9).isEmpty());
    EXPECT_EQ(book.undoCount(), 0) << "reader writes are not undoable";
}

// Texts are overwritten and cleared in bulk, so the sheet's text store packs
// itself; a text copied from one cell of the sheet to another by its view
// arrives intact even when the overwrite is what triggers the packing.
TEST(BookCells, TextsSurviveBulkRewritesAndCopiesWithinTheSheet) {
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    auto textOf = [](int row) { return std::to_string(row) + std::string(2000, static_cast<char>('a' + row % 26)); };
    for (int row = 0; row < 100; ++row) s.setCellText(0, row, textOf(row));
    for (int row = 1; row <= 49; ++row) s.setCellText(0, row, "");
    const std::string first = textOf(0);
    for (int row = 50; row < 100; ++row) s.setCellText(0, row, s.cell(0, 0)->Text);
    for (int row = 0; row < 100; ++row) {
        if (row >= 1 && row <= 49) {
            EXPECT_FALSE(s.cell(0, row).has_value() && !s.cell(0, row)->Text.empty()) << row;
        } else {
            EXPECT_EQ(s.cellValue(0, row), Value{first}) << row;
        }
    }
}

// Short texts are kept inside the cell, longer ones in the sheet's pool;
// both must read back the same through every path, survive being set from
// their own view, moving with inserted rows, and being replaced by the other
// kind of text.
TEST(BookCells, ShortAndLongTextsReadBackAlike) {
    const std::string texts[] = {"a", "12345678", "123456789", "\u00E9t\u00E9 \u4E2D", std::string(300, 'z')};
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    for (int i = 0; i < 5; ++i) s.setCellText(0, i, texts[i]);
    for (int i = 0; i < 5; ++i) {
        s.setCellText(0, i, s.cell(0, i)->Text);  // itself, by its own view
        s.setCellText(1, i, s.cell(0, i)->Text);  // another cell, by view
        s.setCellText(2, i, texts[(i + 1) % 5]);  // then replaced by the other kind
        s.setCellText(2, i, texts[i]);
    }
    book.insertCells(0, {0, 0, 0, 1}, ShiftMode::Rows);  // two whole rows above
    for (int i = 0; i < 5; ++i)
        for (int col = 0; col < 3; ++col) {
            EXPECT_EQ(s.cell(col, i + 2)->Text, texts[i]) << col << "," << i;
            EXPECT_EQ(s.cellValue(col, i + 2), Value{texts[i]}) << col << "," << i;
        }
    s.setCellNumber(0, 2, 5);  // a number over an inline text leaves no text behind
    EXPECT_EQ(s.cellValue(0, 2), Value{5.0});
}

TEST(BookCells, WriterWalksColumnByColumnWithKinds) {
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    s.setCellNumber(1, 5, 2.5);
    s.setCellText(0, 3, "b");
    s.setCellText(0, 1, "a");
    s.setCellBoolean(1, 0, false);
    s.setCellError(2, 70000 % 65536, ErrorValue::NA);
    s.setCellStyle(3, 2, book.styles().intern(TcxSSCellStyleRec{}));  // styled blank

    struct Seen {
        int col, row;
        TcxSSCellKind kind;
        std::string text;
    };
    std::vector<Seen> seen;
    s.forEachCell([&](const TcxSSCellRec& c) {
        ASSERT_NE(c.Style, nullptr);
        seen.push_back({c.Col, c.Row, c.Kind, std::string(c.Text)});
    });
    ASSERT_EQ(seen.size(), 6u);
    const Seen expected[] = {{0, 1, TcxSSCellKind::Text, "a"},    {0, 3, TcxSSCellKind::Text, "b"},
                             {1, 0, TcxSSCellKind::Boolean, ""},  {1, 5, TcxSSCellKind::Number, ""},
                             {2, 4464, TcxSSCellKind::Error, ""}, {3, 2, TcxSSCellKind::Text, ""}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].col, expected[i].col) << i;
        EXPECT_EQ(seen[i].row, expected[i].row) << i;
        EXPECT_EQ(seen[i].kind, expected[i].kind) << i;
        EXPECT_EQ(seen[i].text, expected[i].text) << i;
    }
    EXPECT_EQ(s.cellCount(), 6u);
}

TEST(BookCells, OutOfRangePositionsThrow) {
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    EXPECT_THROW(s.setCellNumber(256, 0, 1), ESpreadSheetError);
    EXPECT_THROW(s.setCellNumber(0, 65536, 1), ESpreadSheetError);
    EXPECT_THROW(s.setCellNumber(-1, 0, 1), ESpreadSheetError);
    s.setCellNumber(255, 65535, 7);
    EXPECT_EQ(s.cellValue(255, 65535), Value{7.0});
    EXPECT_THROW(book.sheet(1), ESpreadSheetError);
    try {
        book.sheetByIndex(3);
        FAIL();
    } catch (const ESpreadSheetError& e) {
        EXPECT_STREQ(e.what(), "Invalid page number");
    }
}

TEST(BookCells, EqualStylesAreSharedByReference) {
    TcxSpreadSheetBook book;
    TcxSSCellStyleRec a;
    TcxSSFontRec bold;
    bold.Style = kFontBold;
    a.Font = &bold;  // a foreign font record: the cache takes its own copy
    const StyleId id1 = book.styles().intern(a);
    TcxSSFontRec bold2 = bold;
    a.Font = &bold2;
    const StyleId id2 = book.styles().intern(a);
    EXPECT_EQ(id1, id2);
    IcxBookSheet& s = book.sheet(0);
    for (int r = 0; r < 1000; ++r) s.setCellStyle(0, r, id1);
    EXPECT_EQ(&s.cellStyle(0, 0), &s.cellStyle(0, 999));
    EXPECT_EQ(s.cellStyle(0, 0).Font->Style, kFontBold);
    EXPECT_LE(book.styles().styleCount(), 2u);
}

}  // namespace
}  // namespace gridmont
