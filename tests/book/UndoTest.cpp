// Every shell operation is one undo step that puts the book back exactly, and
// redo brings the edit back; updates group steps; observers follow.
#include "BookSnapshot.h"

#include <gtest/gtest.h>

#include <functional>

namespace gridmont {
namespace {

using testing::sameSnapshot;
using testing::snapshot;

struct Operation {
    const char* name;
    std::function<void(TcxSpreadSheetBook&)> run;
};

void seed(TcxSpreadSheetBook& book) {
    IcxBookSheet& s = book.sheet(0);
    s.setCellText(0, 0, "name");
    s.setCellNumber(1, 0, 12.5);
    s.setCellNumber(1, 1, 3);
    s.setCellBoolean(2, 2, true);
    s.mergeRange({3, 3, 4, 4});
}

class EveryOperation : public ::testing::TestWithParam<Operation> {};

TEST_P(EveryOperation, UndoRestoresAndRedoRepeats) {
    ScopedLocale pin({'.', ','});
    TcxSpreadSheetBook book;
    seed(book);
    const std::string before = snapshot(book);
    GetParam().run(book);
    const std::string after = snapshot(book);
    ASSERT_NE(before, after) << "the operation changed nothing";
    ASSERT_EQ(book.undoCount(), 1);
    EXPECT_TRUE(book.isModified());
    book.undo();
    EXPECT_TRUE(sameSnapshot(before, snapshot(book)));
    EXPECT_FALSE(book.isModified());
    EXPECT_EQ(book.redoCount(), 1);
    book.redo();
    EXPECT_TRUE(sameSnapshot(after, snapshot(book)));
}

INSTANTIATE_TEST_SUITE_P(
    Shell, EveryOperation,
    ::testing::Values(Operation{"SetText", [](TcxSpreadSheetBook& b) { b.setCellText(0, 1, 0, "7"); }},
                      Operation{"SetTextNewCell", [](TcxSpreadSheetBook& b) { b.setCellText(0, 9, 9, "31/12/2007"); }},
                      Operation{"ClearText", [](TcxSpreadSheetBook& b) { b.setCellText(0, 0, 0, ""); }},
                      Operation{"Bold", [](TcxSpreadSheetBook& b) { b.setCellBold(0, 0, 0, true); }},
                      Operation{"Rename", [](TcxSpreadSheetBook& b) { b.renameSheet(0, "Data"); }},
                      Operation{"AddSheet", [](TcxSpreadSheetBook& b) { b.appendSheet("Second"); }},
                      Operation{"InsertRows",
                                [](TcxSpreadSheetBook& b) {
                                    b.insertCells(0, {0, 0, 0, 0}, ShiftMode::Rows);
                                }},
                      Operation{"DeleteColumns",
                                [](TcxSpreadSheetBook& b) {
                                    b.deleteCells(0, {0, 0, 1, 0}, ShiftMode::Columns);
                                }},
                      Operation{"DeleteShiftUp",
                                [](TcxSpreadSheetBook& b) {
                                    b.deleteCells(0, {1, 0, 1, 0}, ShiftMode::Vertical);
                                }},
                      Operation{"Split",
                                [](TcxSpreadSheetBook& b) {
                                    b.splitMergedCells(0, {4, 4, 9, 9});
                                }},
                      Operation{"Cut",
                                [](TcxSpreadSheetBook& b) {
                                    b.cut(0, {0, 0, 1, 1});
                                }},
                      Operation{"PasteText",
                                [](TcxSpreadSheetBook& b) {
                                    b.paste(0, 5, 5, {"1\tx\r\n2\t\r\n", ""});
                                }},
                      Operation{"PasteOwn",
                                [](TcxSpreadSheetBook& b) {
                                    b.paste(0, 5, 5, b.copy(0, {0, 0, 2, 2}));
                                }},
                      Operation{"Format",
                                [](TcxSpreadSheetBook& b) {
                                    TcxCellFormatChange f;
                                    f.format = 4;
                                    f.horzTextAlign = TcxHorzTextAlign::haRight;
                                    b.applyCellFormat(0, {0, 0, 2, 3}, f);
                                }}),
    [](const ::testing::TestParamInfo<Operation>& p) { return std::string(p.param.name); });

TEST(Undo, NothingToDoAddsNoStep) {
    TcxSpreadSheetBook book;
    seed(book);
    book.setCellText(0, 7, 7, "");                          // empty text into an empty cell
    book.splitMergedCells(0, {0, 0, 1, 1});                 // no merge there
    EXPECT_FALSE(book.paste(0, 0, 0, TcxClipboardData{}));  // nothing to paste
    book.renameSheet(0, "Sheet1");                          // same name
    EXPECT_EQ(book.undoCount(), 0);
}

TEST(Undo, UpdatesGroupStepsIntoOne) {
    TcxSpreadSheetBook book;
    int resets = 0, cells = 0;
    book.addObserver([&](const BookChange& c) {
        if (c.kind == BookChange::Kind::Reset) ++resets;
        if (c.kind == BookChange::Kind::Cells) ++cells;
    });
    book.beginUpdate();
    book.beginUpdate();
    book.setCellText(0, 0, 0, "a");
    book.endUpdate();
    book.setCellText(0, 1, 0, "b");
    book.insertCells(0, {0, 0, 0, 0}, ShiftMode::Rows);
    EXPECT_EQ(resets + cells, 0) << "observers wait for the end of the update";
    book.endUpdate();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(book.undoCount(), 1);
    EXPECT_EQ(book.sheet(0).cellValue(1, 1), Value{std::string("b")});
    book.undo();
    EXPECT_EQ(book.sheet(0).cellCount(), 0u);
    book.setCellText(0, 0, 0, "c");
    EXPECT_EQ(cells, 1);
    EXPECT_EQ(book.redoCount(), 0) << "a new edit drops what was undone";
}

TEST(Undo, SheetCaptionsAreChecked) {
    TcxSpreadSheetBook book;
    book.appendSheet("Data");
    for (const char* bad :
         {"", "data", "a:b", "a/b", "a\\b", "a?b", "a*b", "[a]", "abcdefghijabcdefghijabcdefghij12"}) {
        try {
            book.renameSheet(0, bad);
            ADD_FAILURE() << '"' << bad << "\" accepted";
        } catch (const ESpreadSheetError& e) {
            EXPECT_STREQ(e.what(), "Sheet caption invalid or already exist") << bad;
        }
    }
    EXPECT_THROW(book.appendSheet("DATA"), ESpreadSheetError);
    book.renameSheet(1, "data");  // its own name in another case is fine
    EXPECT_EQ(book.sheet(1).name(), "data");
    EXPECT_THROW(book.setActiveSheet(2), ESpreadSheetError);
    book.setActiveSheet(1);
    EXPECT_EQ(book.activeSheetIndex(), 1);
}

}  // namespace
}  // namespace gridmont

namespace gridmont {
namespace {

TEST(Undo, AGroupedCellEditedTwiceGetsItsFirstContentBack) {
    TcxSpreadSheetBook book;
    book.sheet(0).setCellText(1, 0, "kept");
    const std::string before = testing::snapshot(book);
    book.beginUpdate();
    book.setCellText(0, 0, 0, "1");
    book.setCellText(0, 1, 0, "x");
    book.setCellText(0, 0, 0, "2");
    book.setCellText(0, 1, 0, "y");
    book.setCellBold(0, 1, 0, true);  // another kind of edit in between
    book.setCellText(0, 1, 0, "z");
    book.endUpdate();
    const std::string after = testing::snapshot(book);
    ASSERT_EQ(book.undoCount(), 1);
    book.undo();
    EXPECT_TRUE(testing::sameSnapshot(before, testing::snapshot(book)));
    book.redo();
    EXPECT_TRUE(testing::sameSnapshot(after, testing::snapshot(book)));
}

}  // namespace
}  // namespace gridmont
