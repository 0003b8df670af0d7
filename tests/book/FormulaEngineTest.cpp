// The engine over time: what recalculates after a change, circles, long
// chains, and references adjusted for inserted and deleted cells.
#include <gtest/gtest.h>

#include <utility>

#include "FormulaTestBook.h"

namespace gridmont::test {
namespace {

class FormulaEngineTest : public ::testing::Test {
protected:
    ScopedLocale locale{{'.', ','}};
    FormulaTestBook book;
    FormulaEngine& engine = book.engine;
};

TEST_F(FormulaEngineTest, RecalculatesOnlyWhatDependsOnAChange) {
    book.set("A1", 1.0);
    book.formula("B1", "=A1*2");
    book.formula("C1", "=B1+1");
    book.formula("D1", "=5*2");
    book.formula("E1", "=SUM(A1:A10)");
    book.formula("F1", "=SUM(B1:C1)");  // depends on A1 through two formulas
    book.formula("G1", "='My Data'!A1");
    engine.recalculate();
    EXPECT_EQ(book.value("F1"), "5");

    const auto before = engine.evaluationCount();
    book.set("A1", 10.0);
    engine.recalculate();
    EXPECT_EQ(engine.evaluationCount() - before, 4u);  // B1, C1, E1, F1
    EXPECT_EQ(book.value("B1"), "20");
    EXPECT_EQ(book.value("C1"), "21");
    EXPECT_EQ(book.value("E1"), "10");
    EXPECT_EQ(book.value("F1"), "41");

    const auto quiet = engine.evaluationCount();
    book.set("A20", 1.0);      // nobody reads it
    book.set("A1", 100.0, 1);  // only G1 reads it, from another sheet
    engine.recalculate();
    EXPECT_EQ(engine.evaluationCount() - quiet, 1u);
    EXPECT_EQ(book.value("G1"), "100");
}

TEST_F(FormulaEngineTest, ReplacedAndRemovedFormulasUpdateTheirReaders) {
    const FormulaId b1 = book.formula("B1", "=1");
    book.formula("C1", "=B1*3");
    EXPECT_EQ(book.value("C1"), "3");
    EXPECT_EQ(book.formula("B1", "=2"), b1);  // same cell, same id
    EXPECT_EQ(book.value("C1"), "6");
    engine.removeFormula(b1);
    EXPECT_FALSE(engine.contains(b1));
    EXPECT_EQ(book.value("C1"), "0");
    book.formula("B2", "=7");
    book.formula("B3", "=8");
    book.formula("C2", "=SUM(B1:B3)");
    EXPECT_EQ(book.value("C2"), "15");
    engine.removeFormulas(0, {1, 1, 1, 1});
    EXPECT_EQ(book.value("C2"), "8");
    EXPECT_EQ(engine.formulaCount(), 3u);  // C1, B3, C2
}

TEST_F(FormulaEngineTest, CircularReferencesBecomeErrorsAndRecover) {
    book.formula("A1", "=B1+1");
    book.formula("B1", "=A1+1");
    book.formula("C1", "=C1*2");
    book.formula("D1", "=A1+100");  // reads a circle
    book.formula("E1", "=SUM(E2:E3)");
    book.formula("E3", "=E1");  // a circle through a range
    engine.recalculateAll();
    for (const char* cell : {"A1", "B1", "C1", "D1", "E1", "E3"}) EXPECT_EQ(book.value(cell), "#VALUE!") << cell;

    book.set("B1", 5.0);  // breaks the first circle
    engine.recalculate();
    EXPECT_EQ(book.value("A1"), "6");
    EXPECT_EQ(book.value("D1"), "106");
}

TEST_F(FormulaEngineTest, LongChainsInEitherDirection) {
    constexpr int n = 20000;
    book.set("A1", 1.0);
    auto cell = [](char col, int row) { return std::string(1, col).append(std::to_string(row)); };
    for (int r = 2; r <= n; ++r) book.formula(cell('A', r), std::string("=").append(cell('A', r - 1)).append("+1"));
    // B counts upward: B1 needs B2 needs B3 ... needs the constant at the end.
    book.set(cell('B', n), 1.0);
    for (int r = n - 1; r >= 1; --r) book.formula(cell('B', r), std::string("=").append(cell('B', r + 1)).append("+1"));
    book.formula("C1", std::string("=").append(cell('A', n)).append("+B1"));
    engine.recalculate();
    EXPECT_EQ(book.value("C1"), std::to_string(2 * n));
    // A change at the start of the chain runs through all of it.
    book.set("A1", 2.0);
    EXPECT_EQ(book.value("C1"), std::to_string(2 * n + 1));
}

// A chain of formulas that each read the one before through a range: a
// change at the start reaches the end, however the engine traces it (a
// chain this long is past the point where it recalculates everything).
TEST_F(FormulaEngineTest, ChangesReachFormulasThroughRanges) {
    constexpr int n = 6000;
    auto cell = [](char col, int row) { return std::string(1, col).append(std::to_string(row)); };
    book.set("A1", 1.0);
    book.formula("B1", "=A1");
    for (int r = 2; r <= n; ++r) {
        book.set(cell('A', r), 1.0);
        const std::string above = cell('B', r - 1);
        book.formula(cell('B', r),
                     std::string("=SUM(").append(above).append(":").append(above).append(")+").append(cell('A', r)));
    }
    EXPECT_EQ(book.value(cell('B', n)), std::to_string(n));
    book.set("A1", 2.0);
    EXPECT_EQ(book.value(cell('B', n)), std::to_string(n + 1));
    book.set(cell('A', n - 1), 5.0);
    EXPECT_EQ(book.value(cell('B', n)), std::to_string(n + 5));
}

// Recalculation runs in cell order, so a chain written from its far end
// (each formula placed before the one it reads, deeper than one evaluation
// may recurse) still costs one evaluation per formula.
TEST_F(FormulaEngineTest, ChainsCostOneEvaluationPerFormula) {
    constexpr int n = 1000;
    book.set("A1", 1.0);
    for (int r = n; r >= 2; --r) book.formula("A" + std::to_string(r), "=A" + std::to_string(r - 1) + "+1");
    const std::string last = "A" + std::to_string(n);
    auto evaluations = [&, before = engine.evaluationCount()]() mutable {
        const auto now = engine.evaluationCount();
        return now - std::exchange(before, now);
    };
    engine.recalculate();
    EXPECT_EQ(evaluations(), n - 1u);
    EXPECT_EQ(book.value(last), std::to_string(n));
    book.set("A1", 2.0);
    engine.recalculate();
    EXPECT_EQ(evaluations(), n - 1u);
    EXPECT_EQ(book.value(last), std::to_string(n + 1));
    engine.recalculateAll();
    EXPECT_EQ(evaluations(), n - 1u);
}

TEST_F(FormulaEngineTest, RangesVisitOnlyTheCellsThatHoldSomething) {
    book.set("A1", 1.0);
    book.set("A40000", 2.0);
    book.formula("B1", "=SUM(A1:A65536)+COUNT(A:A)+COUNTBLANK(A:A)");
    book.cellValueCalls = 0;
    book.visitedCells = 0;
    EXPECT_EQ(book.value("B1"), std::to_string(3 + 2 + 65534));
    EXPECT_EQ(book.cellValueCalls, 0);
    EXPECT_EQ(book.visitedCells, 6);
}

TEST_F(FormulaEngineTest, VolatileFunctionsFollowTheClock) {
    book.formula("A1", "=NOW()");
    book.formula("A2", "=1+1");
    EXPECT_EQ(book.value("A1"), "45366.5625");
    book.clock = {2024, 3, 16, 0, 0, 0};
    book.set("C9", 1.0);  // any change recalculates volatile formulas
    engine.recalculate();
    EXPECT_EQ(book.value("A1"), "45367");
}

TEST_F(FormulaEngineTest, NamesFollowTheirTargets) {
    book.names.push_back({"Rate", {0, {1, 0, 1, 0}}});
    book.set("B1", 0.5);
    book.formula("C1", "=Rate*10");
    EXPECT_EQ(book.value("C1"), "5");
    book.set("B1", 0.25);
    EXPECT_EQ(book.value("C1"), "2.5");
}

// One insert or delete and what it does to one formula.
struct AdjustCase {
    const char* name;
    int sheet;       // sheet of the formula
    const char* at;  // the formula's cell before
    const char* formula;
    StructureEdit edit;
    const char* after;  // its cell afterwards ("" when the formula is deleted)
    const char* text;   // its text afterwards
};

const AdjustCase kAdjustCases[] = {
    {"insert rows",
     0,
     "C5",
     "=A1+A2+A5+SUM(A1:A4)+$B$3",
     {0, {0, 1, 0, 2}, ShiftMode::Rows, true},
     "C7",
     "=A1+A4+A7+SUM(A1:A6)+$B$5"},
    {"delete rows",
     0,
     "C5",
     "=A1+A2+A5+SUM(A1:A4)+SUM(A2:A3)",
     {0, {3, 1, 3, 2}, ShiftMode::Rows, false},
     "C3",
     "=A1+#REF!+A3+SUM(A1:A2)+SUM(#REF!)"},
    {"insert columns",
     0,
     "D1",
     "=A1+B1+C1+SUM(A1:C1)",
     {0, {1, 0, 1, 0}, ShiftMode::Columns, true},
     "E1",
     "=A1+C1+D1+SUM(A1:D1)"},
    {"delete columns",
     0,
     "E1",
     "=A1+B1+D1+SUM(A1:D1)",
     {0, {1, 4, 2, 4}, ShiftMode::Columns, false},
     "C1",
     "=A1+#REF!+B1+SUM(A1:B1)"},
    {"insert cells shift down",
     0,
     "D1",
     "=B1+B2+C2+SUM(B1:B4)+SUM(A1:C4)",
     {0, {1, 1, 1, 2}, ShiftMode::Vertical, true},
     "D1",
     "=B1+B4+C2+SUM(B1:B6)+SUM(A1:C4)"},
    {"delete cells shift up",
     0,
     "B6",
     "=B1+B2+B5",
     {0, {1, 1, 1, 2}, ShiftMode::Vertical, false},
     "B4",
     "=B1+#REF!+B3"},
    {"insert cells shift right",
     0,
     "A5",
     "=B2+B3+D2",
     {0, {1, 1, 2, 1}, ShiftMode::Horizontal, true},
     "A5",
     "=D2+B3+F2"},
    {"delete cells shift left",
     0,
     "A5",
     "=B2+C2+C3",
     {0, {1, 1, 1, 1}, ShiftMode::Horizontal, false},
     "A5",
     "=#REF!+B2+C3"},
    {"other sheet's references",
     2,
     "A1",
     "='My Data'!A5+A5",
     {1, {0, 0, 0, 1}, ShiftMode::Rows, false},
     "A1",
     "='My Data'!A3+A5"},
    {"pushed off the sheet",
     0,
     "B1",
     "=A65536+A65535",
     {0, {0, 0, 0, 0}, ShiftMode::Rows, true},
     "B2",
     "=#REF!+A65536"},
    {"whole column stays whole",
     0,
     "B1",
     "=SUM(A1:A65536)",
     {0, {0, 4, 0, 5}, ShiftMode::Rows, true},
     "B1",
     "=SUM(A1:A65536)"},
    {"formula's own cell deleted", 0, "A2", "=1+1", {0, {0, 1, 0, 1}, ShiftMode::Rows, false}, "", ""},
};

TEST_F(FormulaEngineTest, AdjustsReferencesForInsertAndDeleteAndUndoes) {
    for (const AdjustCase& c : kAdjustCases) {
        SCOPED_TRACE(c.name);
        FormulaTestBook fresh;
        const FormulaId id = fresh.formula(c.at, c.formula, c.sheet);
        const FormulaAdjustment adj = fresh.engine.adjust(c.edit);
        if (*c.after) {
            const CellAt to = at(c.after);
            EXPECT_EQ(fresh.engine.formulaAt(c.sheet, to.col, to.row), id);
            EXPECT_EQ(fresh.engine.text(id), c.text);
        } else {
            EXPECT_FALSE(fresh.engine.contains(id));
        }
        if (std::string_view(c.at) != c.after) {
            const CellAt from = at(c.at);
            EXPECT_EQ(fresh.engine.formulaAt(c.sheet, from.col, from.row), kNoFormula);
        }
        fresh.engine.undoAdjust(adj);
        EXPECT_TRUE(fresh.engine.contains(id));
        EXPECT_EQ(fresh.engine.text(id), c.formula);
        EXPECT_EQ(fresh.text(c.at, c.sheet), c.formula);
    }
}

// After rows are inserted or deleted, a change reaches the formulas whose
// moved areas and cells now hold it, and no others.
TEST_F(FormulaEngineTest, ReadersFollowInsertedAndDeletedRows) {
    for (int r = 1; r <= 10; ++r) book.set("A" + std::to_string(r), 1.0);
    book.formula("C1", "=SUM(A2:A4)");
    book.formula("D1", "=A5*10");
    EXPECT_EQ(book.value("C1"), "3");
    auto changeAndCount = [&](const char* cell, double value) {
        engine.recalculate();
        const auto before = engine.evaluationCount();
        book.set(cell, value);
        engine.recalculate();
        return engine.evaluationCount() - before;
    };

    book.insertRows(0, 1, 2);  // two rows above row 2
    engine.adjust({0, {0, 1, 0, 2}, ShiftMode::Rows, true});
    book.syncFormulaCells();
    ASSERT_EQ(book.text("C1"), "=SUM(A4:A6)");
    ASSERT_EQ(book.text("D1"), "=A7*10");
    EXPECT_EQ(changeAndCount("A6", 5.0), 1u);  // was A4
    EXPECT_EQ(book.value("C1"), "7");
    EXPECT_EQ(changeAndCount("A2", 9.0), 0u);  // inserted: nobody reads it
    EXPECT_EQ(changeAndCount("A7", 2.0), 1u);  // was A5
    EXPECT_EQ(book.value("D1"), "20");

    book.deleteRows(0, 3, 4);  // rows 4 and 5: the area keeps one cell
    engine.adjust({0, {0, 3, 0, 4}, ShiftMode::Rows, false});
    book.syncFormulaCells();
    ASSERT_EQ(book.text("C1"), "=SUM(A4:A4)");
    ASSERT_EQ(book.text("D1"), "=A5*10");
    EXPECT_EQ(changeAndCount("A4", 4.0), 1u);
    EXPECT_EQ(book.value("C1"), "4");
    EXPECT_EQ(changeAndCount("A6", 4.0), 0u);  // was A8
    EXPECT_EQ(changeAndCount("A5", 3.0), 1u);
    EXPECT_EQ(book.value("D1"), "30");
}

TEST_F(FormulaEngineTest, ValuesFollowMovedCells) {
    book.set("A5", 5.0);
    book.set("A2", 2.0);
    book.formula("C1", "=A5*2");
    book.formula("C9", "=A2+1");
    EXPECT_EQ(book.value("C1"), "10");
    // The book deletes row 2, moving its cells, then has the engine follow.
    book.deleteRows(0, 1, 1);
    engine.adjust({0, {0, 1, 0, 1}, ShiftMode::Rows, false});
    book.syncFormulaCells();
    EXPECT_EQ(book.text("C1"), "=A4*2");
    EXPECT_EQ(book.value("C1"), "10");
    EXPECT_EQ(book.text("C8"), "=#REF!+1");
    EXPECT_EQ(book.value("C8"), "#REF!");
    // The moved formula is still a dependent of its new cell.
    book.set("A4", 7.0);
    EXPECT_EQ(book.value("C1"), "14");
}

}  // namespace
}  // namespace gridmont::test

namespace gridmont::test {
namespace {

// A book that asks the engine for a formula's value while the engine is
// reading one of its cells: the nested call must not disturb the running
// evaluation.
struct ReenteringBook : FormulaTestBook {
    FormulaId other = kNoFormula;
    mutable int reentries = 0;
    Value cellValue(int sheet, int col, int row) const override {
        if (col == 5 && other != kNoFormula) {
            ++reentries;
            const_cast<FormulaEngine&>(engine).value(other);
        }
        return FormulaTestBook::cellValue(sheet, col, row);
    }
};

TEST(FormulaEngineReentry, ContextCallingBackDuringEvaluation) {
    ScopedLocale locale({'.', ','});
    ReenteringBook book;
    book.formula("A1", "=F1+1");
    book.other = book.formula("B1", "=A1*2");
    EXPECT_EQ(book.value("A1"), "1");
    EXPECT_EQ(book.value("B1"), "2");
    EXPECT_GT(book.reentries, 0);
}

}  // namespace
}  // namespace gridmont::test
