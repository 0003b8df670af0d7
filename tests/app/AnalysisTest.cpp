// The analysis (side-bar item "Information") and the results window, through
// the real BIFF8 reader and writer and the table engine: the four cases with
// their questions, one window reused, column widths and count summaries, the
// grid's pop-up menus, the commands of "DataSheet operations", the style
// sheet and its editor.
#include "ShellFixture.h"

#include "app/WorkbookFormat.h"
#include "app/windows/TfrmResultsView.h"
#include "app/windows/WorkProgress.h"
#include "platform/grid/GridView.h"
#include "platform/tables/Database.h"
#include "platform/widgets/FilterPopup.h"
#include "platform/widgets/ResultsGrid.h"
#include "platform/widgets/StyleSheetEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace gridmont::app::test {
namespace {

using grid::StyleElement;
using grid::SummaryKind;

// Drives the main window's "Information" analysis end to end, from a workbook built in memory or
// saved through the BIFF8 format to the results window's grid model, and checks what the user
// would see and get asked. Each test starts from the ShellFixture window with scripted dialogs:
// queued answers and save paths are consumed in order, and shown messages, modal calls and save
// dialogs are recorded for the checks. Most tests first save the orders workbook so the analysis
// has a file to read, then run information() and inspect results() and model(). The later tests
// drive the grid's menus, keyboard, mouse, filter drop-down, style editor and Excel export against
// that same data.
const QString kGridmont = QStringLiteral("Gridmont");

// Function-local static, built on first use; the fixture and the export check both read and write
// through this one instance.
IcxBookFormat& biff8() {
    static TBiff8Format format;
    return format;
}

// The first sheet holds orders, a second sheet ("Other") a small table.
void fillOrders(TcxSpreadSheetBook& book) {
    // Columns Region, Qty, When, Price and Note with three orders; Qty sums to 3 + 5 + 2 = 10, and
    // the last Note is empty.
    const char* rows[][5] = {
        {"Region", "Qty", "When", "Price", "Note"},
        {"North", "3", "2024-03-01", "$1.25", "a note long enough to be wider than the widest column may start"},
        {"South", "5", "2024-03-02", "$2.50", "b"},
        {"North", "2", "2024-03-03", "$4.00", ""},
    };
    // Empty texts are skipped, so the third order's Note cell is never set; that is why the Note
    // footer counts 2, not 3.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            if (*rows[r][c]) book.setCellText(0, c, r, rows[r][c]);
    // setCellText takes sheet, column, row; the second sheet gets a header row and one record, so
    // analysing it yields the captions Name and Score.
    const int other = book.appendSheet("Other");
    book.setCellText(other, 0, 0, "Name");
    book.setCellText(other, 1, 0, "Score");
    book.setCellText(other, 0, 1, "x");
    book.setCellText(other, 1, 1, "7");
}

// Fixture wiring the shell to the shared BIFF8 format, with helpers that reach the results window,
// its grid model and the window's menu items.
class AnalysisTest : public ShellFixture {
protected:
    AnalysisTest() : ShellFixture(&biff8()) {}

    // Side-bar item 1 starts the analysis; settle() lets the queued window activation and repaint
    // run before the test looks.
    void information() {
        window->dxSideBarItemClick(window->sideBar()->item(1));
        settle();
    }
    // Null when no analysis has produced a results window, or once that window has been closed.
    TfrmResultsView* results() const { return qobject_cast<TfrmResultsView*>(window->state().results.data()); }
    grid::GridView& model() const { return *results()->model(); }
    QList<TfrmResultsView*> resultsWindows() const { return window->findChildren<TfrmResultsView*>(); }
    // headerColumns yields the indices of the columns shown, in header order, so removed or hidden
    // columns drop out of the list.
    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (std::size_t c : model().headerColumns()) out.push_back(model().column(c).caption);
        return out;
    }
    // A new workbook with the orders, saved: the "saved, not edited" case.
    QString savedOrders() {
        // Each step is the user's: new workbook, fill, then Save with the one queued path;
        // afterwards the workbook must be unmodified and no longer new.
        window->miNewClick();
        fillOrders(book());
        dialogs.savePaths = {tempPath(QStringLiteral("orders.xls"))};
        window->miSaveClick();
        EXPECT_FALSE(window->worksheetModified());
        EXPECT_FALSE(window->state().newWorkbook);
        return window->state().currentFileName;
    }
    // Searches submenus too, depth first, so entries under "Alignment" such as "Align Right" are
    // found from the header menu.
    static QAction* findItem(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions()) {
            if (a->text() == text) return a;
            if (a->menu())
                if (QAction* sub = findItem(a->menu(), text)) return sub;
        }
        return nullptr;
    }
    QAction* menuItem(QMenu* menu, const QString& text) const {
        QAction* a = findItem(menu, text);
        // Records a test failure naming the missing text, and still returns the null pointer.
        if (!a) ADD_FAILURE() << "no menu item " << text.toStdString();
        return a;
    }
    void clickItem(const char* name) { window->item(QString::fromLatin1(name))->trigger(); }
    // The colour painted at a point of the table view.
    QColor pixel(const QPoint& at) const {
        // Grabs the viewport anew on each call, so the colour reflects the styles applied up to
        // that moment.
        widgets::TcxGridTableView* view = results()->cxgResultsViewDBTableView1();
        return view->viewport()->grab().toImage().pixelColor(at);
    }
};

