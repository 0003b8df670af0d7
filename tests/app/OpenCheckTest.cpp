// Open (BIFF8, older workbooks, files that are no workbook) and Check with the
// Data Summary dialog, through the real BIFF8 reader and writer and the table
// engine. Files are written by our own Save, or taken from the shared corpus
// (those tests skip when it is absent).
#include "ShellFixture.h"
#include "fixtures/OddityFiles.h"
#include "support/Records.h"

#include "app/WorkbookFormat.h"
#include "app/windows/TdlgXL_Info.h"
#include "app/windows/WorkProgress.h"
#include "platform/tables/Database.h"
#include "platform/widgets/SheetGrid.h"
#include "platform/widgets/SpreadSheetBookView.h"
#include "probe/XLSRead.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace gridmont::app::test {
namespace {

const QString kModified = QStringLiteral("Worksheet was modified. Save changes?");

IcxBookFormat& biff8() {
    static TBiff8Format format;
    return format;
}

class OpenCheckTest : public ShellFixture {
protected:
    OpenCheckTest() : ShellFixture(&biff8()) {}

    // Saves the preview's book under `name` (in the temporary folder) via Save.
    QString saveAs(const QString& name) {
        dialogs.savePaths = {tempPath(name)};
        window->miSaveClick();
        return window->state().currentFileName;
    }
    QList<TdlgXL_Info*> infoDialogs() const { return window->findChildren<TdlgXL_Info*>(); }
    // Writes the fixture `bytes` as `name` and opens it with Open, giving
    // `answers` to the questions asked; returns its path.
    QString openFixture(const char* name, const fixtures::Bytes& bytes, QList<Answer> answers = {}) {
        const QString path = QString::fromStdString(fixtures::fixtureFile(name, bytes));
        dialogs.answers = std::move(answers);
        dialogs.openPaths = {path};
        window->miOpenClick();
        settle();
        return path;
    }
};

// A workbook made here, saved, closed and opened again: no question, its
// sheet names on the tabs, its file name in the status bar.
TEST_F(OpenCheckTest, OpensAnExcel97WorkbookWithoutAsking) {
    window->miNewClick();
    book().setCellText(0, 0, 0, "Region");
    book().setCellText(0, 1, 1, "1250");
    book().appendSheet("Zahlen");
    const QString path = saveAs(QStringLiteral("made.xls"));
    ASSERT_TRUE(QFile::exists(path));
    window->mdiArea()->closeAllSubWindows();
    settle();

    dialogs.openPaths = {path};
    window->miOpenClick();
    settle();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->cxssbImportXL()->tabCaptions(),
              (QStringList{QStringLiteral("Sheet1"), QStringLiteral("Zahlen")}));
    EXPECT_EQ(window->statusText(), path);
    EXPECT_EQ(window->state().currentFileName, path);
    EXPECT_FALSE(window->state().newWorkbook);
    EXPECT_FALSE(window->worksheetModified());
    EXPECT_EQ(book().displayText(0, 0, 0), "Region");
    EXPECT_EQ(book().cellValue(0, 1, 1), Value(1250.0));
    EXPECT_TRUE(shown("miCheck"));
}

TEST_F(OpenCheckTest, CorpusWorkbookShowsItsVisibleSheetNames) {
    if (!haveShared()) GTEST_SKIP() << "no shared corpus";
    dialogs.openPaths = {sharedFile("xlwt97_sheets.xls")};
    window->miOpenClick();
    settle();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    ASSERT_NE(preview(), nullptr);
    const QStringList tabs = preview()->cxssbImportXL()->tabCaptions();
    EXPECT_EQ(tabs.first(), QStringLiteral("First"));
    EXPECT_TRUE(tabs.contains(QStringLiteral("Ελληνικά")));
    EXPECT_FALSE(tabs.contains(QStringLiteral("Hidden one")));
    EXPECT_EQ(tabs.last(), QStringLiteral("Last"));
}

