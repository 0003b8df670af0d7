// New, Save, the preview's close prompt, the Data side-bar item, Exit and the
// shortcuts, over the book's load/save seam (RecordingFormat).
#include "ShellFixture.h"

#include "app/commands/Commands.h"
#include "app/windows/TfrmHelp.h"
#include "platform/widgets/SpreadSheetBookView.h"

#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>

namespace gridmont::app::test {
namespace {

const QString kModified = QStringLiteral("Worksheet was modified. Save changes?");

class WorkflowTest : public ShellFixture {};

TEST(SaveNameTest, ExtensionIsReplacedOrAppended) {
    const struct {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"/tmp/report", "/tmp/report.xls"},
        {"/tmp/report.txt", "/tmp/report.xls"},
        {"/tmp/report.xls", "/tmp/report.xls"},
        {"/tmp/q1.report.csv", "/tmp/q1.report.xls"},
        {"/tmp/dir.v2/report", "/tmp/dir.v2/report.xls"},  // a dot in a folder is not an extension
        {"report.", "report.xls"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withXlsExtension(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.saved)) << c.chosen;
}

TEST_F(WorkflowTest, NewOpensAnEmptyPreviewAndAsksToSaveFirst) {
    window->miNewClick();
    ASSERT_NE(preview(), nullptr);
    EXPECT_TRUE(window->state().previewOpen);
    EXPECT_TRUE(window->state().newWorkbook);
    EXPECT_EQ(window->state().currentFileName, QStringLiteral("To proceed you need to save this file!"));
    EXPECT_EQ(window->statusText(), QStringLiteral("To proceed you need to save this file!"));
    EXPECT_EQ(preview()->cxssbImportXL()->tabCaptions(), QStringList{QStringLiteral("Sheet1")});
    EXPECT_EQ(preview()->objectName(), QStringLiteral("frmXLPreview"));
    EXPECT_EQ(preview()->cxssbImportXL()->objectName(), QStringLiteral("cxssbImportXL"));
    EXPECT_FALSE(window->worksheetModified());
    // The worksheet commands are reachable now.
    for (const char* name : {"miEdit", "miSave", "miCheck", "miCut"}) EXPECT_TRUE(shown(name)) << name;
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(WorkflowTest, NewOverAModifiedWorksheetAsksAndNoDiscards) {
    window->miNewClick();
    book().setCellText(0, 0, 0, "kept?");
    ASSERT_TRUE(window->worksheetModified());
    TfrmXLPreview* first = preview();
    dialogs.answers = {Answer::No};
    window->miNewClick();
    settle();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Confirmation"));
    EXPECT_EQ(dialogs.messages[0].text, kModified);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information);
    EXPECT_NE(preview(), first);
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 1);
    EXPECT_FALSE(window->worksheetModified());
    EXPECT_TRUE(book().displayText(0, 0, 0).empty());
    EXPECT_EQ(recording.saves, 0);
}

// Closing the preview: the question only for a modified worksheet; Yes then
// a name saves (with .xls) and closes, No closes without saving, and Cancel,
// or Yes and then no name, goes back to the worksheet as it was.
TEST_F(WorkflowTest, ClosePromptSavesOrGoesBack) {
    const struct {
        bool modify;
        Answer answer;
        const char* chosen;  // nullptr: no save dialog expected
        bool saved;
        bool closed;
    } cases[] = {
        {false, Answer::No, nullptr, false, true},      {true, Answer::No, nullptr, false, true},
        {true, Answer::Cancel, nullptr, false, false},  {true, Answer::Yes, "", false, false},
        {true, Answer::Yes, "closing.txt", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modify << ' ' << int(c.answer) << ' ' << (c.chosen ? c.chosen : "-"));
        dialogs.messages.clear();
        dialogs.answers = {Answer::No};  // New over a preview still open from the case before
        window->miNewClick();
        settle();
        dialogs.messages.clear();
        dialogs.answers.clear();
        if (c.modify) {
            book().setCellText(0, 1, 1, "42");
            dialogs.answers = {c.answer};
            if (c.chosen) {
                dialogs.savePaths = {*c.chosen ? tempPath(QString::fromLatin1(c.chosen)) : QString()};
            }
        }
        const int savesBefore = recording.saves;
        window->mdiArea()->closeAllSubWindows();
        settle();
        EXPECT_EQ(dialogs.messages.size(), c.modify ? 1 : 0);
        if (c.modify) {
            EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::YesNoCancel);
        }
        EXPECT_EQ(recording.saves - savesBefore, c.saved ? 1 : 0);
        if (c.saved) {
            EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("closing.xls"))));
        }
        // CurrentFileName and NewWorkbook are left alone by the close.
        EXPECT_EQ(window->state().currentFileName, QStringLiteral("To proceed you need to save this file!"));
        EXPECT_TRUE(window->state().newWorkbook);
        if (!c.closed) {
            ASSERT_NE(preview(), nullptr);
            EXPECT_TRUE(window->state().previewOpen);
            EXPECT_TRUE(window->worksheetModified());
            EXPECT_EQ(book().displayText(0, 1, 1), "42");
            EXPECT_TRUE(shown("miSave"));
            continue;
        }
        EXPECT_EQ(preview(), nullptr);
        EXPECT_FALSE(window->state().previewOpen);
        // The surface of a closed preview: New and Open only.
        EXPECT_TRUE(barVisible("Standard"));
        EXPECT_FALSE(shown("miSave"));
        EXPECT_FALSE(shown("miEdit"));
        EXPECT_TRUE(shown("miOpen"));
    }
}

