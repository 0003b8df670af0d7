// The main window's command surface at start-up and at the five moments, the
// small Help commands and the general error report.
#include "ScriptedDialogs.h"

#include "app/AppSettings.h"
#include "app/TfrmMain.h"
#include "app/windows/TfrmHelp.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace gridmont::app::test {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    ScriptedDialogs dialogs;
    TfrmMain window{TfrmMain::Options{&dialogs, false}};

    bool shown(const char* name) const {
        QAction* a = window.item(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a && a->isVisible();
    }
    // Separators of a bar that are shown (a hidden group leaves none).
    int shownSeparators(const char* bar) {
        int n = 0;
        for (QAction* a : window.barManager().bar(QString::fromLatin1(bar))->actions())
            n += a->isSeparator() && a->isVisible();
        return n;
    }
    bool barVisible(const char* name) {
        // isVisibleTo: the window itself is never shown in these tests.
        return window.barManager().bar(QString::fromLatin1(name))->isVisibleTo(&window);
    }
};

// The items reachable right after start-up, and those that are not.
TEST_F(MainWindowTest, StartUpShowsOnlyFileAndHelpCommands) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Gridmont v. 2.0"));
    EXPECT_EQ(window.objectName(), QStringLiteral("frmMain"));
    for (const char* name : {"miFile", "miHelp", "miNew", "miOpen", "miExit", "miHelpCont", "miSite", "miAbout"})
        EXPECT_TRUE(shown(name)) << name;
    for (const char* name : {"miEdit", "miSave", "miSaveAs", "miCut", "miCopy", "miPaste", "miInsertCells",
                             "miDeleteCells", "miSplitCells", "miFormatCells", "miCheck", "miInsRow", "miDelCol"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_TRUE(barVisible("Standard"));
    EXPECT_FALSE(barVisible("DataSheet operations"));
    // New and Open alone: no empty separators after them.
    EXPECT_EQ(shownSeparators("Standard"), 0);

    BarManager& bars = window.barManager();
    ASSERT_EQ(bars.categoryCount(), 4);
    const char* names[] = {"Standard", "Formatting", "XL Mgmt", "QGrid Mgmt"};
    const ItemsVisibility start[] = {ItemsVisibility::Always, ItemsVisibility::Never, ItemsVisibility::Never,
                                     ItemsVisibility::Always};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bars.categoryName(i), QString::fromLatin1(names[i]));
        EXPECT_EQ(bars.itemsVisibility(i), start[i]) << names[i];
    }
    EXPECT_TRUE(bars.items(kFormatting).isEmpty());
}

// Each moment in turn, starting from the state the previous one left.
TEST_F(MainWindowTest, SurfaceFollowsTheFiveMoments) {
    struct Case {
        SurfaceMoment moment;
        bool spreadsheetBar;
        bool dataSheetBar;
        bool worksheetItems;
    } cases[] = {
        {SurfaceMoment::Open, true, false, true},
        {SurfaceMoment::ResultsActivated, false, true, false},
        {SurfaceMoment::PreviewActivated, true, false, true},
        {SurfaceMoment::ResultsActivated, false, true, false},
        {SurfaceMoment::PreviewClosed, true, false, false},
        {SurfaceMoment::PreviewActivated, true, false, true},
        {SurfaceMoment::StartUp, true, false, false},
    };
    for (const Case& c : cases) {
        window.switchSurface(c.moment);
        SCOPED_TRACE(int(c.moment));
        EXPECT_EQ(barVisible("Standard"), c.spreadsheetBar);
        EXPECT_EQ(barVisible("DataSheet operations"), c.dataSheetBar);
        for (const char* name : {"miEdit", "miSave", "miCut", "miCheck", "miFormatCells", "miInsertCells"})
            EXPECT_EQ(shown(name), c.worksheetItems) << name;
        // New and Open stay in the File menu whatever the moment.
        EXPECT_TRUE(shown("miNew"));
        EXPECT_TRUE(shown("miOpen"));
        // The grid items are never hidden by category: only their bar hides.
        EXPECT_TRUE(shown("miExpandAll"));
        // Separators only between groups that show something.
        EXPECT_EQ(shownSeparators("Standard"), c.worksheetItems ? 5 : 0);
        EXPECT_EQ(shownSeparators("DataSheet operations"), 4);
    }
}