// No workbook open at all: the command neither asks anything nor opens a results window.
TEST_F(AnalysisTest, WithoutAPreviewInformationDoesNothing) {
    information();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(results(), nullptr);
}

TEST_F(AnalysisTest, NewEmptyWorkbookHasNoDataToProcess) {
    window->miNewClick();
    information();
    // A fresh workbook with no cells gets one information message and no analysis.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].caption, kGridmont);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("No data to process"));
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(results(), nullptr);
}

TEST_F(AnalysisTest, NewEditedWorkbookCancelledSaveAnalysesNothingAndForgetsTheEdits) {
    window->miNewClick();
    fillOrders(book());
    // Yes to the save question, then an empty save path, which the dialog script treats as Cancel.
    dialogs.answers = {Answer::Yes};
    dialogs.savePaths = {QString()};
    information();
    EXPECT_EQ(messageTexts(),
              (QStringList{QStringLiteral("Save changes?"), QStringLiteral("You can analyze saved files only.")}));
    EXPECT_EQ(dialogs.messages[0].caption, kGridmont);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(dialogs.messages[1].icon, MessageIcon::Information);
    // Besides refusing, the command discards the edits, so the workbook stays new but unmodified.
    EXPECT_FALSE(window->worksheetModified());  // the undo history was emptied
    EXPECT_TRUE(window->state().newWorkbook);
    EXPECT_EQ(results(), nullptr);
}