// New closes the preview with the same question; Cancel keeps it and New
// does nothing more.
TEST_F(WorkflowTest, CancelAtTheQuestionKeepsTheWorksheetForNew) {
    window->miNewClick();
    book().setCellText(0, 0, 0, "mine");
    TfrmXLPreview* first = preview();
    window->setStatusText(QStringLiteral("before"));
    dialogs.answers = {Answer::Cancel};
    window->miNewClick();
    settle();
    EXPECT_EQ(preview(), first);
    EXPECT_EQ(book().displayText(0, 0, 0), "mine");
    EXPECT_EQ(window->statusText(), QStringLiteral("before"));
    EXPECT_TRUE(shown("miSave"));
}

TEST_F(WorkflowTest, SaveWritesXlsAndNamesTheFileInTheStatusBar) {
    window->miNewClick();
    book().setCellText(0, 0, 0, "x");
    dialogs.savePaths = {tempPath(QStringLiteral("out.dat"))};
    window->miSaveClick();
    const QString saved = tempPath(QStringLiteral("out.xls"));
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("out.dat"))));
    EXPECT_EQ(dialogs.lastFilter, QStringLiteral("Excel files (*.xls)"));
    EXPECT_EQ(window->state().currentFileName, saved);
    EXPECT_FALSE(window->state().newWorkbook);
    // Not "To proceed you need to save this file!" any more.
    EXPECT_EQ(window->statusText(), saved);
    EXPECT_FALSE(window->worksheetModified());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // Cancelling the dialog changes nothing.
    book().setCellText(0, 0, 0, "y");
    dialogs.savePaths = {QString()};
    window->miSaveClick();
    EXPECT_EQ(recording.saves, 1);
    EXPECT_TRUE(window->worksheetModified());
}

TEST_F(WorkflowTest, FailedSaveIsReportedAndKeepsTheState) {
    window->miNewClick();
    book().setCellText(0, 0, 0, "x");
    dialogs.savePaths = {tempPath(QStringLiteral("no/such/folder/out.xls"))};
    window->miSaveClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Critical);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Gridmont"));
    EXPECT_EQ(window->state().currentFileName, QStringLiteral("To proceed you need to save this file!"));
    EXPECT_TRUE(window->state().newWorkbook);
    EXPECT_TRUE(window->worksheetModified());
}

// Save over a read-only file does not replace it: the user is told and
// offered another name, under which the book is saved; cancelling that
// leaves everything as it was.
TEST_F(WorkflowTest, SaveOverAReadOnlyFileOffersAnotherName) {
    const QString locked = tempPath(QStringLiteral("locked.xls"));
    {
        QFile file(locked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    window->miNewClick();
    book().setCellText(0, 0, 0, "x");
    dialogs.savePaths = {locked, tempPath(QStringLiteral("copy"))};
    window->miSaveClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, locked + QStringLiteral(" is read-only\n\rChoose another name to save it."));
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(dialogs.saveDialogs, 2);
    EXPECT_EQ(window->state().currentFileName, tempPath(QStringLiteral("copy.xls")));
    EXPECT_FALSE(window->worksheetModified());
    QFile old(locked);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));

    book().setCellText(0, 0, 1, "y");
    dialogs.savePaths = {locked, QString()};
    window->miSaveClick();
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(window->state().currentFileName, tempPath(QStringLiteral("copy.xls")));
    EXPECT_TRUE(window->worksheetModified());
}