// Show only turns Never into Always, hide only Always into Never: a category
// left at "while customising" is not touched by the switches.
TEST(BarManagerTest, SwitchesOnlyTouchTheirOwnStartingValue) {
    BarManager bars;
    const int c = bars.addCategory(QStringLiteral("C"));
    QAction item(nullptr);
    bars.addItem(&item, c);
    EXPECT_TRUE(item.isVisible());
    bars.setItemsVisibility(c, ItemsVisibility::WhileCustomizing);
    EXPECT_FALSE(item.isVisible());
    bars.showCategory(c);
    EXPECT_EQ(bars.itemsVisibility(c), ItemsVisibility::WhileCustomizing);
    bars.hideCategory(c);
    EXPECT_EQ(bars.itemsVisibility(c), ItemsVisibility::WhileCustomizing);
    bars.setItemsVisibility(c, ItemsVisibility::Never);
    bars.showCategory(c);
    EXPECT_EQ(bars.itemsVisibility(c), ItemsVisibility::Always);
    EXPECT_TRUE(item.isVisible());
}

TEST_F(MainWindowTest, MenusAndBarsHoldTheirItemsInOrder) {
    const auto names = [](const QList<QAction*>& actions) {
        QStringList out;
        for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(names(window.menu(QStringLiteral("miFile"))->actions()),
              QStringLiteral("miNew miOpen miSave miSaveAs | miExit"));
    EXPECT_EQ(names(window.menu(QStringLiteral("miEdit"))->actions()),
              QStringLiteral("miCut miCopy miPaste | miDelCellsSL miDelCellsSU miDelRow miDelCol | "
                             "miInsCellsSR miInsCellsSD miInsRow miInsCol"));
    EXPECT_EQ(names(window.menu(QStringLiteral("miHelp"))->actions()), QStringLiteral("miHelpCont | miSite | miAbout"));
    EXPECT_EQ(names(window.menu(QStringLiteral("dxbpmInsert"))->actions()),
              QStringLiteral("miInsCellsSR miInsCellsSD | miInsRow miInsCol"));
    EXPECT_EQ(names(window.barManager().bar(QStringLiteral("Standard"))->actions()),
              QStringLiteral("miNew miOpen miSave | miCut miCopy miPaste | miInsertCells miDeleteCells | "
                             "miSplitCells | miFormatCells | miCheck"));
    EXPECT_EQ(names(window.menuBar()->actions()), QStringLiteral("miFile miEdit miHelp"));

    // Captions, hints (with the shortcut) of a few items that differ.
    EXPECT_EQ(window.item(QStringLiteral("miNew"))->text(), QStringLiteral("New..."));
    EXPECT_EQ(window.item(QStringLiteral("miNew"))->property("hint").toString(), QStringLiteral("New"));
    EXPECT_TRUE(window.item(QStringLiteral("miNew"))->toolTip().startsWith(QStringLiteral("New (")));
    EXPECT_EQ(window.item(QStringLiteral("miQGLook"))->property("hint").toString(), QStringLiteral("Format"));
    EXPECT_EQ(window.item(QStringLiteral("miFormatCells"))->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_TRUE(window.item(QStringLiteral("miGroupPanel"))->isChecked());
}

// A click on the caption of "Insert..." or "Delete..." opens its menu: the
// buttons run nothing themselves, so a click that did nothing left the user
// stuck.
TEST_F(MainWindowTest, DropDownButtonsOpenTheirMenuOnAClick) {
    window.switchSurface(SurfaceMoment::Open);
    window.show();
    QToolBar* bar = window.barManager().bar(QStringLiteral("Standard"));
    for (const auto& [item, menu] : {std::pair{"miInsertCells", "dxbpmInsert"}, {"miDeleteCells", "dxbpmDelete"}}) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(window.item(QString::fromLatin1(item))));
        ASSERT_NE(button, nullptr) << item;
        QWidget* opened = nullptr;
        QTimer::singleShot(0, [&] {
            opened = QApplication::activePopupWidget();
            if (opened) opened->close();
        });
        // Left of the arrow, on the caption.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        EXPECT_EQ(opened, window.menu(QString::fromLatin1(menu))) << item;
    }
}