TEST_F(AnalysisTest, NewEditedWorkbookSavedOnYesIsAnalysed) {
    window->miNewClick();
    fillOrders(book());
    // Sheet 1 is active, yet the captions below are those of sheet 0, as in every edited case.
    book().setActiveSheet(1);  // the first table is analysed all the same
    dialogs.answers = {Answer::Yes};
    // Saved under a ".txt" name, the file lands at "fresh.xls": the extension is replaced, and the
    // status bar and current file name follow the new path.
    dialogs.savePaths = {tempPath(QStringLiteral("fresh.txt"))};
    information();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Save changes?")});
    const QString path = tempPath(QStringLiteral("fresh.xls"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(window->state().currentFileName, path);
    EXPECT_EQ(window->statusText(), path);
    EXPECT_FALSE(window->state().newWorkbook);
    ASSERT_NE(results(), nullptr);
    EXPECT_EQ(captions(), (std::vector<std::string>{"Region", "Qty", "When", "Price", "Note"}));
    // Three records, because the header row of the sheet becomes the captions.
    EXPECT_EQ(model().recordCount(), 3u);
}

// No goes on without saving: CurrentFileName names no file, so the table
// engine fails and its error is shown as type name and message.
TEST_F(AnalysisTest, NewEditedWorkbookNotSavedEndsInTheDataAccessError) {
    window->miNewClick();
    fillOrders(book());
    // No skips saving, so there is no file to read and the table engine's error reaches the user
    // with no icon.
    dialogs.answers = {Answer::No};
    information();
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[1].caption, QStringLiteral("Gridmont"));
    EXPECT_EQ(dialogs.messages[1].icon, MessageIcon::None);
    EXPECT_TRUE(dialogs.messages[1].text.startsWith(QStringLiteral("TableError, ")))
        << dialogs.messages[1].text.toStdString();
    EXPECT_TRUE(dialogs.messages[1].text.contains(QStringLiteral("To proceed you need to save this file!")));
    EXPECT_EQ(results(), nullptr);
    // Unlike the cancelled save, this path keeps the edits.
    EXPECT_TRUE(window->worksheetModified());
}

// A saved, unedited workbook: no question, the active sheet's table, every
// footer and group footer counting, columns at most 130 pixels wide.
TEST_F(AnalysisTest, SavedWorkbookShowsTheActiveSheetWithCounts) {
    savedOrders();
    information();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_NE(results(), nullptr);
    EXPECT_EQ(results()->windowTitle(), QStringLiteral("Results Window"));
    EXPECT_EQ(results()->cxgResultsViewDBTableView1()->objectName(), QStringLiteral("cxgResultsViewDBTableView1"));
    EXPECT_EQ(model().recordCount(), 3u);
    // Column types are inferred from the cells: plain numbers, ISO dates and dollar amounts map to
    // Numeric, DateTime and Currency.
    EXPECT_EQ(model().column(1).type, tables::FieldType::Numeric);
    EXPECT_EQ(model().column(2).type, tables::FieldType::DateTime);
    EXPECT_EQ(model().column(3).type, tables::FieldType::Currency);
    EXPECT_EQ(model().displayText(0, 2), "2024-03-01");
    EXPECT_EQ(model().displayText(1, 3), "$2.50");
    for (std::size_t c = 0; c < model().columnCount(); ++c) {
        EXPECT_EQ(model().column(c).footerSummary, SummaryKind::Count);
        EXPECT_EQ(model().column(c).groupSummary, SummaryKind::Count);
        EXPECT_LE(model().column(c).width, TfrmResultsView::kMaxColumnWidth);
    }
    // Count skips empty cells, so Region counts all 3 orders and Note only 2.
    EXPECT_EQ(model().footerText(0), "3");
    EXPECT_EQ(model().footerText(4), "2");                                 // one note is blank
    // The long note would need more than the cap, so its width is clamped to kMaxColumnWidth; the
    // short Qty column stays below it.
    EXPECT_EQ(model().column(4).width, TfrmResultsView::kMaxColumnWidth);  // the long note
    EXPECT_LT(model().column(1).width, TfrmResultsView::kMaxColumnWidth);
    // The surface: the results window is active.
    EXPECT_TRUE(barVisible("DataSheet operations"));
    EXPECT_FALSE(barVisible("Standard"));
    EXPECT_FALSE(shown("miCheck"));
    EXPECT_TRUE(shown("miExpandAll"));
    EXPECT_TRUE(shown("miExp2XL"));
    EXPECT_TRUE(window->item(QStringLiteral("miExp2XL"))->isEnabled());

    // The active sheet decides while nothing is edited.
    preview()->book().setActiveSheet(1);
    information();
    EXPECT_EQ(captions(), (std::vector<std::string>{"Name", "Score"}));
}

TEST_F(AnalysisTest, SavedEditedWorkbookNoAnalysesTheFileAsLastSaved) {
    savedOrders();
    book().setActiveSheet(1);
    // Row 4 of sheet 0 adds a fourth order that is never saved.
    book().setCellText(0, 0, 4, "West");  // a fourth order, not saved
    dialogs.answers = {Answer::No};
    information();
    // A saved workbook gets the "File was modified" wording, not the one for a new workbook.
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("File was modified. Save changes?")});
    EXPECT_EQ(dialogs.messages[0].caption, kGridmont);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information);
    // No drops the modified state as well, and the analysis reads the file as it was saved, three
    // orders.
    EXPECT_FALSE(window->worksheetModified());
    ASSERT_NE(results(), nullptr);
    EXPECT_EQ(captions().front(), "Region");  // the first table, whatever sheet is active
    EXPECT_EQ(model().recordCount(), 3u);
}

TEST_F(AnalysisTest, SavedEditedWorkbookYesSavesFromTheCurrentName) {
    const QString first = savedOrders();
    book().setCellText(0, 0, 4, "West");
    dialogs.answers = {Answer::Yes};
    // A name without an extension gets ".xls" appended; the dialog was opened on the current file
    // name.
    dialogs.savePaths = {tempPath(QStringLiteral("orders2"))};
    information();
    EXPECT_EQ(dialogs.lastInitialName, first);
    EXPECT_EQ(window->state().currentFileName, tempPath(QStringLiteral("orders2.xls")));
    EXPECT_FALSE(window->worksheetModified());
    ASSERT_NE(results(), nullptr);
    // The saved fourth order is now in the file, so four records.
    EXPECT_EQ(model().recordCount(), 4u);

    // Cancelling the save dialog goes on with the file as it is.
    book().setCellText(0, 0, 5, "East");
    dialogs.answers = {Answer::Yes};
    // Cancelling this save still runs the analysis on the last saved file, so the count stays 4
    // and the edits stay pending.
    dialogs.savePaths = {QString()};
    information();
    EXPECT_EQ(model().recordCount(), 4u);
    EXPECT_TRUE(window->worksheetModified());
}

