// Insert and delete over a rectangle in the four modes, with merged ranges,
// cells pushed off the sheet, header entries and undo.
#include "BookSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gridmont {
namespace {

using testing::sameSnapshot;
using testing::snapshot;

// A 5 x 5 block A1:E5 holding its own name ("A1", "B1", ...).
void fill(TcxSpreadSheetBook& book) {
    IcxBookSheet& s = book.sheet(0);
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r) s.setCellText(c, r, cellName(c, r));
}

std::string at(const TcxSpreadSheetBook& book, const char* ref) {
    // Only a one-letter column is read, so references in these tests stay within A to Z.
    const int col = ref[0] - 'A';
    const int row = std::atoi(ref + 1) - 1;
    const Value v = book.sheet(0).cellValue(col, row);
    // A cell that holds neither text nor nothing reads as "?", which never matches an expected
    // text.
    return v.isText() ? v.text() : v.isEmpty() ? "" : "?";
}

struct ShiftCase {
    const char* name;
    bool insert;
    ShiftMode mode;
    CellRange rect;
    // Expected texts after the edit: cell reference -> text ("" = empty).
    std::vector<std::pair<const char*, const char*>> expect;
};

class ShiftCases : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftCases, MovesCellsAndUndoes) {
    const ShiftCase& c = GetParam();
    TcxSpreadSheetBook book;
    fill(book);
    const std::string before = snapshot(book);
    // The 5 x 5 block holds each cell's own name, so an expected text such as "B2" at D2 says
    // where the cell came from.
    if (c.insert) book.insertCells(0, c.rect, c.mode);
    else book.deleteCells(0, c.rect, c.mode);
    for (const auto& [ref, text] : c.expect) EXPECT_EQ(at(book, ref), text) << c.name << " at " << ref;
    const std::string after = snapshot(book);
    // An insert or delete must be one undo step, whatever it moves.
    ASSERT_EQ(book.undoCount(), 1);
    book.undo();
    // Undo must restore the block exactly, and redo must then give back the state right after the
    // edit.
    EXPECT_TRUE(sameSnapshot(before, snapshot(book))) << c.name;
    book.redo();
    EXPECT_TRUE(sameSnapshot(after, snapshot(book))) << c.name;
}

