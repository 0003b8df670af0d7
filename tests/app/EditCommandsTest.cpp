// The editing commands on a book: which operation and mode each item runs,
// the delete questions, the clipboard (our format and plain text), split
// cells, the merged-range refusal, modified state, undo and redo.
#include "ScriptedDialogs.h"
#include "book/BookSnapshot.h"

#include "app/commands/CellClipboard.h"
#include "app/commands/EditCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace gridmont::app::test {
namespace {

using gridmont::testing::sameSnapshot;
using gridmont::testing::snapshot;

// "B3" -> column 1, row 2.
std::pair<int, int> ref(const char* r) { return {r[0] - 'A', std::atoi(r + 1) - 1}; }

CellRange area(const char* from, const char* to) {
    const auto [l, t] = ref(from);
    const auto [r, b] = ref(to);
    return {l, t, r, b};
}

class EditCommandsTest : public ::testing::Test {
protected:
    EditCommandsTest() { QGuiApplication::clipboard()->clear(); }

    // A 5 x 5 block A1:E5 holding its own names ("A1", "B1", ...).
    void fill() {
        for (int c = 0; c < 5; ++c)
            for (int r = 0; r < 5; ++r) book.sheet(0).setCellText(c, r, cellName(c, r));
    }
    std::string at(const char* r) const {
        const auto [col, row] = ref(r);
        return book.displayText(0, col, row);
    }
    void select(const char* from, const char* to) { book.setSelection(0, area(from, to)); }
    void run(EditCommand command) { runEditCommand(command, context); }

    TcxSpreadSheetBook book;
    ScriptedDialogs dialogs;
    SystemClipboard clipboard;
    EditContext context{book, dialogs, clipboard, nullptr, std::nullopt};
};

// Each insert and delete command on its selection: the cells that moved, the
// question asked first, modified afterwards, and one undo step that undo and
// redo swap exactly.
struct ShiftCase {
    const char* name;
    EditCommand command;
    const char* from;
    const char* to;
    const char* question;                                     // "" = none
    std::vector<std::pair<const char*, const char*>> expect;  // cell -> text after
};

class ShiftCommands : public EditCommandsTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(ShiftCommands, RunTheirModeAfterTheirQuestion) {
    const ShiftCase& c = GetParam();
    fill();
    select(c.from, c.to);
    if (*c.question) dialogs.answers = {Answer::Yes};
    const std::string before = snapshot(book);

    run(c.command);

    if (*c.question) {
        ASSERT_EQ(dialogs.messages.size(), 1);
        const ShownMessage& m = dialogs.messages.front();
        EXPECT_EQ(m.caption, QStringLiteral("Confirm operation"));
        EXPECT_EQ(m.text, QString::fromUtf8(c.question));
        EXPECT_EQ(m.icon, MessageIcon::None);
        EXPECT_EQ(m.buttons, MessageButtons::YesNo);
    } else {
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }
    for (const auto& [cell, text] : c.expect) EXPECT_EQ(at(cell), text) << c.name << " at " << cell;
    EXPECT_TRUE(book.isModified());
    ASSERT_EQ(book.undoCount(), 1);

