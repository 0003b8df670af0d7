// Copy, cut and paste: the tab-separated text other programs read, and our
// own form that keeps values, formulas and styles.
#include "BookSnapshot.h"

#include <gtest/gtest.h>

namespace gridmont {
namespace {

// Each row ends in CRLF, including the last one, and an empty cell leaves an empty field between
// tabs.
TEST(Clipboard, CopyGivesTabSeparatedRowsEndedByCrLf) {
    ScopedLocale pin({'.', ','});
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    s.setCellText(0, 0, "a");
    s.setCellNumber(1, 0, 1.5);
    s.setCellBoolean(1, 1, true);
    // {0, 0, 1, 1} is A1:B2, so A2 gives the empty field before TRUE.
    const TcxClipboardData d = book.copy(0, {0, 0, 1, 1});
    EXPECT_EQ(d.text, "a\t1.5\r\n\tTRUE\r\n");
    EXPECT_FALSE(d.cells.empty());
    EXPECT_EQ(book.undoCount(), 0) << "copy changes nothing";
}

TEST(Clipboard, TextRoundTripKeepsAwkwardTexts) {
    ScopedLocale pin({'.', ','});
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    const char* texts[] = {"plain", "tab\there", "two\r\nlines", "say \"hi\"", "\"", ""};
    // i % 3 picks the column and i / 3 the row, which fills a block of three by two.
    for (int i = 0; i < 6; ++i) s.setCellText(i % 3, i / 3, texts[i]);
    TcxClipboardData d = book.copy(0, {0, 0, 2, 1});
    // With no cells, paste has to parse the text, so tabs, line breaks and quotes must survive the
    // text form.
    d.cells.clear();  // as if it came from another program
    ASSERT_TRUE(book.paste(0, 4, 10, d));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(book.displayText(0, 4 + i % 3, 10 + i / 3), texts[i]) << i;
}

TEST(Clipboard, PastedTextIsTypedInputAndLinesMayEndInCrOrLf) {
    ScopedLocale pin({'.', ','});
    TcxSpreadSheetBook book;
    // Lines end in CR, LF or CRLF; the widest line has two fields, so three lines pasted at D5
    // cover {3, 4, 4, 6}, which is D5:E7.
    const auto area = book.paste(0, 3, 4, {"1\t2\r3\t15%\n\tx\r\n", ""});
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, (CellRange{3, 4, 4, 6}));
    IcxBookSheet& s = book.sheet(0);
    EXPECT_EQ(s.cellValue(3, 4), Value{1.0});
    EXPECT_EQ(s.cellValue(4, 4), Value{2.0});
    EXPECT_EQ(s.cellValue(3, 5), Value{3.0});
    // The pasted text is read as typed input, so 15% becomes 0.15.
    EXPECT_EQ(s.cellValue(4, 5), Value{0.15});
    EXPECT_TRUE(s.cellValue(3, 6).isEmpty());
    EXPECT_EQ(s.cellValue(4, 6), Value{std::string("x")});
    // The whole paste is a single undo step.
    EXPECT_EQ(book.undoCount(), 1);
}

TEST(Clipboard, OwnFormKeepsKindsStylesAndFormulas) {
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    // The text must stay text after pasting instead of turning into the number 12.
    s.setCellText(0, 0, "0012");  // text that looks like a number
    s.setCellNumber(1, 0, 1.0 / 3.0);
    s.setCellError(0, 1, ErrorValue::Ref);
    s.setCellFormula(1, 1, "=A1&\"x\"");
    book.setCellBold(0, 0, 0, true);
    const TcxClipboardData d = book.copy(0, {0, 0, 1, 1});
    book.paste(0, 5, 7, d);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r) {
            const auto from = s.cell(c, r), to = s.cell(5 + c, 7 + r);
            ASSERT_TRUE(from && to) << c << "," << r;
            EXPECT_EQ(from->Kind, to->Kind);
            // Formula texts are left out of the comparison because pasting moves their references.
            if (from->Kind != TcxSSCellKind::Formula) {
                EXPECT_EQ(from->Text, to->Text);
            }
            // Equal doubles show that the own form does not round-trip numbers through text.
            EXPECT_EQ(from->Number, to->Number) << "exact double";
            EXPECT_EQ(from->Error, to->Error);
            EXPECT_EQ(from->Style, to->Style) << "the same shared style";
        }
}