// With B2:C3 selected, a shift to the right moves rows 2 and 3 from column B onward by two columns
// (B2 to D2, E3 to G3) and leaves other rows as they were; column and row modes move whole columns
// or rows.
INSTANTIATE_TEST_SUITE_P(
    Modes, ShiftCases,
    ::testing::Values(
        // B2:C3 selected.
        ShiftCase{"insert shift right",
                  true,
                  ShiftMode::Horizontal,
                  {1, 1, 2, 2},
                  {{"B2", ""}, {"C3", ""}, {"D2", "B2"}, {"G3", "E3"}, {"B1", "B1"}, {"B4", "B4"}}},
        ShiftCase{"insert shift down",
                  true,
                  ShiftMode::Vertical,
                  {1, 1, 2, 2},
                  {{"B2", ""}, {"C3", ""}, {"B4", "B2"}, {"C7", "C5"}, {"A2", "A2"}, {"D2", "D2"}}},
        ShiftCase{"insert columns",
                  true,
                  ShiftMode::Columns,
                  {1, 1, 2, 2},
                  {{"B1", ""}, {"C5", ""}, {"D1", "B1"}, {"G5", "E5"}, {"A1", "A1"}}},
        ShiftCase{"insert rows",
                  true,
                  ShiftMode::Rows,
                  {1, 1, 2, 2},
                  {{"A2", ""}, {"E3", ""}, {"A4", "A2"}, {"E7", "E5"}, {"E1", "E1"}}},
        ShiftCase{"delete shift left",
                  false,
                  ShiftMode::Horizontal,
                  {1, 1, 2, 2},
                  {{"B2", "D2"}, {"C3", "E3"}, {"D2", ""}, {"B1", "B1"}, {"B4", "B4"}}},
        ShiftCase{"delete shift up",
                  false,
                  ShiftMode::Vertical,
                  {1, 1, 2, 2},
                  {{"B2", "B4"}, {"C3", "C5"}, {"B4", ""}, {"A2", "A2"}, {"D3", "D3"}}},
        ShiftCase{"delete columns",
                  false,
                  ShiftMode::Columns,
                  {1, 1, 2, 2},
                  {{"B1", "D1"}, {"C5", "E5"}, {"D1", ""}, {"A3", "A3"}}},
        ShiftCase{"delete rows",
                  false,
                  ShiftMode::Rows,
                  {1, 1, 2, 2},
                  {{"A2", "A4"}, {"E3", "E5"}, {"A4", ""}, {"C1", "C1"}}}),
    [](const auto& testInfo) {
        // gtest accepts only letters, digits and underscores in a test name, so spaces in the case
        // name become underscores.
        std::string n = testInfo.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST(ShiftCells, MergedRangesCutByAShiftAreRefused) {
    struct Case {
        const char* name;
        bool insert;
        ShiftMode mode;
        CellRange rect;
    } cases[] = {
        // The merge B2:C2 is cut by a one-column band through B.
        {"insert down in B", true, ShiftMode::Vertical, {1, 0, 1, 0}},
        {"delete up in B", false, ShiftMode::Vertical, {1, 0, 1, 0}},
        // A shift right starting inside the merge.
        {"insert right at C2", true, ShiftMode::Horizontal, {2, 1, 2, 1}},
        {"delete left B2 only", false, ShiftMode::Horizontal, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        TcxSpreadSheetBook book;
        fill(book);
        // Every case cuts the merge B2:C2, which spans columns B and C in row 2.
        book.sheet(0).mergeRange({1, 1, 2, 1});
        const std::string before = snapshot(book);
        try {
            if (c.insert) book.insertCells(0, c.rect, c.mode);
            else book.deleteCells(0, c.rect, c.mode);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ESpreadSheetError& e) {
            // A refused shift reports this message and must leave the book and its undo list
            // unchanged.
            EXPECT_STREQ(e.what(), "Some modified cells are merged") << c.name;
        }
        EXPECT_TRUE(sameSnapshot(before, snapshot(book))) << c.name;
        EXPECT_EQ(book.undoCount(), 0) << c.name;
    }
}

TEST(ShiftCells, MergedRangesMoveGrowShrinkOrVanish) {
    struct Case {
        const char* name;
        bool insert;
        ShiftMode mode;
        CellRange rect;
        std::vector<CellRange> after;  // inclusive
    } cases[] = {
        {"whole merge moves down", true, ShiftMode::Vertical, {1, 0, 2, 0}, {{1, 2, 2, 2}}},
        {"deleted with its cells", false, ShiftMode::Vertical, {1, 1, 2, 1}, {}},
        {"rows inserted inside grow it", true, ShiftMode::Rows, {0, 1, 0, 1}, {{1, 2, 2, 2}}},
        {"columns inserted inside grow it", true, ShiftMode::Columns, {2, 0, 2, 0}, {{1, 1, 3, 1}}},
        {"deleting a column shrinks it to one cell: gone", false, ShiftMode::Columns, {2, 0, 2, 0}, {}},
        {"merge right of a shift-left band moves", false, ShiftMode::Horizontal, {0, 1, 0, 1}, {{0, 1, 1, 1}}},
        {"merge outside the band stays", true, ShiftMode::Vertical, {3, 0, 3, 0}, {{1, 1, 2, 1}}},
    };
    for (const Case& c : cases) {
        TcxSpreadSheetBook book;
        fill(book);
        book.sheet(0).mergeRange({1, 1, 2, 1});  // B2:C2
        // The case names describe the intent; the expected ranges after each edit are what the
        // test checks.
        if (c.insert) book.insertCells(0, c.rect, c.mode);
        else book.deleteCells(0, c.rect, c.mode);
        EXPECT_EQ(book.sheet(0).mergedRanges(), c.after) << c.name;
        // Whether the merge moved, grew, shrank or vanished, undo restores exactly the one merge
        // B2:C2.
        book.undo();
        ASSERT_EQ(book.sheet(0).mergedRanges().size(), 1u) << c.name;
        EXPECT_EQ(book.sheet(0).mergedRanges()[0], (CellRange{1, 1, 2, 1})) << c.name;
    }
}

TEST(ShiftCells, CellsAreNeverPushedOffTheSheet) {
    TcxSpreadSheetBook book;
    // Values sit at row index 65535 and column index 255, so any shift that would move either of
    // them further is refused.
    book.sheet(0).setCellNumber(3, 65535, 1);
    book.sheet(0).setCellNumber(255, 4, 2);
    const std::string before = snapshot(book);
    EXPECT_THROW(book.insertCells(0, {3, 10, 3, 10}, ShiftMode::Vertical), ESpreadSheetError);
    // Inserting whole rows above row 65535 would push it down, wherever the inserted rows are.
    EXPECT_THROW(book.insertCells(0, {0, 2, 0, 2}, ShiftMode::Rows), ESpreadSheetError);
    EXPECT_THROW(book.insertCells(0, {0, 4, 0, 4}, ShiftMode::Horizontal), ESpreadSheetError);
    EXPECT_THROW(book.insertCells(0, {7, 0, 7, 0}, ShiftMode::Columns), ESpreadSheetError);
    EXPECT_TRUE(sameSnapshot(before, snapshot(book)));
    // Elsewhere the shift goes ahead.
    book.insertCells(0, {4, 0, 4, 0}, ShiftMode::Vertical);
    EXPECT_EQ(book.undoCount(), 1);
}

TEST(ShiftCells, HeaderEntriesFollowWholeRowsAndColumns) {
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    s.setRowSize(2, 30, false, true);
    s.setColumnSize(1, 100, true, false);
    // Two whole rows are inserted at the top, so the 30-high entry of row index 2 moves to row
    // index 4, and row index 2 goes back to the default size.
    book.insertCells(0, {0, 0, 0, 1}, ShiftMode::Rows);
    EXPECT_EQ(s.rowHeight(4), 30);
    EXPECT_TRUE(s.rowEntry(2).defaultSize());
    // Deleting column A moves column B's entry, with its width of 100 and its hidden flag, to
    // column index 0.
    book.deleteCells(0, {0, 0, 0, 0}, ShiftMode::Columns);
    EXPECT_EQ(s.columnWidth(0), 100);
    EXPECT_TRUE(s.columnEntry(0).hidden());
    // Each undo reverses one edit, the column delete first, then the row insert.
    book.undo();
    book.undo();
    EXPECT_EQ(s.rowHeight(2), 30);
    EXPECT_EQ(s.columnWidth(1), 100);
}

}  // namespace
}  // namespace gridmont

namespace gridmont {
namespace {

// Defined names follow inserts and deletes as the references of formulas
// do; one whose cells are all deleted refers to nothing (#REF!). Undo puts
// each name back.
TEST(ShiftNames, DefinedNamesFollowTheEdit) {
    const CellRange b2b4{1, 1, 1, 3};  // B2:B4
    const struct {
        const char* what;
        bool insert;
        ShiftMode mode;
        CellRange rect;
        CellRange expected;  // kNoTarget: deleted
        double sum;          // =SUM(Total) afterwards (NaN: #REF!)
    } cases[] = {
        {"rows inserted above", true, ShiftMode::Rows, {0, 0, 0, 1}, {1, 3, 1, 5}, 6},
        {"a row inserted inside", true, ShiftMode::Rows, {0, 2, 0, 2}, {1, 1, 1, 4}, 6},
        {"a row inserted below", true, ShiftMode::Rows, {0, 4, 0, 4}, b2b4, 6},
        {"a row deleted inside", false, ShiftMode::Rows, {0, 2, 0, 2}, {1, 1, 1, 2}, 4},
        {"every row deleted", false, ShiftMode::Rows, {0, 0, 0, 4}, TcxSSNameDefinition::kNoTarget, NAN},
        {"a column inserted before", true, ShiftMode::Columns, {0, 0, 0, 0}, {2, 1, 2, 3}, 6},
        {"its column deleted", false, ShiftMode::Columns, {1, 0, 1, 0}, TcxSSNameDefinition::kNoTarget, NAN},
        {"cells shifted down in its column", true, ShiftMode::Vertical, {1, 0, 1, 0}, {1, 2, 1, 4}, 6},
        {"cells shifted down beside it", true, ShiftMode::Vertical, {3, 0, 3, 0}, b2b4, 6},
        {"cells deleted to its left", false, ShiftMode::Horizontal, {0, 1, 0, 3}, {0, 1, 0, 3}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TcxSpreadSheetBook book;
        IcxBookSheet& s = book.sheet(0);
        // B2:B4 holds 1, 2 and 3, so SUM(Total) is 6 before each edit; deleting row 3 leaves 1 + 3
        // = 4.
        for (int r = 1; r <= 3; ++r) s.setCellNumber(1, r, r);
        book.addSheet("Other", false);
        // Both names cover B2:B4, but only Total lies on sheet 0, where every edit is made.
        book.defineName("Total", 0, b2b4);
        book.defineName("Elsewhere", 1, b2b4);
        // The formula sits on the other sheet, so it is never moved by edits to sheet 0 and only
        // the name's area changes its result.
        book.setCellText(1, 5, 5, "=SUM(Total)");
        EXPECT_EQ(book.cellValue(1, 5, 5), Value(6.0));
        // A copy of the names from before the edit, for comparison after undo.
        const auto names = book.names();
        if (c.insert) book.insertCells(0, c.rect, c.mode);
        else book.deleteCells(0, c.rect, c.mode);
        ASSERT_EQ(book.names().size(), 2u);
        EXPECT_EQ(book.names()[0].Area, c.expected);
        // A NaN sum marks the cases where the name loses its target and the formula gives #REF!.
        EXPECT_EQ(book.names()[0].hasTarget(), !std::isnan(c.sum));
        EXPECT_EQ(book.names()[1].Area, b2b4) << "a name on another sheet stays";
        EXPECT_EQ(book.cellValue(1, 5, 5), std::isnan(c.sum) ? Value(ErrorValue::Ref) : Value(c.sum));
        book.undo();
        EXPECT_EQ(book.names(), names);
        EXPECT_EQ(book.cellValue(1, 5, 5), Value(6.0));
    }
}

}  // namespace
}  // namespace gridmont