TEST_F(AnalysisTest, RunningTwiceKeepsOneWindowAndRebuildsItsColumns) {
    savedOrders();
    information();
    TfrmResultsView* first = results();
    ASSERT_NE(first, nullptr);
    // Grouping set here must be gone after the rerun, because the columns are rebuilt.
    model().groupBy(0);
    preview()->book().setActiveSheet(1);
    // The preview comes to the front in between; the analysis brings the
    // results window back.
    window->dxSideBarItemClick(window->sideBar()->item(0));
    settle();
    EXPECT_TRUE(barVisible("Standard"));
    information();
    // The same window object is reused, and it becomes the active MDI child again.
    EXPECT_EQ(results(), first);
    EXPECT_EQ(resultsWindows().size(), 1);
    EXPECT_EQ(captions(), (std::vector<std::string>{"Name", "Score"}));
    EXPECT_TRUE(model().grouping().empty());
    EXPECT_TRUE(barVisible("DataSheet operations"));
    EXPECT_EQ(window->mdiArea()->activeSubWindow()->widget(), first);

    // Closed, the next analysis makes a new one.
    window->mdiArea()->activeSubWindow()->close();
    settle();
    EXPECT_EQ(results(), nullptr);
    information();
    EXPECT_NE(results(), nullptr);
    EXPECT_EQ(resultsWindows().size(), 1);
}

// The table is read under a progress window whose Cancel ends the command
// without a word and without a results window; the next run works.
TEST_F(AnalysisTest, ReadingCanBeCancelled) {
    savedOrders();
    bool pressed = false;
    // A zero-delay timer only fires once the event loop runs, which happens while the progress
    // window is up during reading; pressed proves the window was found and cancelled.
    QTimer::singleShot(0, window.get(), [&] {
        if (auto* progress = window->findChild<WorkProgress*>()) {
            progress->cancel();
            pressed = true;
        }
    });
    information();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(results(), nullptr);
    EXPECT_TRUE(window->findChildren<WorkProgress*>().isEmpty());
    // After the cancel no progress window is left and the connection is neither in progress nor
    // open.
    EXPECT_FALSE(window->adoConnection().progress());
    EXPECT_FALSE(window->adoConnection().connected());  // nothing stays open
    information();
    ASSERT_NE(results(), nullptr);
    EXPECT_EQ(model().recordCount(), 3u);
    // Even after a successful run the connection is closed again, because the grid holds copies of
    // the rows.
    EXPECT_FALSE(window->adoConnection().connected());  // the grid keeps its own rows
}

TEST_F(AnalysisTest, FooterMenuChangesTheSummaryOfItsFooter) {
    savedOrders();
    information();
    widgets::TcxGrid* grid = results()->cxgResultsView();
    // kNoGroup asks for the footer below the whole grid rather than a group footer.
    std::unique_ptr<QMenu> footer(grid->createFooterMenu(1, grid::kNoGroup, grid));
    QStringList items;
    for (QAction* a : footer->actions()) items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Sum"), QStringLiteral("Min"), QStringLiteral("Max"),
                                  QStringLiteral("Count"), QStringLiteral("Average"), QStringLiteral("None")}));
    EXPECT_TRUE(menuItem(footer.get(), QStringLiteral("Count"))->isChecked());
    menuItem(footer.get(), QStringLiteral("Sum"))->trigger();
    // Switching Qty from Count to Sum turns 3 into 3 + 5 + 2 = 10; the other footers keep
    // counting.
    EXPECT_EQ(model().footerText(1), "10");  // the count 3 became the sum
    EXPECT_EQ(model().footerText(0), "3");

    // Sum and average are offered for numbers only.
    std::unique_ptr<QMenu> text(grid->createFooterMenu(0, grid::kNoGroup, grid));
    // Region is text, so Sum is disabled while Min and Max stay usable.
    EXPECT_FALSE(menuItem(text.get(), QStringLiteral("Sum"))->isEnabled());
    EXPECT_TRUE(menuItem(text.get(), QStringLiteral("Max"))->isEnabled());

    // A group footer's menu sets the column's group summaries.
    model().groupBy(0);
    // Group level 0 here is the Region grouping just made; Max over Price gives North max($1.25,
    // $4.00) = $4.00 and South $2.50, while the grid footer still counts 3.
    std::unique_ptr<QMenu> group(grid->createFooterMenu(3, 0, grid));
    menuItem(group.get(), QStringLiteral("Max"))->trigger();
    EXPECT_EQ(model().groupFooterText(0, 3), "$4.00");  // North
    EXPECT_EQ(model().groupFooterText(1, 3), "$2.50");  // South
    EXPECT_EQ(model().footerText(3), "3");
}

