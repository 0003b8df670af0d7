// A measurement, not a test: how long the analysis of a large worksheet
// takes from the command to the first screen of the results window, and how
// long grouping, expanding and repainting take there. Run by
// bench/analysis_first_screen.sh (disabled in ctest; prints figures, asserts
// no time).
#include "ShellFixture.h"

#include "app/WorkbookFormat.h"
#include "app/windows/TfrmResultsView.h"
#include "platform/grid/GridView.h"
#include "platform/tables/Database.h"
#include "platform/widgets/ResultsGrid.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QScrollBar>

#include <cstdio>

namespace gridmont::app::test {
namespace {

// A function-local static, so a single format object outlives every test and the fixture can keep
// a pointer to it.
IcxBookFormat& biff8() {
    static TBiff8Format format;
    return format;
}

class AnalysisFirstScreen : public ShellFixture {
protected:
    AnalysisFirstScreen() : ShellFixture(&biff8()) {}
};

// The DISABLED_ prefix keeps gtest from running this unless disabled tests are asked for; without
// GRIDMONT_BIG_FILE it skips instead of failing.
TEST_F(AnalysisFirstScreen, DISABLED_OfTheFileInGRIDMONT_BIG_FILE) {
    const QString path = qEnvironmentVariable("GRIDMONT_BIG_FILE");
    if (path.isEmpty()) GTEST_SKIP() << "set GRIDMONT_BIG_FILE";
    // miOpenClick takes the path from the scripted dialogs; settle() lets the preview appear
    // before any timing starts.
    dialogs.openPaths = {path};
    window->miOpenClick();
    settle();
    ASSERT_NE(preview(), nullptr);

    QElapsedTimer timer;
    timer.start();
    // Side bar item 1 starts the analysis; the clock runs from here until the results window's
    // first repaint.
    window->dxSideBarItemClick(window->sideBar()->item(1));
    auto* results = qobject_cast<TfrmResultsView*>(window->state().results.data());
    // If no results window came, the joined message texts show what the application reported
    // instead.
    ASSERT_NE(results, nullptr) << messageTexts().join(QLatin1Char('|')).toStdString();
    widgets::TcxGridTableView* view = results->cxgResultsViewDBTableView1();
    // repaint() paints at once rather than queueing, so the measured time includes the paint.
    view->viewport()->repaint();  // the first screen, drawn now
    const qint64 firstScreen = timer.elapsed();
    grid::GridView& model = *results->model();

    timer.restart();
    model.groupBy(1);
    model.groupBy(3);
    view->viewport()->repaint();
    const qint64 grouped = timer.elapsed();

    timer.restart();
    window->item(QStringLiteral("miExpandAll"))->trigger();
    view->viewport()->repaint();
    const qint64 expanded = timer.elapsed();

    timer.restart();
    for (int i = 0; i < 100; ++i) {
        // Positions 0, 600, … 59400, each painted before the next jump.
        view->verticalScrollBar()->setValue(i * 600);
        view->viewport()->repaint();
    }
    const qint64 scrolled = timer.elapsed();
    // Bytes a cell is model.bytes() over rows times columns, e.g. 1,000,000 bytes for 10,000 rows
    // x 10 columns prints 10.0.
    std::printf(
        "%zu records x %zu columns: first screen %lld ms (Information: read, copy, widths, first paint); "
        "group by two columns + repaint %lld ms (%zu groups); Expand All + repaint %lld ms (%zu lines); "
        "100 x (scroll 600 lines + repaint) %lld ms; lines drawn per screen %d; model %.1f bytes a cell\n",
        model.data().rowCount(), model.columnCount(), static_cast<long long>(firstScreen),
        static_cast<long long>(grouped), model.groupCount(), static_cast<long long>(expanded), model.lineCount(),
        static_cast<long long>(scrolled), view->lastPaintedLines(),
        static_cast<double>(model.bytes()) / static_cast<double>(model.data().rowCount() * model.columnCount()));

    // The same steps one by one (warm file cache).
    timer.restart();
    // The timer is restarted once for all five steps, so each tN is cumulative and the report
    // prints differences.
    const std::string file = path.toStdString();
    const auto names = tables::tableNames(file);
    const qint64 tNames = timer.elapsed();
    tables::Connection connection;
    connection.setConnectionString(tables::makeConnectionString(file));
    connection.open();
    const qint64 tRead = timer.elapsed();
    // The first table is copied into grid data before the connection closes.
    grid::GridData rows = grid::GridData::fromTable(connection.workbook(), connection.tables().at(0));
    connection.close();
    const qint64 tCopy = timer.elapsed();
    results->rebuild(std::move(rows));
    const qint64 tRebuild = timer.elapsed();
    view->viewport()->repaint();
    const qint64 tPaint = timer.elapsed();
    // Each step is the difference of two cumulative readings, e.g. tRead - tNames for reading the
    // workbook alone.
    std::printf(
        "steps: table names %lld ms, read workbook %lld ms, copy the table %lld ms, "
        "rebuild (widths, counts) %lld ms, paint %lld ms\n",
        static_cast<long long>(tNames), static_cast<long long>(tRead - tNames), static_cast<long long>(tCopy - tRead),
        static_cast<long long>(tRebuild - tCopy), static_cast<long long>(tPaint - tRebuild));
}

}  // namespace
}  // namespace gridmont::app::test
