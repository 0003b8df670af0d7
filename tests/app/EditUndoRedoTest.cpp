// Ctrl+Z and Ctrl+Y inside the spreadsheet widget undo and redo the book's
// edits; a cell editor keeps its own keys, and other windows are not reached.
#include "app/commands/EditCommands.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace gridmont::app::test {
namespace {

TEST(EditUndoRedoTest, CtrlZAndCtrlYInsideTheWidget) {
    TcxSpreadSheetBook book;
    QWidget view;  // stands for the spreadsheet widget: a grid and an editor
    auto* grid = new QWidget(&view);
    grid->setFocusPolicy(Qt::StrongFocus);
    auto* editor = new QLineEdit(&view);
    QStringList errors;
    installUndoRedoShortcuts(&view, book, [&](const QString& m) { errors << m; });
    view.show();
    QApplication::setActiveWindow(&view);
    grid->setFocus();
    QApplication::processEvents();

    book.setCellText(0, 0, 0, "x");
    book.setCellText(0, 0, 1, "y");
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(book.displayText(0, 0, 1), "");
    EXPECT_EQ(book.displayText(0, 0, 0), "x");
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(book.undoCount(), 0);
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);  // nothing left: quiet
    QTest::keyClick(grid, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(book.displayText(0, 0, 0), "x");
    EXPECT_EQ(book.redoCount(), 1);

    // In the cell editor Ctrl+Z undoes the typing, not the book.
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("ab"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(editor->text(), QStringLiteral("ab"));
    EXPECT_EQ(book.undoCount(), 1);

    // Another window does not reach the book.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus();
    QTest::keyClick(&other, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(book.undoCount(), 1);
    EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
}  // namespace gridmont::app::test
