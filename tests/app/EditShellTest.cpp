// The editing items in the main window: they act on the preview's book, make
// the worksheet modified (all but Copy), report the book's refusal through
// the general error report, and their shortcuts and the widget's Ctrl+Z /
// Ctrl+Y reach the book.
#include "ShellFixture.h"

#include "app/AppSettings.h"
#include "app/commands/EditCommands.h"
#include "app/windows/TdlgFormatCells.h"
#include "platform/widgets/SheetGrid.h"
#include "platform/widgets/SpreadSheetBookView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

namespace gridmont::app::test {
namespace {

class EditShellTest : public ShellFixture {
protected:
    EditShellTest() {
        QGuiApplication::clipboard()->clear();
        window->miNewClick();
        settle();
    }
    // A 4 x 4 block A1:D4 holding "r<row>c<col>", not modified.
    void fill() {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                book().sheet(0).setCellText(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
        book().clearUndo();
    }
    void trigger(const char* item) {
        QAction* action = window->item(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
};

// Every command but Copy leaves the worksheet modified, so closing the
// preview asks to save; Copy does not.
TEST_F(EditShellTest, EveryCommandButCopyModifiesTheWorksheet) {
    for (const EditCommandInfo& info : editCommandTable()) {
        fill();
        book().sheet(0).mergeRange({0, 0, 1, 0});  // A1:B1, for Split cells
        book().setSelection(0, {2, 1, 3, 2});      // C2:D3, clear of the merge
        if (info.command == EditCommand::Paste) QGuiApplication::clipboard()->setText(QStringLiteral("p"));
        if (info.command == EditCommand::SplitCells) book().setSelection(0, {1, 0, 1, 0});
        if (*info.question) dialogs.answers = {Answer::Yes};
        if (info.command == EditCommand::FormatCells)
            QTimer::singleShot(0, [] {
                auto* d = qobject_cast<TdlgFormatCells*>(QApplication::activeModalWidget());
                ASSERT_NE(d, nullptr);
                d->wordWrap()->setChecked(true);
                d->accept();
            });
        dialogs.messages.clear();
        trigger(info.item);
        EXPECT_EQ(window->worksheetModified(), info.command != EditCommand::Copy) << info.item;
        for (const ShownMessage& m : dialogs.messages)
            EXPECT_EQ(m.caption, QStringLiteral("Confirm operation")) << info.item << ": " << m.text.toStdString();
    }
    // Closing now asks (the last command, Format Cells, modified the book).
    dialogs.answers = {Answer::No};
    window->mdiArea()->closeAllSubWindows();
    settle();
    EXPECT_EQ(dialogs.messages.last().text, QStringLiteral("Worksheet was modified. Save changes?"));
}

// The book's refusal reaches the general error report; the sheet stays.
TEST_F(EditShellTest, MergedRangeRefusalIsReported) {
    fill();
    book().sheet(0).mergeRange({1, 1, 2, 2});  // B2:C3
    book().setSelection(0, {1, 2, 1, 2});      // B3 cuts through it
    trigger("miInsCellsSD");
    ASSERT_EQ(dialogs.messages.size(), 1);
    const ShownMessage& m = dialogs.messages.front();
    EXPECT_EQ(m.text, QStringLiteral("Some modified cells are merged"));
    EXPECT_EQ(m.caption, applicationTitle());
    EXPECT_EQ(m.icon, MessageIcon::Critical);
    EXPECT_FALSE(window->worksheetModified());
    EXPECT_EQ(book().displayText(0, 1, 2), "r2c1");
}

// Paste errors stay silent in the window too.
TEST_F(EditShellTest, PasteOfNothingIsSilent) {
    fill();
    trigger("miPaste");
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(window->worksheetModified());
}

// Ctrl+X and Ctrl+V through the main window's shortcuts, then Ctrl+Z and
// Ctrl+Y inside the spreadsheet widget.
TEST_F(EditShellTest, ShortcutsCutPasteUndoRedo) {
    fill();
    window->activateWindow();
    widgets::TcxSheetGrid* grid = preview()->cxssbImportXL()->grid();
    grid->setFocus();
    settle();
    book().setSelection(0, {0, 0, 0, 0});
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("r0c0\r\n"));
    EXPECT_EQ(book().displayText(0, 0, 0), "");
    book().setSelection(0, {5, 5, 5, 5});
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(book().displayText(0, 5, 5), "r0c0");
    ASSERT_EQ(book().undoCount(), 2);

    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(book().displayText(0, 5, 5), "");
    EXPECT_EQ(book().displayText(0, 0, 0), "r0c0");
    EXPECT_FALSE(window->worksheetModified());
    QTest::keyClick(grid, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(book().displayText(0, 0, 0), "");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// F4 opens the dialog over the preview; its number page samples the grid's
// active cell.
TEST_F(EditShellTest, F4OpensFormatCellsOnTheActiveCell) {
    book().sheet(0).setCellNumber(2, 2, 0.25);
    book().clearUndo();
    widgets::TcxSheetGrid* grid = preview()->cxssbImportXL()->grid();
    grid->setActiveCell(2, 2, false);
    window->activateWindow();
    grid->setFocus();
    settle();
    QString sample;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TdlgFormatCells*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        opened = true;
        d->selectFormat(9);
        sample = d->sample()->text();
        d->reject();
    });
    QTest::keyClick(grid, Qt::Key_F4);
    EXPECT_TRUE(opened);
    EXPECT_EQ(sample, QStringLiteral("25%"));
    EXPECT_FALSE(window->worksheetModified());
}

}  // namespace
}  // namespace gridmont::app::test
