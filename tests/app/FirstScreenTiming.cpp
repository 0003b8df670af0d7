// A measurement, not a test: how long Open takes to show the first screen of
// a large workbook, and how long a jump to its end and a repaint take. Run by
// tools/first_screen.sh (disabled in ctest; prints figures, asserts no time).
#include "ShellFixture.h"

#include "app/WorkbookFormat.h"
#include "platform/widgets/SheetGrid.h"
#include "platform/widgets/SpreadSheetBookView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

namespace gridmont::app::test {
namespace {

IcxBookFormat& biff8() {
    static TBiff8Format format;
    return format;
}

class FirstScreen : public ShellFixture {
protected:
    FirstScreen() : ShellFixture(&biff8()) {}
};

TEST_F(FirstScreen, DISABLED_OfTheFileInGRIDMONT_BIG_FILE) {
    const QString path = qEnvironmentVariable("GRIDMONT_BIG_FILE");
    if (path.isEmpty()) GTEST_SKIP() << "set GRIDMONT_BIG_FILE";
    dialogs.openPaths = {path};
    QElapsedTimer timer;
    timer.start();
    window->miOpenClick();
    ASSERT_NE(preview(), nullptr);
    widgets::TcxSheetGrid* grid = preview()->cxssbImportXL()->grid();
    grid->viewport()->repaint();  // the first screen, drawn now
    const qint64 firstScreen = timer.elapsed();
    ASSERT_TRUE(dialogs.messages.isEmpty());

    timer.restart();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    grid->viewport()->repaint();
    const qint64 toEnd = timer.elapsed();
    const int endRow = grid->activeRow() + 1;

    timer.restart();
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(grid, Qt::Key_PageUp);
        grid->viewport()->repaint();
    }
    const qint64 pages = timer.elapsed();
    std::printf(
        "first screen %lld ms (Open: probe, load, first paint); Ctrl+End and repaint %lld ms; "
        "100 x (Page Up + repaint) %lld ms; cells drawn per screen %d; Ctrl+End reached row %d\n",
        static_cast<long long>(firstScreen), static_cast<long long>(toEnd), static_cast<long long>(pages),
        grid->lastPaintedCells(), endRow);
}

}  // namespace
}  // namespace gridmont::app::test