TEST_F(OpenCheckTest, FileThatIsNoWorkbookIsRefused) {
    const QString path = tempPath(QStringLiteral("notes.xls"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some text, not a workbook\n");
    f.close();
    window->setStatusText(QStringLiteral("before"));
    dialogs.openPaths = {path};
    window->miOpenClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("File has unknown format"));
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(preview(), nullptr);
    EXPECT_EQ(window->statusText(), QStringLiteral("before"));
    // A refused file is not the workbook Check would read.
    EXPECT_EQ(window->state().currentFileName, QString());
    EXPECT_FALSE(shown("miSave"));

    // Cancelling the dialog changes nothing at all.
    dialogs.openPaths = {QString()};
    window->miOpenClick();
    EXPECT_EQ(window->state().currentFileName, QString());
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(OpenCheckTest, OlderWorkbookAsksAndNoLeavesEverything) {
    if (!haveShared()) GTEST_SKIP() << "no shared corpus";
    const QString path = sharedFile("sheetjs_biff4_table.xls");
    dialogs.answers = {Answer::No};
    dialogs.openPaths = {path};
    window->miOpenClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    const ShownMessage& q = dialogs.messages[0];
    EXPECT_EQ(q.caption, QStringLiteral("Older version format"));
    EXPECT_EQ(q.icon, MessageIcon::Question);
    EXPECT_EQ(q.buttons, MessageButtons::YesNo);
    EXPECT_EQ(q.text,
              QStringLiteral("You are trying to open file which has Excel 4.0 format.\n\r\n\r"
                             "For correct processing you need to save it as Excel 97 or higher.\n\r\n\r"
                             "Should Gridmont try to open it? (Cells formatting and worksheet names are kept)"));
    EXPECT_EQ(preview(), nullptr);
    EXPECT_EQ(window->statusText(), QString());
    EXPECT_EQ(window->state().currentFileName, QString());
    EXPECT_FALSE(window->xlsRead().IsOpen());
    EXPECT_FALSE(shown("miSave"));
}

// Yes imports through the table engine: one sheet per worksheet, each table's
// heading row bold, values where the file has them, hidden sheets hidden;
// the import counts as an edit (Check offers to save first).
TEST_F(OpenCheckTest, OlderWorkbookImportedOnYes) {
    if (!haveShared()) GTEST_SKIP() << "no shared corpus";
    const QString path = sharedFile("sheetjs_biff5_sheets.xls");
    dialogs.answers = {Answer::Yes};
    dialogs.openPaths = {path};
    window->miOpenClick();
    settle();
    ASSERT_EQ(dialogs.messages.size(), 1) << messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("which has Excel 95 format.")));
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->cxssbImportXL()->tabCaptions(),
              (QStringList{QStringLiteral("First"), QStringLiteral("Zweite _bersicht"), QStringLiteral("Last")}));
    EXPECT_EQ(book().sheetCount(), 4);
    EXPECT_FALSE(book().sheet(2).visible());
    EXPECT_EQ(book().displayText(0, 0, 0), "sheet 1");
    EXPECT_EQ(book().displayText(0, 1, 1), "First");
    EXPECT_EQ(book().cellValue(0, 2, 2), Value(0.0));
    const TcxSSCellStyleRec& heading = book().sheet(0).cellStyle(0, 0);
    ASSERT_NE(heading.Font, nullptr);
    EXPECT_TRUE(heading.Font->Style & kFontBold);
    EXPECT_TRUE(window->worksheetModified());
    EXPECT_FALSE(window->state().newWorkbook);
    EXPECT_EQ(window->statusText(), path);

    // Check now asks to save first; No checks the file on disk, which the
    // table engine reads even in its older format.
    dialogs.answers = {Answer::No};
    window->miCheckClick();
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[1].text, kModified);
    EXPECT_EQ(infoDialogs().size(), 1);
}

// A single-sheet Excel 2.1 file's table is named after the file; a name the
// book refuses as a caption is cut to 31 characters instead of losing the import.
TEST_F(OpenCheckTest, ImportKeepsTheDataWhenATableNameIsNoValidCaption) {
    if (!haveShared()) GTEST_SKIP() << "no shared corpus";
    dialogs.answers = {Answer::Yes};
    dialogs.openPaths = {sharedFile("ExcelDataReader__src_TestData_as3xls_BIFF2.xls")};
    window->miOpenClick();
    settle();
    EXPECT_EQ(dialogs.messages.size(), 1) << messageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->cxssbImportXL()->tabCaptions(),
              QStringList{QStringLiteral("ExcelDataReader__src_TestData_as3xls_BIFF2").left(31)});
    EXPECT_FALSE(book().displayText(0, 0, 0).empty());
}

