// Formula cells held by the book through its engine: values follow edits,
// structure edits adjust references and undo puts them back, loads
// recalculate, and the writer gets tokens.
#include "BookSnapshot.h"

#include <gtest/gtest.h>

#include <ostream>

namespace gridmont {
namespace {

using testing::sameSnapshot;
using testing::snapshot;

class BookFormulas : public ::testing::Test {
protected:
    // The pin is declared before the book, so it is constructed first and destroyed last, and the
    // book never runs without the fixed separators.
    ScopedLocale pin{Locale{'.', ','}};
    TcxSpreadSheetBook book;
    // Both helpers read sheet 0 and take the column before the row, so at(1, 0) is B1.
    Value at(int col, int row) { return book.cellValue(0, col, row); }
    std::string text(int col, int row) { return book.editText(0, col, row); }
};

TEST_F(BookFormulas, TypedFormulasCalculateAndFollowEdits) {
    book.setCellText(0, 0, 0, "2");
    // With A1 = 2, B1 is 2*3 = 6 and C1 sums A1:B1 to 2+6 = 8.
    book.setCellText(0, 1, 0, "=A1*3");
    book.setCellText(0, 2, 0, "=SUM(A1:B1)");
    EXPECT_EQ(at(1, 0), Value{6.0});
    EXPECT_EQ(at(2, 0), Value{8.0});
    // C1 depends on A1 directly and also through B1, so both must update: B1 = 5*3 = 15 and C1 =
    // 5+15 = 20.
    book.setCellText(0, 0, 0, "5");
    EXPECT_EQ(at(1, 0), Value{15.0});
    EXPECT_EQ(at(2, 0), Value{20.0});
    book.undo();
    EXPECT_EQ(at(2, 0), Value{8.0}) << "undo recalculates too";
    // displayText gives the computed value, while editText gives back the formula as typed.
    EXPECT_EQ(book.displayText(0, 1, 0), "6");
    EXPECT_EQ(text(1, 0), "=A1*3");
}

TEST_F(BookFormulas, InsertAndDeleteAdjustReferencesAndUndoRestores) {
    book.setCellText(0, 0, 0, "10");
    book.setCellText(0, 0, 1, "20");
    // C1 = 10 + 20 = 30, which is the value every later step checks for.
    book.setCellText(0, 2, 0, "=A1+A2");
    // The snapshot records the whole book so that, after two undos, both cells and values can be
    // compared at once.
    const std::string before = snapshot(book);
    // Range {0, 1, 0, 1} is A2, so inserting there with Rows pushes the 20 down to A3 and the
    // formula must follow it to stay at 30.
    book.insertCells(0, {0, 1, 0, 1}, ShiftMode::Rows);  // a row between A1 and A2
    EXPECT_EQ(text(2, 0), "=A1+A3");
    EXPECT_EQ(at(2, 0), Value{30.0});
    book.deleteCells(0, {0, 0, 0, 0}, ShiftMode::Rows);  // row 1 with A1 and the formula
    // Deleting row 1 also removes the formula in C1, so only the 20 that had moved to row 3
    // remains as a cell.
    EXPECT_EQ(book.sheet(0).cellCount(), 1u);
    // Undo steps come off in reverse order: first the delete, then the insert.
    book.undo();
    book.undo();
    EXPECT_TRUE(sameSnapshot(before, snapshot(book)));
    EXPECT_EQ(at(2, 0), Value{30.0});
    // Unlike Rows, the Vertical shift moves only column A up, so C1 stays put but loses its A1
    // operand.
    book.deleteCells(0, {0, 0, 0, 0}, ShiftMode::Vertical);  // A1 goes: the reference is lost
    EXPECT_EQ(at(2, 0), Value{ErrorValue::Ref});
    book.undo();
    // Undo must bring back the formula text itself, not only the value 30.
    EXPECT_EQ(text(2, 0), "=A1+A2");
    EXPECT_EQ(at(2, 0), Value{30.0});
}

TEST_F(BookFormulas, UnparsableTextIsKeptAndCircularReferencesEnd) {
    IcxBookSheet& s = book.sheet(0);
    // The text is written through the sheet rather than the book, and the broken formula is kept
    // as typed.
    s.setCellFormula(0, 0, "=SUM(A2:");
    EXPECT_EQ(text(0, 0), "=SUM(A2:");
    EXPECT_EQ(at(0, 0), Value{ErrorValue::Name});
    // A formula that does not parse gets no tokens for the writer.
    EXPECT_TRUE(s.formulaTokens(s.cell(0, 0)->FormulaId).empty());
    // B1 and C1 refer to each other; the test demands only that both end as some error, not which
    // one.
    book.setCellText(0, 1, 0, "=C1+1");
    book.setCellText(0, 2, 0, "=B1+1");
    EXPECT_TRUE(at(1, 0).isError());
    EXPECT_TRUE(at(2, 0).isError());
}

TEST_F(BookFormulas, WriterGetsTokens) {
    book.setCellText(0, 0, 0, "=1+2");
    const auto c = book.sheet(0).cell(0, 0);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Kind, TcxSSCellKind::Formula);
    const std::vector<std::uint8_t> tokens = book.sheet(0).formulaTokens(c->FormulaId);
    // ptgInt 1, ptgInt 2, ptgAdd
    EXPECT_EQ(tokens, (std::vector<std::uint8_t>{0x1E, 1, 0, 0x1E, 2, 0, 0x03}));
}

// Test format whose load ignores the bytes and builds two sheets, a defined name and three
// formulas through the book interface, while save writes nothing.
class FormulaLoad : public IcxBookFormat {
public:
    BookLoadResult load(IcxSpreadSheetBook& book, std::span<const std::uint8_t>, const TcxProgressEvent&) override {
        // The test later reads Sums as sheet 1 and renames sheet 0, so after this load My Data is
        // sheet 0.
        const int a = book.addSheet("My Data", false);
        const int b = book.addSheet("Sums", false);
        book.sheet(a).setCellNumber(0, 0, 4);
        book.sheet(a).setCellNumber(0, 1, 6);
        // The sheet name is quoted because it has a space; A1:A2 on My Data gives 4 + 6 = 10.
        book.sheet(b).setCellFormula(0, 0, "=SUM('My Data'!A1:A2)");
        book.sheet(b).setCellTyped(1, 0, "=A1*2");  // an ARRAY formula cell
        // Total names Sums!A1, whose value is 10, so C1 below is 10 + 1 = 11.
        book.defineName("Total", b, {0, 0, 0, 0});
        book.sheet(b).setCellFormula(2, 0, "=Total+1");
        return {};
    }
    void save(const IcxSpreadSheetBook&, std::ostream&, const TcxProgressEvent&) override {}
};

TEST_F(BookFormulas, LoadRecalculatesEveryFormula) {
    FormulaLoad format;
    // The bytes are empty because FormulaLoad never reads them.
    book.loadFromBytes({}, format);
    EXPECT_EQ(book.cellValue(1, 0, 0), Value{10.0});
    EXPECT_EQ(book.cellValue(1, 1, 0), Value{20.0});
    EXPECT_EQ(book.cellValue(1, 2, 0), Value{11.0});
    // Renaming the sheet renames it in formula texts.
    book.renameSheet(0, "Input");
    // The quotes go because the new name has no space.
    EXPECT_EQ(book.editText(1, 0, 0), "=SUM(Input!A1:A2)");
}

}  // namespace
}  // namespace gridmont