    const std::string after = snapshot(book);
    book.undo();
    EXPECT_TRUE(sameSnapshot(before, snapshot(book)));
    EXPECT_FALSE(book.isModified());
    book.redo();
    EXPECT_TRUE(sameSnapshot(after, snapshot(book)));
}

INSTANTIATE_TEST_SUITE_P(
    Items, ShiftCommands,
    ::testing::Values(
        // B2:C3: two empty columns go in before column B.
        ShiftCase{"InsCol",
                  EditCommand::InsCol,
                  "B2",
                  "C3",
                  "",
                  {{"A2", "A2"}, {"B1", ""}, {"C5", ""}, {"D1", "B1"}, {"E3", "C3"}, {"F2", "D2"}}},
        // B2:C3: rows 2 and 3 go.
        ShiftCase{"DelRow",
                  EditCommand::DelRow,
                  "B2",
                  "C3",
                  "Delete selected rows?",
                  {{"A1", "A1"}, {"A2", "A4"}, {"E3", "E5"}, {"A4", ""}}},
        // One cell, shift down: only its own column moves.
        ShiftCase{"InsCellsSD",
                  EditCommand::InsCellsSD,
                  "B2",
                  "B2",
                  "",
                  {{"B1", "B1"}, {"B2", ""}, {"B3", "B2"}, {"B6", "B5"}, {"A2", "A2"}, {"C2", "C2"}, {"C3", "C3"}}},
        ShiftCase{"InsCellsSR",
                  EditCommand::InsCellsSR,
                  "B2",
                  "C2",
                  "",
                  {{"B2", ""}, {"C2", ""}, {"D2", "B2"}, {"G2", "E2"}, {"B3", "B3"}}},
        ShiftCase{"InsRow", EditCommand::InsRow, "C2", "C2", "", {{"A2", ""}, {"E2", ""}, {"A3", "A2"}, {"A1", "A1"}}},
        ShiftCase{"DelCellsSL",
                  EditCommand::DelCellsSL,
                  "B2",
                  "C3",
                  "Delete selected cells?",
                  {{"B2", "D2"}, {"C3", "E3"}, {"D2", ""}, {"B4", "B4"}}},
        ShiftCase{"DelCellsSU",
                  EditCommand::DelCellsSU,
                  "B2",
                  "C3",
                  "Delete selected cells?",
                  {{"B2", "B4"}, {"C3", "C5"}, {"B4", ""}, {"D2", "D2"}}},
        ShiftCase{"DelCol",
                  EditCommand::DelCol,
                  "B2",
                  "C3",
                  "Delete selected columns?",
                  {{"A1", "A1"}, {"B1", "D1"}, {"C5", "E5"}, {"D1", ""}}}),
    [](const auto& p) { return std::string(p.param.name); });

// No to any of the four delete questions leaves the sheet as it was and adds
// nothing to the undo history.
TEST_F(EditCommandsTest, NoToADeleteQuestionChangesNothing) {
    fill();
    select("B2", "C3");
    const std::string before = snapshot(book);
    for (EditCommand command :
         {EditCommand::DelCellsSL, EditCommand::DelCellsSU, EditCommand::DelRow, EditCommand::DelCol}) {
        dialogs.answers = {Answer::No};
        run(command);
        EXPECT_TRUE(sameSnapshot(before, snapshot(book))) << editCommandInfo(command).item;
        EXPECT_EQ(book.undoCount(), 0) << editCommandInfo(command).item;
    }
    EXPECT_EQ(dialogs.messages.size(), 4);
}

// Copy puts the cells on the system clipboard as text (tab between cells,
// CR LF after every row) and in our own format; it does not modify the book.
// Paste at D5 then fills D5:E6 with the same texts.
TEST_F(EditCommandsTest, CopyThenPasteAtTheSelectionTopLeft) {
    fill();
    select("A1", "B2");
    run(EditCommand::Copy);
    EXPECT_FALSE(book.isModified());

    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), QStringLiteral("A1\tB1\r\nA2\tB2\r\n"));
    EXPECT_TRUE(mime->hasFormat(QString::fromLatin1(kClipboardCellsMime.data())));

    select("D5", "F9");  // a larger selection: the paste starts at its top-left
    run(EditCommand::Paste);
    EXPECT_EQ(at("D5"), "A1");
    EXPECT_EQ(at("E5"), "B1");
    EXPECT_EQ(at("D6"), "A2");
    EXPECT_EQ(at("E6"), "B2");
    EXPECT_EQ(at("F5"), "");
    EXPECT_EQ(at("D7"), "");
    EXPECT_EQ(book.undoCount(), 1);
    book.undo();
    EXPECT_EQ(at("D5"), "D5");
    book.redo();
    EXPECT_EQ(at("D5"), "A1");
}

// Our format carries what the text cannot: formulas and styles.
TEST_F(EditCommandsTest, OurFormatKeepsFormulasAndStyles) {
    book.setCellText(0, 0, 0, "2");
    book.setCellText(0, 1, 0, "=A1*3");
    book.setCellBold(0, 1, 0, true);
    book.clearUndo();
    select("A1", "B1");
    run(EditCommand::Copy);
    select("A4", "A4");
    run(EditCommand::Paste);
    const auto pasted = book.sheet(0).cell(1, 3);
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(pasted->Kind, TcxSSCellKind::Formula);
    ASSERT_NE(book.sheet(0).cellStyle(1, 3).Font, nullptr);
    EXPECT_TRUE(book.sheet(0).cellStyle(1, 3).Font->Style & kFontBold);
    EXPECT_EQ(at("B4"), "6") << "the pasted formula is calculated";
}

// Text from another application (no format of ours) pastes as typed cells:
// tab to the next column, CR with or without LF to the next row.
TEST_F(EditCommandsTest, TextFromElsewherePastesAsCells) {
    QGuiApplication::clipboard()->setText(QStringLiteral("x\t12\r\ny\rz\t\u00e9t\u00e9\n"));
    select("C3", "C3");
    run(EditCommand::Paste);
    EXPECT_EQ(at("C3"), "x");
    EXPECT_EQ(book.cellValue(0, 3, 2).isNumber(), true);
    EXPECT_EQ(at("C4"), "y");
    EXPECT_EQ(at("C5"), "z");
    EXPECT_EQ(at("D5"), "\xc3\xa9t\xc3\xa9");
    EXPECT_TRUE(book.isModified());
}

