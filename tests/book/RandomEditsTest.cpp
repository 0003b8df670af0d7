// Long random sequences of shell edits: undoing them one by one passes back
// through every earlier state exactly, and redoing them passes forward again.
// This catches commands whose undo forgets part of what their redo changed
// (merges, header entries, formula references, styles).
#include "BookSnapshot.h"

#include <gtest/gtest.h>

#include <random>

namespace gridmont {
namespace {

using testing::sameSnapshot;
using testing::snapshot;

class RandomEdits : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomEdits, UndoAndRedoRetraceEveryState) {
    ScopedLocale pin({'.', ','});
    // Seeding with the test parameter makes each run repeat exactly, so a failing seed can be
    // replayed.
    std::mt19937 rng(GetParam());
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TcxSpreadSheetBook book;
    book.appendSheet("Other");
    // The merges and the header entry exist before clearUndo, so they belong to the starting state
    // and no undo can remove them.
    book.sheet(0).mergeRange({2, 2, 3, 3});
    book.sheet(0).mergeRange({5, 0, 5, 2});
    book.sheet(0).setRowSize(3, 25, false, true);
    book.clearUndo();

    std::vector<std::string> states{snapshot(book)};
    for (int step = 0; step < 120; ++step) {
        // The second sheet is picked one time in four, so formulas that refer to Other!A1 also
        // meet edits on that sheet.
        const int sheet = pick(0, 3) == 0 ? 1 : 0;
        const int c = pick(0, 7), r = pick(0, 7);
        // The rectangle is one to three cells on each side, clamped so that it never goes past
        // column or row 7.
        const CellRange rect{c, r, std::min(7, c + pick(0, 2)), std::min(7, r + pick(0, 2))};
        const int before = book.undoCount();
        try {
            switch (pick(0, 9)) {
            case 0:
            case 1: {
                // Cases 0 and 1 both type text, so typing is twice as likely as any other edit.
                static const char* texts[] = {"1", "2.5",    "x",           "TRUE",        "15%",
                                              "",  "=A1+B2", "=SUM(A1:C3)", "=Other!A1*2", "=IF(A2>1,A3,\"n\")"};
                book.setCellText(sheet, c, r, texts[pick(0, 9)]);
                break;
            }
            case 2: book.setCellBold(sheet, c, r, pick(0, 1) == 1); break;
            case 3: book.insertCells(sheet, rect, static_cast<ShiftMode>(pick(0, 3))); break;
            case 4: book.deleteCells(sheet, rect, static_cast<ShiftMode>(pick(0, 3))); break;
            case 5: book.splitMergedCells(sheet, rect); break;
            case 6: book.cut(sheet, rect); break;
            case 7: book.paste(sheet, pick(0, 7), pick(0, 7), book.copy(sheet, rect)); break;
            case 8: {
                TcxCellFormatChange f;
                f.format = static_cast<std::uint16_t>(pick(0, 4));
                book.applyCellFormat(sheet, rect, f);
                break;
            }
            case 9: book.paste(sheet, c, r, {"7\t=A1\r\nq\t\r\n", ""}); break;
            }
        } catch (const ESpreadSheetError&) {
            // Refused edits change nothing.
            ASSERT_EQ(book.undoCount(), before);
            ASSERT_TRUE(sameSnapshot(states.back(), snapshot(book))) << "step " << step;
            continue;
        }
        // An accepted edit that pushes no step must change nothing, or undo could never restore
        // the previous state.
        if (book.undoCount() == before) {
            ASSERT_TRUE(sameSnapshot(states.back(), snapshot(book))) << "step " << step << " changed without a step";
            continue;
        }
        ASSERT_EQ(book.undoCount(), before + 1);
        states.push_back(snapshot(book));
    }
    // Undoing from the last state back to the first must reproduce every stored snapshot in turn.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        book.undo();
        ASSERT_TRUE(sameSnapshot(states[i - 1], snapshot(book)))
            << "undo to state " << i - 1 << " (" << book.redoText() << ")";
    }
    EXPECT_EQ(book.undoCount(), 0);
    // Redoing all the steps must then pass forward through the same snapshots.
    for (std::size_t i = 1; i < states.size(); ++i) {
        book.redo();
        ASSERT_TRUE(sameSnapshot(states[i], snapshot(book))) << "redo to state " << i << " (" << book.undoText() << ")";
    }
}

// Range excludes its upper bound, so this runs seeds 1 to 20.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomEdits, ::testing::Range(1u, 21u));

}  // namespace
}  // namespace gridmont