// The same paths on files the tests write themselves (tests/fixtures), so
// they run without the corpus.
TEST_F(OpenCheckTest, FixtureExcel4FlatFileAsksAndNoLeavesEverything) {
    openFixture("excel4_flat_worksheet.xls", fixtures::excel4FlatWorksheet(), {Answer::No});
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Older version format"));
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("which has Excel 4.0 format.")));
    EXPECT_EQ(preview(), nullptr);
    EXPECT_EQ(window->state().currentFileName, QString());
}

TEST_F(OpenCheckTest, FixtureExcel95ImportKeepsTheHiddenSheetHidden) {
    const QString path =
        openFixture("excel95_hidden_middle_sheet.xls", fixtures::excel95HiddenMiddleSheet(), {Answer::Yes});
    ASSERT_EQ(dialogs.messages.size(), 1) << messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("which has Excel 95 format.")));
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->cxssbImportXL()->tabCaptions(),
              (QStringList{QStringLiteral("First"), QStringLiteral("Last")}));
    ASSERT_EQ(book().sheetCount(), 3);
    EXPECT_TRUE(book().sheet(0).visible());
    EXPECT_FALSE(book().sheet(1).visible());
    EXPECT_EQ(book().sheet(1).name(), "Second");
    EXPECT_EQ(book().displayText(0, 0, 0), "one");
    EXPECT_EQ(book().cellValue(2, 0, 1), Value(3.0));
    EXPECT_TRUE(window->worksheetModified());
    EXPECT_EQ(window->statusText(), path);

    // Check asks to save first; No checks the file on disk, which the table
    // engine reads in its older format.
    dialogs.answers = {Answer::No};
    window->miCheckClick();
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[1].text, kModified);
    ASSERT_EQ(infoDialogs().size(), 1);
    EXPECT_EQ(infoDialogs().first()->lblRowsVal->text(), QStringLiteral("1"));
}

// Probe, reader and Check's table engine all find the stream in capitals.
TEST_F(OpenCheckTest, FixtureWorkbookStreamInCapitalsLoadsAndChecks) {
    const QString path = openFixture("workbook_stream_in_capitals.xls", fixtures::workbookStreamInCapitals());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->cxssbImportXL()->tabCaptions(), QStringList{QStringLiteral("Stock")});
    EXPECT_EQ(book().displayText(0, 0, 1), "gear");
    EXPECT_EQ(book().cellValue(0, 1, 1), Value(7.0));
    EXPECT_FALSE(window->worksheetModified());
    EXPECT_EQ(window->state().currentFileName, path);

    window->miCheckClick();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(infoDialogs().size(), 1);
    EXPECT_EQ(infoDialogs().first()->lblRowsVal->text(), QStringLiteral("1"));
    EXPECT_EQ(infoDialogs().first()->lblColumnsVal->text(), QStringLiteral("2"));
}

TEST_F(OpenCheckTest, FixtureBiff8InBookStreamInCapitalsIsImported) {
    openFixture("biff8_in_book_stream_in_capitals.xls", fixtures::biff8InBookStreamInCapitals(), {Answer::Yes});
    ASSERT_EQ(dialogs.messages.size(), 1) << messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("which has Excel 95 format.")));
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->cxssbImportXL()->tabCaptions(), QStringList{QStringLiteral("Stock")});
    EXPECT_EQ(book().displayText(0, 0, 1), "gear");
    EXPECT_EQ(book().cellValue(0, 1, 1), Value(7.0));
}