// Nothing to paste changes nothing, without a message; a broken cell list of
// our format falls back to the text beside it; a block reaching past the last
// column is cut off at the sheet's edge.
TEST_F(EditCommandsTest, PasteIsQuietAboutWhatItCannotUse) {
    fill();
    const std::string before = snapshot(book);
    select("B2", "B2");
    run(EditCommand::Paste);  // empty clipboard
    QGuiApplication::clipboard()->setText(QString());
    run(EditCommand::Paste);  // empty text
    EXPECT_TRUE(sameSnapshot(before, snapshot(book)));
    EXPECT_EQ(book.undoCount(), 0);

    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kClipboardCellsMime.data()), QByteArray("\x01garbage", 8));
    mime->setText(QStringLiteral("q"));
    QGuiApplication::clipboard()->setMimeData(mime);
    run(EditCommand::Paste);
    EXPECT_EQ(at("B2"), "q");

    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\tc\r\n"));
    book.setSelection(0, {kSheetColumns - 1, 0, kSheetColumns - 1, 0});
    run(EditCommand::Paste);
    EXPECT_EQ(book.displayText(0, kSheetColumns - 1, 0), "a");
    EXPECT_EQ(book.undoCount(), 2);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Cut: the texts go to the clipboard, the cells lose their values but keep
// their styles; one undo step brings the values back.
TEST_F(EditCommandsTest, CutClearsValuesKeepsStylesAndUndoes) {
    fill();
    book.setCellBold(0, 0, 0, true);
    book.clearUndo();
    const std::string before = snapshot(book);
    select("A1", "B1");
    run(EditCommand::Cut);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A1\tB1\r\n"));
    EXPECT_EQ(at("A1"), "");
    EXPECT_EQ(at("B1"), "");
    EXPECT_EQ(at("C1"), "C1");
    EXPECT_TRUE(book.sheet(0).cellStyle(0, 0).Font->Style & kFontBold);
    ASSERT_EQ(book.undoCount(), 1);
    book.undo();
    EXPECT_TRUE(sameSnapshot(before, snapshot(book)));
    book.redo();
    EXPECT_EQ(at("A1"), "");

    select("D7", "D7");
    run(EditCommand::Paste);
    EXPECT_EQ(at("D7"), "A1");
    EXPECT_EQ(at("E7"), "B1");
}

// Split cells un-merges every merged range that touches the selection, also
// one that only partly overlaps it, and leaves the others.
TEST_F(EditCommandsTest, SplitCellsUnmergesOverlappingRanges) {
    IcxBookSheet& s = book.sheet(0);
    s.mergeRange(area("A1", "B2"));
    s.mergeRange(area("D4", "F6"));
    select("E5", "G8");
    const std::string before = snapshot(book);
    run(EditCommand::SplitCells);
    ASSERT_EQ(s.mergedRanges().size(), 1u);
    EXPECT_EQ(book.mergedRangeAt(0, 0, 0), area("A1", "B2"));
    EXPECT_EQ(book.mergedRangeAt(0, 3, 3), area("D4", "D4"));
    EXPECT_TRUE(book.isModified());
    book.undo();
    EXPECT_TRUE(sameSnapshot(before, snapshot(book)));
    book.redo();
    EXPECT_EQ(s.mergedRanges().size(), 1u);

    // Nothing merged under the selection: nothing changes, nothing to undo.
    book.clearUndo();
    select("H1", "J3");
    run(EditCommand::SplitCells);
    EXPECT_EQ(book.undoCount(), 0);
}

// A shift that would cut through a merged range is refused with the book's
// message, which the caller reports; the sheet stays unchanged.
TEST_F(EditCommandsTest, ShiftThroughAMergedRangeIsRefused) {
    fill();
    book.sheet(0).mergeRange(area("B2", "C3"));
    const std::string before = snapshot(book);
    for (EditCommand command :
         {EditCommand::InsCellsSR, EditCommand::InsCellsSD, EditCommand::DelCellsSL, EditCommand::DelCellsSU}) {
        select("B3", "B3");
        if (*editCommandInfo(command).question) dialogs.answers = {Answer::Yes};
        try {
            run(command);
            ADD_FAILURE() << editCommandInfo(command).item << " went through";
        } catch (const ESpreadSheetError& e) {
            EXPECT_STREQ(e.what(), "Some modified cells are merged");
        }
        EXPECT_TRUE(sameSnapshot(before, snapshot(book))) << editCommandInfo(command).item;
        EXPECT_EQ(book.undoCount(), 0);
    }
}

// The table behind the items: every command once, in the order of the enum,
// and the three questions on the deletes only.
TEST(EditCommandTable, NamesEveryItemOnce) {
    QStringList items;
    int index = 0;
    for (const EditCommandInfo& info : editCommandTable()) {
        EXPECT_EQ(static_cast<int>(info.command), index++);
        items << QString::fromLatin1(info.item);
        const bool isDelete = items.last().startsWith(QStringLiteral("miDel"));
        EXPECT_EQ(*info.question != '\0', isDelete) << info.item;
    }
    EXPECT_EQ(items.size(), 13);
    EXPECT_EQ(items.removeDuplicates(), 0);
}

}  // namespace
}  // namespace gridmont::app::test