TEST_F(AnalysisTest, HeaderMenuItemsAct) {
    savedOrders();
    information();
    widgets::TcxGrid* grid = results()->cxgResultsView();
    auto menu = [grid](std::size_t column) { return std::unique_ptr<QMenu>(grid->createHeaderMenu(column, grid)); };
    {
        auto m = menu(1);
        QStringList items;
        // Separators are left out so the list holds only the entries the user can pick.
        for (QAction* a : m->actions())
            if (!a->isSeparator()) items << a->text();
        EXPECT_EQ(items, (QStringList{QStringLiteral("Sort Ascending"), QStringLiteral("Sort Descending"),
                                      QStringLiteral("Clear Sorting"), QStringLiteral("Group By This Field"),
                                      QStringLiteral("Group By Box"), QStringLiteral("Footer"),
                                      QStringLiteral("Group Footers"), QStringLiteral("Remove This Column"),
                                      QStringLiteral("Field Chooser"), QStringLiteral("Alignment"),
                                      QStringLiteral("Best Fit"), QStringLiteral("Best Fit (all columns)")}));
        menuItem(m.get(), QStringLiteral("Sort Descending"))->trigger();
    }
    // Descending by Qty orders 5, 3, 2, which are records 1, 0 and 2.
    EXPECT_EQ(model().orderedRecords(), (std::vector<std::uint32_t>{1, 0, 2}));
    menuItem(menu(1).get(), QStringLiteral("Clear Sorting"))->trigger();
    EXPECT_TRUE(model().sorting().empty());
    menuItem(menu(0).get(), QStringLiteral("Group By This Field"))->trigger();
    EXPECT_TRUE(model().isGrouped(0));
    // Once a column is grouped its menu offers "Remove from grouping" in its place.
    menuItem(menu(0).get(), QStringLiteral("Remove from grouping"))->trigger();
    EXPECT_FALSE(model().isGrouped(0));

    menuItem(menu(1).get(), QStringLiteral("Group By Box"))->trigger();
    EXPECT_FALSE(grid->groupByBox()->isVisible());
    // The header menu and the toolbar's miGroupPanel button share one state, so the button
    // unchecks too.
    EXPECT_FALSE(window->item(QStringLiteral("miGroupPanel"))->isChecked());  // the button follows
    menuItem(menu(1).get(), QStringLiteral("Footer"))->trigger();
    EXPECT_FALSE(model().footerVisible());
    menuItem(menu(1).get(), QStringLiteral("Group Footers"))->trigger();
    EXPECT_FALSE(model().groupFootersVisible());

    menuItem(menu(2).get(), QStringLiteral("Remove This Column"))->trigger();
    // Removing column 2 drops When from the captions; the field chooser still lists all five
    // columns, with When unchecked, and checking it restores it.
    EXPECT_EQ(captions(), (std::vector<std::string>{"Region", "Qty", "Price", "Note"}));
    menuItem(menu(1).get(), QStringLiteral("Field Chooser"))->trigger();
    widgets::TcxFieldChooser* chooser = grid->fieldChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    ASSERT_EQ(chooser->list()->count(), 5);
    EXPECT_EQ(chooser->list()->item(2)->checkState(), Qt::Unchecked);
    chooser->list()->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(captions().size(), 5u);

    menuItem(menu(0).get(), QStringLiteral("Align Right"))->trigger();
    EXPECT_EQ(model().column(0).alignment, grid::Alignment::Right);
    menuItem(menu(0).get(), QStringLiteral("Align Center"))->trigger();
    EXPECT_EQ(model().column(0).alignment, grid::Alignment::Center);
    EXPECT_TRUE(menuItem(menu(0).get(), QStringLiteral("Align Center"))->isChecked());

    menuItem(menu(4).get(), QStringLiteral("Best Fit"))->trigger();
    // Best Fit on one column is not held to the cap used when the analysis first sized the
    // columns.
    EXPECT_GT(model().column(4).width, TfrmResultsView::kMaxColumnWidth);  // the whole note
    model().setColumnWidth(0, 5);
    model().setColumnWidth(1, 5);
    // Both columns were squeezed to 5 pixels, so widths above 20 show that every column was
    // refitted, not only column 1.
    menuItem(menu(1).get(), QStringLiteral("Best Fit (all columns)"))->trigger();
    EXPECT_GT(model().column(0).width, 20);
    EXPECT_GT(model().column(1).width, 20);
}