// Undo (Ctrl+Z) right after an import finds nothing to undo: the imported
// book stays whole and modified.
TEST_F(OpenCheckTest, FixtureUndoRightAfterAnImportKeepsTheBook) {
    openFixture("excel95_hidden_middle_sheet.xls", fixtures::excel95HiddenMiddleSheet(), {Answer::Yes});
    ASSERT_NE(preview(), nullptr);
    auto* undo = preview()->cxssbImportXL()->findChild<QAction*>(QStringLiteral("actUndo"));
    ASSERT_NE(undo, nullptr);
    undo->trigger();
    settle();
    ASSERT_EQ(book().sheetCount(), 3);
    EXPECT_EQ(book().sheet(0).name(), "First");
    EXPECT_EQ(book().displayText(0, 0, 0), "one");
    EXPECT_EQ(book().cellValue(2, 0, 1), Value(3.0));
    EXPECT_TRUE(window->worksheetModified());
    EXPECT_EQ(dialogs.messages.size(), 1) << messageTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(OpenCheckTest, FixtureBitmapNamedXlsIsRefused) {
    openFixture("bitmap_named_xls.xls", fixtures::bitmapNamedXls());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("File has unknown format"));
    EXPECT_EQ(preview(), nullptr);
    EXPECT_EQ(window->state().currentFileName, QString());
}

TEST_F(OpenCheckTest, CheckRefusesANewWorkbookUntilSaved) {
    window->miNewClick();
    book().setCellText(0, 0, 0, "Name");
    window->miCheckClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("To analyze DATA, you need to save it first"));
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
    EXPECT_TRUE(infoDialogs().isEmpty());

    // After Save the status bar names the saved file, and Check works on it.
    const QString saved = saveAs(QStringLiteral("first.xls"));
    EXPECT_EQ(window->statusText(), saved);
    window->miCheckClick();
    EXPECT_EQ(infoDialogs().size(), 1);
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// The data region starts at C3 here; Jet-like reading counts from the first
// non-empty cell, takes row 1 of the region as names and types each column.
TEST_F(OpenCheckTest, CheckShowsRowsColumnsNamesAndTypes) {
    window->miNewClick();
    const char* rows[][3] = {{"Name", "Amount", "Shipped"},
                             {"North", "1250.5", "1998-01-12"},
                             {"South", "980", "1998-02-03"},
                             {"East", "1432", "1998-03-24"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) book().setCellText(0, 2 + c, 2 + r, rows[r][c]);
    saveAs(QStringLiteral("summary.xls"));
    window->miCheckClick();
    ASSERT_TRUE(dialogs.messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(infoDialogs().size(), 1);
    TdlgXL_Info* info = infoDialogs().first();
    EXPECT_EQ(info->windowTitle(), QStringLiteral("Data Summary"));
    EXPECT_FALSE(info->isModal());
    EXPECT_TRUE(info->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(info->lblRowsVal->text(), QStringLiteral("3"));
    EXPECT_EQ(info->lblColumnsVal->text(), QStringLiteral("3"));
    // It says which sheet of which file it describes.
    EXPECT_EQ(info->lblSource->text(),
              QStringLiteral("Sheet: Sheet1    File: ") + tempPath(QStringLiteral("summary.xls")));
    const struct {
        const char* name;
        const char* type;
        int icon;
    } expected[] = {{"Name", "Text", 3}, {"Amount", "Numeric", 2}, {"Shipped", "Date/Time", 0}};
    ASSERT_EQ(info->lvDataType->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QTreeWidgetItem* item = info->lvDataType->topLevelItem(i);
        EXPECT_EQ(item->text(0), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(item->text(1), QString::fromLatin1(expected[i].type));
        EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), expected[i].icon);
    }

    // A second Check opens a second dialog; an edit then makes Check ask
    // first, and Yes saves under the new name before reading it.
    book().setCellText(0, 2, 6, "West");
    dialogs.answers = {Answer::Yes};
    dialogs.savePaths = {tempPath(QStringLiteral("summary2"))};
    window->miCheckClick();
    EXPECT_EQ(messageTexts(), QStringList{kModified});
    EXPECT_EQ(window->state().currentFileName, tempPath(QStringLiteral("summary2.xls")));
    const QList<TdlgXL_Info*> all = infoDialogs();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.last()->lblRowsVal->text(), QStringLiteral("4"));
    EXPECT_EQ(all.first()->lblRowsVal->text(), QStringLiteral("3"));
    EXPECT_TRUE(all.last()->lblSource->text().endsWith(tempPath(QStringLiteral("summary2.xls"))));
    // The second does not lie exactly over the first.
    EXPECT_NE(all.last()->pos(), all.first()->pos());
}

// A workbook whose load fails claims nothing: the preview shown before stays
// as it was (or none is shown), CurrentFileName still names the shown
// workbook, and the status text says which file failed and why.
TEST_F(OpenCheckTest, FailedLoadLeavesThePreviousWorkbook) {
    const auto write = [this](const QString& name, const std::vector<std::uint8_t>& bytes) {
        QFile f(tempPath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return tempPath(name);
    };
    gridmont::test::WorkbookBuilder broken;  // a NUMBER record shorter than its fields
    broken.addSheet(u"S").add(0x0203, gridmont::test::Bytes().u16(0).u16(0).u16(0).u32(0));
    gridmont::test::WorkbookBuilder encrypted;
    encrypted.globals().add(0x002F, gridmont::test::Bytes().u16(0).u16(0).u16(0));
    encrypted.addSheet(u"S");
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"broken.xls", gridmont::test::workbookFile(broken.stream()), "Invalid stream format"},
        // An encrypted workbook is named so, not called broken.
        {"encrypted.xls", gridmont::test::workbookFile(encrypted.stream()), "The workbook is password-protected"},
    };

    // With no workbook shown, none is shown afterwards.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        dialogs.openPaths = {write(QString::fromLatin1(c.name), c.bytes)};
        window->miOpenClick();
        settle();
        EXPECT_EQ(preview(), nullptr);
        EXPECT_TRUE(window->mdiArea()->subWindowList().isEmpty());
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Critical);
        EXPECT_FALSE(shown("miSave"));
        EXPECT_EQ(window->state().currentFileName, QString());
    }

    // A modified workbook stays shown, unasked and unchanged.
    window->miNewClick();
    book().setCellText(0, 0, 0, "Region");
    const QString shownPath = saveAs(QStringLiteral("shown.xls"));
    book().setCellText(0, 0, 1, "edited");
    TfrmXLPreview* before = preview();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        const QString path = write(QString::fromLatin1(c.name), c.bytes);
        dialogs.openPaths = {path};
        window->miOpenClick();
        settle();
        ASSERT_EQ(preview(), before);
        EXPECT_EQ(messageTexts(), QStringList{QString::fromLatin1(c.message)});  // no save question
        EXPECT_EQ(book().displayText(0, 0, 1), "edited");
        EXPECT_TRUE(window->worksheetModified());
        EXPECT_EQ(window->state().currentFileName, shownPath);
        EXPECT_TRUE(window->statusText().contains(path)) << window->statusText().toStdString();
        EXPECT_TRUE(window->statusText().contains(QString::fromLatin1(c.message)));
        EXPECT_TRUE(shown("miSave"));
    }

    // Save and Check still work on the shown workbook, not on the failed file.
    dialogs.answers = {Answer::No};
    window->miCheckClick();
    EXPECT_EQ(infoDialogs().size(), 1);
}