// A failing save from the close prompt keeps the window open and its commands shown.
TEST_F(WorkflowTest, FailedSaveFromTheClosePromptKeepsThePreview) {
    window->miNewClick();
    book().setCellText(0, 0, 0, "x");
    dialogs.answers = {Answer::Yes};
    dialogs.savePaths = {tempPath(QStringLiteral("no/such/folder/out.xls"))};
    window->mdiArea()->closeAllSubWindows();
    settle();
    ASSERT_NE(preview(), nullptr);
    EXPECT_TRUE(window->state().previewOpen);
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[1].icon, MessageIcon::Critical);
    EXPECT_TRUE(shown("miSave"));
}

// "Data" (and the empty third item) before any analysis behaves like New,
// save prompt included.
TEST_F(WorkflowTest, DataItemsRunNew) {
    QListWidget* side = window->sideBar();
    window->dxSideBarItemClick(side->item(0));
    ASSERT_NE(preview(), nullptr);
    EXPECT_TRUE(window->state().newWorkbook);
    book().setCellText(0, 0, 0, "x");
    TfrmXLPreview* first = preview();
    dialogs.answers = {Answer::No};
    window->dxSideBarItemClick(side->item(2));
    settle();
    EXPECT_NE(preview(), first);
    EXPECT_EQ(messageTexts(), QStringList{kModified});
    // "Information" does nothing until the analysis window exists.
    TfrmXLPreview* second = preview();
    window->dxSideBarItemClick(side->item(1));
    EXPECT_EQ(preview(), second);
}

// Exit (and the frame's close box) asks about a modified worksheet like
// closing the preview: Cancel keeps the program and the edits, No leaves
// without saving, Yes saves first.
TEST_F(WorkflowTest, ExitAsksAboutAModifiedWorksheet) {
    window->miNewClick();
    book().setCellText(0, 0, 0, "unsaved");
    dialogs.answers = {Answer::Cancel};
    window->miExitClick();
    settle();
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(preview(), nullptr);
    EXPECT_TRUE(window->worksheetModified());
    ASSERT_EQ(messageTexts(), QStringList{kModified});
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::YesNoCancel);

    dialogs.answers = {Answer::Yes};
    dialogs.savePaths = {tempPath(QStringLiteral("at-exit"))};
    window->close();  // the frame's close box: the same question
    settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(recording.saves, 1);
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("at-exit.xls"))));
    window.reset();
    settle();
    EXPECT_EQ(dialogs.messages.size(), 2);
}

TEST_F(WorkflowTest, ExitAfterNoLeavesWithoutSaving) {
    window->miNewClick();
    book().setCellText(0, 0, 0, "thrown away");
    dialogs.answers = {Answer::No};
    window->miExitClick();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(messageTexts(), QStringList{kModified});
    EXPECT_EQ(recording.saves, 0);
}

TEST_F(WorkflowTest, ExitWithoutEditsAsksNothing) {
    window->miNewClick();
    window->miExitClick();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Shortcuts reach their commands only while their items are shown.
TEST_F(WorkflowTest, ShortcutsFollowTheirItems) {
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.saveDialogs, 0) << "Save is hidden before a preview exists";

    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    settle();
    ASSERT_NE(preview(), nullptr);

    dialogs.savePaths = {QString()};
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.saveDialogs, 1);

    dialogs.openPaths = {QString()};
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs.openDialogs, 1);

    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_NE(window->helpWindow(), nullptr) << "F1 opens Contents";
    EXPECT_TRUE(window->helpWindow()->isVisible());
    window->helpWindow()->close();
    window->activateWindow();

    window->mdiArea()->closeAllSubWindows();
    settle();
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.saveDialogs, 1) << "Save is hidden again once the preview closed";
}

}  // namespace
}  // namespace gridmont::app::test