TEST_F(AnalysisTest, GroupingPanelExpandAllAndCollapseAll) {
    savedOrders();
    information();
    widgets::TcxGrid* grid = results()->cxgResultsView();
    EXPECT_TRUE(grid->groupByBox()->isVisible());
    // The button toggles the group-by box; the first click hides it, the second shows it again.
    clickItem("miGroupPanel");  // released
    EXPECT_FALSE(grid->groupByBox()->isVisible());
    clickItem("miGroupPanel");
    EXPECT_TRUE(grid->groupByBox()->isVisible());

    model().groupBy(0);
    model().groupBy(1);
    // Grouped by Region then Qty and collapsed, only the 2 region rows and their 2 footers show.
    EXPECT_EQ(model().lineCount(), 4u);  // two regions, collapsed, with their footers
    clickItem("miExpandAll");
    // Expanded: 2 regions, 3 Qty groups (North 3 and 2, South 5), 3 records, and a footer for each
    // of the 3 Qty groups and 2 regions.
    EXPECT_EQ(model().lineCount(), 2u + 3u + 3u + 3u + 2u);  // regions, quantities, records, their footers
    for (std::uint32_t g = 0; g < model().groupCount(); ++g) EXPECT_TRUE(model().group(g).expanded);
    clickItem("miCollapseAll");
    EXPECT_EQ(model().lineCount(), 4u);

    // Without a results window the commands do nothing.
    window->mdiArea()->closeAllSubWindows();
    settle();
    clickItem("miExpandAll");
    clickItem("miQGLook");
    // With no results window the format command opens no modal editor and the expand command acts
    // on nothing.
    EXPECT_EQ(dialogs.modals, 0);
}

TEST_F(AnalysisTest, GridPaintsWithGridmontStyle) {
    savedOrders();
    information();
    const grid::StyleSheet& sheet = results()->cxgResultsView()->styleSheet();
    // The analysis applies the Gridmont style sheet; the checks below test a few of its parts and
    // the grid model's copy, which an export reads.
    EXPECT_EQ(sheet, grid::StyleSheet::gridmontStyle());
    EXPECT_EQ(sheet.caption, "Formatting");
    EXPECT_EQ(sheet.style(StyleElement::Header).background, (grid::Rgb{219, 219, 219}));
    EXPECT_EQ(sheet.style(StyleElement::Selection).textColor, (grid::Rgb{255, 255, 255}));
    EXPECT_EQ(sheet.style(StyleElement::Footer).font, (grid::FontSpec{"Tahoma", 8, true, false}));
    EXPECT_EQ(sheet.style(StyleElement::Preview).textColor, (grid::Rgb{0, 0, 128}));
    EXPECT_EQ(model().styleSheet(), sheet);  // what an export reads

    widgets::TcxGridTableView* view = results()->cxgResultsViewDBTableView1();
    const QRect header = view->headerRect(0);
    // Points are nudged inside each area so the sampled pixel is not on a border line.
    EXPECT_EQ(pixel(header.center() + QPoint(0, 3)), QColor(219, 219, 219));
    EXPECT_EQ(pixel(view->footerRect().topLeft() + QPoint(view->footerRect().width() - 5, 5)), QColor(255, 255, 225));
    EXPECT_EQ(pixel(view->cellRect(1, 0).topLeft() + QPoint(1, 1)), QColor(255, 255, 255));
    EXPECT_EQ(pixel(QPoint(view->viewport()->width() - 3, view->viewport()->height() / 2)), QColor(215, 215, 215));
    const QImage box = results()->cxgResultsView()->groupByBox()->grab().toImage();
    EXPECT_EQ(box.pixelColor(box.width() - 3, 2), QColor(128, 128, 128));
}

TEST_F(AnalysisTest, FormatAppliesTheEditorsStylesOnOkOnly) {
    savedOrders();
    information();
    widgets::TcxGridTableView* view = results()->cxgResultsViewDBTableView1();
    const QPoint inHeader = view->headerRect(0).center() + QPoint(0, 3);

    // Cancel: the edit in the dialog changes nothing.
    dialogs.modal = [](QDialog& d) {
        auto& editor = dynamic_cast<widgets::TcxStyleSheetEditor&>(d);
        editor.setBackground(StyleElement::Header, grid::Rgb{255, 0, 0});
        return false;
    };
    clickItem("miQGLook");
    EXPECT_EQ(dialogs.modals, 1);
    // On Cancel the grid keeps its sheet and the header still paints grey.
    EXPECT_EQ(results()->cxgResultsView()->styleSheet(), grid::StyleSheet::gridmontStyle());
    EXPECT_EQ(pixel(inHeader), QColor(219, 219, 219));

    // OK: the grid shows the edited styles at once.
    dialogs.modal = [](QDialog& d) {
        auto& editor = dynamic_cast<widgets::TcxStyleSheetEditor&>(d);
        // The editor opens on the grid's current sheet.
        EXPECT_EQ(editor.styleSheet(), grid::StyleSheet::gridmontStyle());
        editor.setBackground(StyleElement::Header, grid::Rgb{255, 0, 0});
        editor.setFontSpec(StyleElement::Content, grid::FontSpec{"Tahoma", 14, false, true});
        return true;
    };
    clickItem("miQGLook");
    const grid::StyleSheet& now = results()->cxgResultsView()->styleSheet();
    EXPECT_EQ(now.style(StyleElement::Header).background, (grid::Rgb{255, 0, 0}));
    EXPECT_EQ(model().styleSheet(), now);
    EXPECT_EQ(pixel(inHeader), QColor(255, 0, 0));
    // Line height grows with the 14-point content font, showing the new font is applied to layout
    // as well as colours.
    EXPECT_GT(view->lineHeight(), 20);  // the bigger content font

    // The editor itself: its OK and Cancel buttons, a live preview.
    widgets::TcxStyleSheetEditor editor(now, window.get());
    editor.setTextColor(StyleElement::Footer, grid::Rgb{0, 128, 0});
    // The preview follows each edit before OK is pressed.
    EXPECT_EQ(editor.preview()->styleSheet().style(StyleElement::Footer).textColor, (grid::Rgb{0, 128, 0}));
    EXPECT_EQ(editor.elementList()->count(), 14);
    auto* buttons = editor.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    editor.show();
    buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    editor.show();
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // Unchecking a part leaves it to the grid's default.
    editor.selectElement(StyleElement::Header);
    // BackgroundSet unchecked leaves the Header background unset in the sheet, so the grid falls
    // back to its default.
    editor.findChild<QCheckBox*>(QStringLiteral("BackgroundSet"))->setChecked(false);
    EXPECT_FALSE(editor.styleSheet().style(StyleElement::Header).background);
}