// Formulas pasted from our own form move their relative references by the
// distance between the copied and the pasted cell; absolute parts stay; a
// reference pushed off the sheet becomes #REF!. The paste selects what it
// pasted.
TEST(Clipboard, PastedFormulasMoveTheirRelativeReferences) {
    ScopedLocale pin({'.', ','});
    // Every case copies C5 (column 2, row 4) and pastes it elsewhere; the distance is added to the
    // relative parts only. Pasting at column 3 moves A to B, while pasting at column 1 pushes A
    // off the sheet.
    const struct {
        const char* formula;  // in C5
        int col, row;         // pasted there
        const char* expected;
    } cases[] = {
        {"=SUM(A1:A3)", 3, 4, "=SUM(B1:B3)"},
        {"=SUM(A1:A3)", 2, 4, "=SUM(A1:A3)"},
        {"=$A$1+A1", 3, 5, "=$A$1+B2"},
        {"=A$1+$A1*B2", 4, 6, "=C$1+$A3*D4"},
        {"=Other!B2", 3, 5, "=Other!C3"},
        {"=A1", 1, 4, "=#REF!"},
        {"=A1+1", 2, 3, "=#REF!+1"},
        {"=SUM(A1:B2)", 0, 4, "=SUM(#REF!)"},
        {"=A65536", 2, 5, "=#REF!"},
        {"=IV1", 3, 4, "=#REF!"},
        {"=$IV$65536", 200, 60000, "=$IV$65536"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        // A fresh book for each case adds Other, so =Other!B2 has a sheet to refer to.
        TcxSpreadSheetBook book;
        book.addSheet("Other", false);
        book.setCellText(0, 2, 4, c.formula);
        const TcxClipboardData d = book.copy(0, {2, 4, 2, 4});
        const auto area = book.paste(0, c.col, c.row, d);
        ASSERT_TRUE(area);
        EXPECT_EQ(book.editText(0, c.col, c.row), c.expected);
        EXPECT_EQ(book.selection(0), (CellRange{c.col, c.row, c.col, c.row}));
    }

    // Whole columns keep their extent; the value follows the moved reference.
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    for (int r = 0; r < 3; ++r) s.setCellNumber(1, r, r + 1);
    book.setCellText(0, 3, 5, "=SUM(A:A)*2");
    ASSERT_TRUE(book.paste(0, 4, 9, book.copy(0, {3, 5, 3, 5})));
    EXPECT_EQ(book.editText(0, 4, 9), "=SUM(B1:B65536)*2");
    EXPECT_EQ(book.cellValue(0, 4, 9), Value(12.0));

    // A block of cells moves as one, and the whole pasted block is selected.
    book.setCellText(0, 3, 0, "=B1*10");
    // D2 refers to D1, which is inside the copied block, and to B2, which is outside it.
    book.setCellText(0, 3, 1, "=D1+B2");
    // Pasting at E2 moves both cells by one column and one row, giving E2 = C2*10 and E3 = E2+C3;
    // C2 and C3 are empty, so both are 0.
    const auto area = book.paste(0, 4, 1, book.copy(0, {3, 0, 3, 1}));
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, (CellRange{4, 1, 4, 2}));
    EXPECT_EQ(book.selection(0), *area);
    EXPECT_EQ(book.editText(0, 4, 1), "=C2*10");
    EXPECT_EQ(book.editText(0, 4, 2), "=E2+C3");
    EXPECT_EQ(book.cellValue(0, 4, 2), Value(0.0));
}

// A cut returns the text, empties the value but leaves the bold style, and a single undo restores
// everything.
TEST(Clipboard, CutClearsValuesKeepsStylesAndUndoes) {
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    s.setCellText(0, 0, "a");
    book.setCellBold(0, 0, 0, true);
    const std::string before = testing::snapshot(book);
    const TcxClipboardData d = book.cut(0, {0, 0, 0, 0});
    EXPECT_EQ(d.text, "a\r\n");
    EXPECT_TRUE(s.cellValue(0, 0).isEmpty());
    EXPECT_TRUE(s.cellStyle(0, 0).Font->Style & kFontBold);
    book.undo();
    EXPECT_TRUE(testing::sameSnapshot(before, testing::snapshot(book)));
}

TEST(Clipboard, GarbageOwnFormFallsBackToText) {
    TcxSpreadSheetBook book;
    // The own form does not parse, so the paste falls back to the text and puts "t" in A1.
    EXPECT_TRUE(book.paste(0, 0, 0, {"t\r\n", "GRIDMONT-CELLS 1\tx\n0\t0\t9\n"}));
    EXPECT_EQ(book.sheet(0).cellValue(0, 0), Value{std::string("t")});
    // With empty text and an own form that is not ours, there is nothing to paste and the call
    // reports failure.
    EXPECT_FALSE(book.paste(0, 0, 0, {"", "not ours"}));
}

}  // namespace
}  // namespace gridmont

namespace gridmont {
namespace {

TEST(Clipboard, WholeColumnsStayCheap) {
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    s.setCellText(0, 0, "a");
    s.setCellText(1, 2, "b");
    s.setCellText(7, 0, "old");  // inside the target area, not in the copy: cleared
    // Columns A:B down to the last row form the copy.
    const CellRange columns{0, 0, 1, kSheetRows - 1};
    const TcxClipboardData d = book.copy(0, columns);
    // Rows past the last used one, row 3, add no text.
    EXPECT_EQ(d.text, "a\t\r\n\t\r\n\tb\r\n") << "the text stops at the used part";
    ASSERT_TRUE(book.paste(0, 6, 0, d));
    EXPECT_EQ(s.cellValue(6, 0), Value{std::string("a")});
    EXPECT_EQ(s.cellValue(7, 2), Value{std::string("b")});
    EXPECT_TRUE(s.cellValue(7, 0).isEmpty());
    // There are four cells: a and b at the source, plus a in G1 and b in H3; H1 is cleared and
    // empty rows create no cells.
    EXPECT_EQ(s.cellCount(), 4u);
}

}  // namespace
}  // namespace gridmont