// Opening over a modified workbook asks about it only once the new file has
// been read; Cancel there keeps the shown workbook and claims nothing.
TEST_F(OpenCheckTest, CancelAtTheSaveQuestionKeepsTheShownWorkbook) {
    window->miNewClick();
    book().setCellText(0, 0, 0, "other");
    const QString other = saveAs(QStringLiteral("other.xls"));
    window->miNewClick();
    book().setCellText(0, 0, 0, "mine");
    TfrmXLPreview* mine = preview();
    dialogs.answers = {Answer::Cancel};
    dialogs.openPaths = {other};
    window->miOpenClick();
    settle();
    EXPECT_EQ(messageTexts(), QStringList{kModified});
    EXPECT_EQ(preview(), mine);
    EXPECT_EQ(book().displayText(0, 0, 0), "mine");
    EXPECT_NE(window->state().currentFileName, other);
    EXPECT_NE(window->statusText(), other);
}

// After Open, New, the import, Save, Check, a question and Format Cells, the
// keyboard is on the grid again: arrow keys move the active cell at once.
TEST_F(OpenCheckTest, FocusGoesBackToTheGridAfterEveryCommand) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto gridHasFocus = [this] {
        return preview() && QApplication::focusWidget() == preview()->cxssbImportXL()->grid();
    };
    const auto focusElsewhere = [this] { preview()->cxssbImportXL()->formulaEdit()->setFocus(); };

    window->miNewClick();
    settle();
    EXPECT_TRUE(gridHasFocus()) << "New";
    book().setCellText(0, 0, 0, "Name");
    book().setCellText(0, 0, 1, "x");

    focusElsewhere();
    const QString path = saveAs(QStringLiteral("focus.xls"));
    EXPECT_TRUE(gridHasFocus()) << "Save";

    focusElsewhere();
    window->miCheckClick();
    settle();
    EXPECT_EQ(infoDialogs().size(), 1);
    EXPECT_TRUE(gridHasFocus()) << "Check";

    focusElsewhere();
    dialogs.answers = {Answer::No};
    window->item(QStringLiteral("miDelRow"))->trigger();
    settle();
    EXPECT_TRUE(gridHasFocus()) << "the question of Delete row";

    focusElsewhere();
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) static_cast<QDialog*>(dialog)->reject();
    });
    window->item(QStringLiteral("miFormatCells"))->trigger();
    settle();
    EXPECT_TRUE(gridHasFocus()) << "Format Cells";

    window->mdiArea()->closeAllSubWindows();
    settle();
    dialogs.openPaths = {path};
    window->miOpenClick();
    settle();
    EXPECT_TRUE(gridHasFocus()) << "Open";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(preview()->cxssbImportXL()->grid()->activeRow(), 1);

    if (haveShared()) {
        dialogs.answers = {Answer::Yes};
        dialogs.openPaths = {sharedFile("sheetjs_biff5_sheets.xls")};
        window->miOpenClick();
        settle();
        EXPECT_TRUE(gridHasFocus()) << "the import";
    }
}