TEST_F(AnalysisTest, FilterDropDownAndFilterBox) {
    savedOrders();
    information();
    widgets::TcxGrid* grid = results()->cxgResultsView();
    EXPECT_FALSE(grid->filterBox()->isVisible());
    grid->showFilterPopup(0, QPoint(10, 10));
    widgets::TcxFilterPopup* popup = grid->filterPopup();
    ASSERT_NE(popup, nullptr);
    QListWidget* values = popup->valueList();
    // The first entry is "(Select All)"; the distinct regions follow.
    ASSERT_EQ(values->count(), 3);  // (Select All), North, South
    EXPECT_EQ(values->item(1)->text(), QStringLiteral("North"));
    values->item(2)->setCheckState(Qt::Unchecked);
    // Unchecking one value also unchecks "(Select All)".
    EXPECT_EQ(values->item(0)->checkState(), Qt::Unchecked);
    ASSERT_TRUE(popup->apply());
    // Only the two North orders pass the filter, and the filter box appears with the condition
    // text.
    EXPECT_EQ(model().recordCount(), 2u);
    EXPECT_TRUE(grid->filterBox()->isVisible());
    EXPECT_EQ(grid->filterBox()->textLabel()->text(), QStringLiteral("[Region] = 'North'"));

    // A condition that does not fit the column's type keeps the drop-down open.
    grid->showFilterPopup(1, QPoint(10, 10));
    popup = grid->filterPopup();
    // The operator box lists each operator one place after its FilterOp value.
    popup->operatorBox(0)->setCurrentIndex(static_cast<int>(grid::FilterOp::Greater) + 1);
    popup->operandEdit(0)->setText(QStringLiteral("lots"));
    // "lots" is not a number for the numeric Qty column, so apply fails, shows the error label and
    // keeps the popup open.
    EXPECT_FALSE(popup->apply());
    EXPECT_TRUE(popup->errorLabel()->isVisibleTo(popup));
    popup->operandEdit(0)->setText(QStringLiteral("2"));
    EXPECT_TRUE(popup->apply());
    // Among the North orders (Qty 3 and 2) only 3 is greater than 2; both conditions show joined
    // by "and".
    EXPECT_EQ(model().recordCount(), 1u);
    EXPECT_EQ(grid->filterBox()->textLabel()->text(), QStringLiteral("[Region] = 'North' and [Qty] > 2"));

    grid->filterBox()->clearButton()->click();
    // The filter box's clear button removes every condition and hides the box.
    EXPECT_FALSE(model().filtered());
    EXPECT_FALSE(grid->filterBox()->isVisible());
    EXPECT_EQ(model().recordCount(), 3u);
}