TEST_F(MainWindowTest, SideBarHasThreeItemsWithTags) {
    QListWidget* list = window.sideBar();
    ASSERT_EQ(list->count(), 3);
    const char* captions[] = {"Data", "Information", ""};
    const int tags[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->item(i)->text(), QString::fromLatin1(captions[i]));
        EXPECT_EQ(list->item(i)->data(Qt::UserRole).toInt(), tags[i]);
    }
    EXPECT_TRUE(list->item(2)->icon().isNull());
}

TEST_F(MainWindowTest, AboutShowsVersionAndOneMoreLine) {
    window.miAboutClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    const ShownMessage& m = dialogs.messages.first();
    EXPECT_EQ(m.caption, QStringLiteral("About"));
    EXPECT_EQ(m.icon, MessageIcon::Information);
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Gridmont v. 2.0\n\r\n\r")));
    EXPECT_FALSE(m.text.mid(21).isEmpty());
}

TEST_F(MainWindowTest, SiteAddressIsASettingTheEnvironmentOverrides) {
    qunsetenv(kSiteAddressVariable);
    window.miSiteClick();
    qputenv(kSiteAddressVariable, "https://example.net/gridmont");
    window.miSiteClick();
    qunsetenv(kSiteAddressVariable);
    ASSERT_EQ(dialogs.opened.size(), 2);
    EXPECT_EQ(dialogs.opened[0], QUrl(QString::fromLatin1(kDefaultSiteAddress)));
    EXPECT_EQ(dialogs.opened[1], QUrl(QStringLiteral("https://example.net/gridmont")));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// F1 shows the manual in a window of the program, with its contents and a
// search; no browser is asked. Without a copy beside the executable the
// built-in one is shown.
TEST_F(MainWindowTest, HelpShowsTheManualInsideTheProgram) {
    ASSERT_FALSE(QFile::exists(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("manual"))))
        << "the test folder should hold no manual";
    EXPECT_EQ(manualPath(), QStringLiteral(":/manual/index.html"));
    window.miHelpContClick();
    TfrmHelp* help = window.helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(dialogs.opened.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    const QStringList headings = help->headings();
    for (const char* h : {"The main window", "Opening a workbook", "Older workbooks", "Saving", "Messages"})
        EXPECT_TRUE(headings.contains(QString::fromUtf8(h))) << h;
    EXPECT_EQ(help->contents()->topLevelItemCount(), 1);  // the title, the chapters under it

    // Clicking a chapter shows it.
    QTreeWidgetItem* chapter = help->contents()->findItems(QStringLiteral("Saving"), Qt::MatchRecursive).value(0);
    ASSERT_NE(chapter, nullptr);
    help->contents()->itemClicked(chapter, 0);
    EXPECT_EQ(help->browser()->textCursor().block().text(), QStringLiteral("Saving"));

    // Search lists the chapters holding every word and marks them.
    EXPECT_GE(help->search(QStringLiteral("merged CELLS")), 1);
    EXPECT_FALSE(help->browser()->extraSelections().isEmpty());
    EXPECT_EQ(help->search(QStringLiteral("merged xyzzy")), 0);

    // A second F1 shows the same window.
    window.miHelpContClick();
    EXPECT_EQ(window.helpWindow(), help);
}

TEST_F(MainWindowTest, ManualBesideTheExecutableWins) {
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("manual/index.html"));
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><h1>Local copy</h1><p>text</p></body></html>");
    }
    const QString found = manualPath();
    window.miHelpContClick();
    const QStringList headings = window.helpWindow() ? window.helpWindow()->headings() : QStringList();
    QDir(QFileInfo(path).path()).removeRecursively();
    EXPECT_EQ(found, path);
    EXPECT_EQ(headings, QStringList{QStringLiteral("Local copy")});
}

TEST_F(MainWindowTest, UnhandledCommandErrorReachesTheGeneralReport) {
    bool after = false;
    window.runCommand([&] {
        throw std::runtime_error("Invalid stream format");
        after = true;
    });
    EXPECT_FALSE(after);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("Gridmont"));
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Invalid stream format"));
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Critical);
}

}  // namespace
}  // namespace gridmont::app::test