// Check reads and counts the table under a progress window whose Cancel
// ends the command without a word and without a Data Summary; the next
// Check runs in full on the same connection.
TEST_F(OpenCheckTest, CheckCanBeCancelledWhileItReads) {
    window->miNewClick();
    for (int r = 0; r < 50; ++r) book().setCellText(0, 0, r, r == 0 ? "N" : std::to_string(r));
    saveAs(QStringLiteral("cancel.xls"));
    // Cancel as soon as the progress window exists (the timer fires inside
    // the first progress call, which processes events).
    bool pressed = false;
    QTimer::singleShot(0, window.get(), [&] {
        if (auto* progress = window->findChild<WorkProgress*>()) {
            progress->cancel();
            pressed = true;
        }
    });
    window->miCheckClick();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(infoDialogs().isEmpty());
    EXPECT_TRUE(window->findChildren<WorkProgress*>().isEmpty());  // gone with the command
    EXPECT_FALSE(window->adoConnection().progress());              // and its callback with it

    window->miCheckClick();
    ASSERT_EQ(infoDialogs().size(), 1);
    EXPECT_EQ(infoDialogs().first()->lblRowsVal->text(), QStringLiteral("49"));
}

// The progress window stays hidden for quick work and appears, modal, once
// the work lasts; what it shows follows the engine's reports.
TEST(WorkProgressTest, AppearsOnlyWhenTheWorkLastsAndFollowsTheSteps) {
    QWidget parent;
    tables::Connection connection;
    auto* progress = new WorkProgress(&parent, QStringLiteral("Check"), connection);
    ASSERT_TRUE(connection.progress());
    EXPECT_TRUE(connection.progress()(tables::Step::Reading, 10));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(progress->stepText(), QStringLiteral("Reading the workbook..."));
    EXPECT_EQ(progress->percent(), 10);
    QTest::qWait(WorkProgress::kShowAfterMs + 50);
    EXPECT_TRUE(connection.progress()(tables::Step::Querying, -1));
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(progress->percent(), -1);
    progress->reject();  // Esc or the window's close button
    EXPECT_FALSE(connection.progress()(tables::Step::Querying, -1));
    delete progress;
    EXPECT_FALSE(connection.progress());
}

TEST(DataSummaryTest, MemoHasItsFiveLines) {
    const QStringList lines = TdlgXL_Info::memoText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("     This procedure returns")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("farthest ")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("upper\u00ADleft and farthest lower\u00ADright")));
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_EQ(lines[4], QStringLiteral("     If your columns have no headers, they were generated automatically."));
}

}  // namespace
}  // namespace gridmont::app::test