TEST_F(AnalysisTest, TypingSearchesTheFocusedColumnAndClicksSort) {
    savedOrders();
    information();
    widgets::TcxGridTableView* view = results()->cxgResultsViewDBTableView1();
    view->setFocus();
    view->setFocusedColumn(0);
    QTest::keyClicks(view, QStringLiteral("so"));
    EXPECT_EQ(view->searchText(), QStringLiteral("so"));
    EXPECT_EQ(view->focusedLine(), 1u);  // South
    // A key that would leave no match is dropped and the search text stays "so".
    QTest::keyClick(view, Qt::Key_X);    // no region begins with "sox": ignored
    EXPECT_EQ(view->searchText(), QStringLiteral("so"));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(view->searchText().isEmpty());

    // Clicking a header sorts by it; again the other way; Shift adds a column.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->headerRect(1).center() - QPoint(10, 0));
    // The first click sorts ascending, the second flips the same key, and a Shift-click appends a
    // second key instead of replacing the first.
    EXPECT_EQ(model().sorting(), (std::vector<grid::SortKey>{{1, false}}));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->headerRect(1).center() - QPoint(10, 0));
    EXPECT_EQ(model().sorting(), (std::vector<grid::SortKey>{{1, true}}));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      view->headerRect(0).center() - QPoint(10, 0));
    EXPECT_EQ(model().sorting(), (std::vector<grid::SortKey>{{1, true}, {0, false}}));

    // Grouped: the keyboard opens and closes a group row.
    model().groupBy(0);
    view->setFocusedLine(0);
    // On a group row Right expands and Left collapses; the expand button does the same by mouse.
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_TRUE(model().group(0).expanded);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_FALSE(model().group(0).expanded);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->expandButtonRect(0).center());
    EXPECT_TRUE(model().group(0).expanded);
}

// Export to Excel: the save dialog's name with .xls, every group expanded,
// what the grid shows in the file; cancel does nothing; a file that cannot be
// made is reported with the reason; lines beyond a sheet are counted.
TEST_F(AnalysisTest, ExportToExcelWritesWhatTheGridShows) {
    savedOrders();
    information();
    // Grouped by Region and left collapsed; the export must still write every record, so it
    // expands all groups.
    model().groupBy(0);  // by Region, collapsed
    model().setFooterSummary(1, SummaryKind::Sum);

    const int before = dialogs.saveDialogs;
    // An empty path cancels the dialog: one save dialog shown, nothing written.
    dialogs.savePaths = {QString()};
    clickItem("miExp2XL");
    EXPECT_EQ(dialogs.saveDialogs, before + 1);
    EXPECT_EQ(dialogs.lastFilter, QStringLiteral("Excel files (*.xls)"));

    // The ".txt" name is changed to ".xls" and the sheet is named after the file's base name.
    dialogs.savePaths = {tempPath(QStringLiteral("by region.txt"))};
    clickItem("miExp2XL");
    EXPECT_TRUE(dialogs.messages.isEmpty());
    for (std::uint32_t g = 0; g < model().groupCount(); ++g) EXPECT_TRUE(model().group(g).expanded);
    TcxSpreadSheetBook exported;
    exported.loadFromFile(tempPath(QStringLiteral("by region.xls")).toStdString(), biff8());
    EXPECT_EQ(exported.sheet(0).name(), "by region");
    EXPECT_EQ(exported.cellValue(0, 0, 0).text(), "Qty");  // the first caption, over the group indent
    EXPECT_EQ(exported.cellValue(0, 1, 1).text(), "Region : North (2 records)");
    EXPECT_EQ(exported.cellValue(0, 1, 2).number(), 3.0);
    // Row 0 holds the captions and grid lines follow from row 1, so the footer row index is
    // lineCount + 1.
    const int footer = static_cast<int>(model().lineCount()) + 1;
    // The footer carries the Qty sum chosen above, 3 + 5 + 2 = 10.
    EXPECT_EQ(exported.cellValue(0, 0, footer).number(), 10.0);  // the sum of Qty

    // The folder does not exist, so creating the file fails and a critical message carries the
    // reason.
    dialogs.savePaths = {tempPath(QStringLiteral("no/such/folder.xls"))};
    clickItem("miExp2XL");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(
        dialogs.messages[0].text.startsWith(QStringLiteral("Can't create the export output file\n\rCannot save file")))
        << dialogs.messages[0].text.toStdString();

    grid::GridData many({{"N", tables::FieldType::Numeric}});
    // 70,000 rows give 70,000 grid lines; with the caption row and the footer that is 70,002, and
    // 70,002 - 65,536 = 4,466 lines are left out.
    for (int i = 0; i < 70000; ++i) many.appendRow({grid::GridValue::ofNumber(i)});
    // rebuild replaces the grid's data in place, so the export acts on the large table without a
    // new analysis.
    results()->rebuild(std::move(many));
    dialogs.savePaths = {tempPath(QStringLiteral("many.xls"))};
    clickItem("miExp2XL");
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[1].caption, kGridmont);
    EXPECT_EQ(dialogs.messages[1].text.toStdString(),
              "The grid has 70,002 lines; an Excel worksheet holds 65,536. The last 4,466 lines were left out of " +
                  tempPath(QStringLiteral("many.xls")).toStdString() + ".");
}

}  // namespace
}  // namespace gridmont::app::test
