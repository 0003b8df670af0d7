// The spreadsheet widget over a book: what it draws where, navigation,
// editing through typed input, and that a 65,536-row sheet only costs its
// visible cells.
#include "platform/widgets/CellPainter.h"
#include "platform/widgets/CellText.h"
#include "platform/widgets/SheetGrid.h"
#include "platform/widgets/SpreadSheetBookView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace gridmont::widgets {
namespace {

class GridTest : public ::testing::Test {
protected:
    GridTest() {
        view.resize(800, 500);
        view.show();
        QApplication::processEvents();
    }
    TcxSpreadSheetBook& book() { return view.book(); }
    TcxSheetGrid& grid() { return *view.grid(); }
    QImage paint() {
        grid().bookChanged();
        QImage image(grid().viewport()->size(), QImage::Format_RGB32);
        grid().viewport()->render(&image);
        return image;
    }
    TcxSpreadSheetBookView view;
};

TEST_F(GridTest, SolidFillIsDrawnInsideTheCell) {
    TcxSSCellStyleRec red = book().defaultStyle();
    red.FillStyle = TcxSSFillStyle::fsSolid;
    red.FillBackground = 2;  // palette entry 2 of the default palette
    const StyleId id = book().styles().intern(red);
    book().sheet(0).setCellStyle(1, 1, id);
    const QColor expected = paletteColor(book().palette(), 2);
    ASSERT_NE(expected, QColor(Qt::white));
    const QImage image = paint();
    const QRect cell = grid().cellRect(1, 1);
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_EQ(QColor(image.pixel(cell.center())), expected);
    EXPECT_EQ(QColor(image.pixel(grid().cellRect(2, 1).center())), QColor(Qt::white));
}

// A number, date or time wider than its column shows "#" across the cell,
// never a clipped value; a General number first gives up digits; texts
// still run on; a format's colour is drawn.
TEST_F(GridTest, NumbersTooWideShowHashesAndColoursAreDrawn) {
    IcxBookSheet& sheet = book().sheet(0);
    for (int c = 1; c <= 4; ++c) sheet.setColumnSize(c, 40, true, true);
    auto formatted = [&](int col, double value, const char* code) {
        sheet.setCellNumber(col, 0, value);
        TcxCellFormatChange change;
        change.formatCode = code;
        book().applyCellFormat(0, {col, 0, col, 0}, change);
    };
    formatted(1, 44213, "dd/mm/yyyy");       // B1: 17/01/2021
    formatted(2, 2002.02, "\"$\"#,##0.00");  // C1
    formatted(3, 1.0 / 3, "General");        // D1
    formatted(4, 7, "[Red]0");               // E1
    sheet.setCellText(5, 0, "a text that runs on over its empty neighbours");
    const QImage image = paint();

    const QFontMetrics metrics(cellFont(*book().defaultStyle().Font));
    for (int col : {1, 2}) {
        const QRect cell = grid().cellRect(col, 0);
        const int room = cell.adjusted(2, 1, -3, -2).width();
        const CellText shown = fittedCellText(book(), 0, col, 0, metrics, room);
        EXPECT_TRUE(shown.hashes) << col;
        EXPECT_EQ(shown.text, QString(shown.text.size(), QLatin1Char('#'))) << col;
        EXPECT_LE(metrics.horizontalAdvance(shown.text), room);
        EXPECT_GT(metrics.horizontalAdvance(shown.text + QLatin1Char('#')), room);
        // What the grid drew in the cell is exactly that run of #'s.
        QImage expected(image.size(), image.format());
        expected.fill(Qt::white);
        QPainter p(&expected);
        p.setFont(cellFont(*book().defaultStyle().Font));
        p.setPen(Qt::black);
        const QRect text = cell.adjusted(2, 1, -3, -2);
        p.drawText(text, int(Qt::AlignRight | Qt::AlignBottom), shown.text);
        p.end();
        EXPECT_EQ(image.copy(text), expected.copy(text)) << "column " << col;
    }
    const CellText third = fittedCellText(book(), 0, 3, 0, metrics, grid().cellRect(3, 0).width() - 5);
    EXPECT_FALSE(third.hashes);
    EXPECT_TRUE(third.text.startsWith(QStringLiteral("0.33"))) << third.text.toStdString();
    EXPECT_EQ(fittedCellText(book(), 0, 3, 0, metrics, 1000).text, QStringLiteral("0.333333333"));

    const QRect red = grid().cellRect(4, 0);
    bool redDrawn = false;
    for (int x = red.left(); x < red.right(); ++x)
        for (int y = red.top(); y < red.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            redDrawn = redDrawn || (c.red() > 200 && c.green() < 80 && c.blue() < 80);
        }
    EXPECT_TRUE(redDrawn);
    // The text runs on: some of it is drawn in the next (empty) column.
    const QRect next = grid().cellRect(6, 0).adjusted(1, 1, -2, -2);
    bool inked = false;
    for (int x = next.left(); x < next.right(); ++x)
        for (int y = next.top(); y < next.bottom(); ++y) inked = inked || image.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(inked);
}

TEST_F(GridTest, HiddenColumnsAndMergesShapeTheCells) {
    IcxBookSheet& sheet = book().sheet(0);
    sheet.setColumnSize(1, 80, true, false);  // B hidden
    sheet.setRowSize(2, 40, true, true);      // row 3 is 40 px
    sheet.mergeRange(CellRange{3, 0, 4, 1});  // D1:E2
    grid().bookChanged();
    EXPECT_TRUE(grid().cellRect(1, 0).isEmpty());
    EXPECT_EQ(grid().cellRect(2, 0).left(), grid().cellRect(0, 0).right() + 1);
    EXPECT_EQ(grid().cellRect(0, 2).height(), 40);
    const QRect merged = grid().cellRect(3, 0);
    EXPECT_EQ(merged, grid().cellRect(4, 1));
    EXPECT_EQ(merged.width(), sheet.columnWidth(3) + sheet.columnWidth(4));
    EXPECT_EQ(merged.height(), sheet.rowHeight(0) + sheet.rowHeight(1));

    // Moving right from A1 skips the hidden column.
    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_Right);
    EXPECT_EQ(grid().activeColumn(), 2);
}

TEST_F(GridTest, TypingEditsThroughTypedInputAsOneUndoableStep) {
    grid().setFocus();
    QTest::keyClicks(&grid(), QStringLiteral("12.5"));
    ASSERT_TRUE(grid().isEditing());
    QTest::keyClick(grid().editor(), Qt::Key_Return);
    EXPECT_EQ(book().cellValue(0, 0, 0), Value(12.5));
    EXPECT_EQ(book().undoCount(), 1);
    EXPECT_EQ(grid().activeRow(), 1);
    EXPECT_EQ(view.addressLabel()->text(), QStringLiteral("A2"));

    // Esc leaves the cell as it was.
    QTest::keyClicks(&grid(), QStringLiteral("abc"));
    QTest::keyClick(grid().editor(), Qt::Key_Escape);
    EXPECT_TRUE(book().cellValue(0, 0, 1).isEmpty());
    EXPECT_EQ(book().undoCount(), 1);

    // The formula bar shows and takes the active cell's text.
    view.formulaEdit()->setText(QStringLiteral("=A1*2"));
    QTest::keyClick(view.formulaEdit(), Qt::Key_Return);
    EXPECT_EQ(book().cellValue(0, 0, 1), Value(25.0));
    grid().setActiveCell(0, 1);
    EXPECT_EQ(view.formulaEdit()->text(), QStringLiteral("=A1*2"));
    EXPECT_EQ(book().undoCount(), 2);
}

// Keys the in-cell editor does not use itself (Shift, Ctrl, Alt) used to be
// handed back and forth between the editor and the grid until the stack
// overflowed; every capital letter or "+", "(", "$" typed into a cell did it.
TEST_F(GridTest, ModifierKeysWhileEditingInTheCell) {
    grid().setFocus();
    QTest::keyClicks(&grid(), QStringLiteral("x"));
    ASSERT_TRUE(grid().isEditing());
    QLineEdit* editor = grid().editor();
    for (Qt::Key modifier : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_CapsLock}) {
        QTest::keyPress(editor, modifier);
        QTest::keyRelease(editor, modifier);
    }
    // The same keys sent to the grid while the editor is open.
    QTest::keyPress(&grid(), Qt::Key_Shift);
    QTest::keyRelease(&grid(), Qt::Key_Shift);
    editor->clear();
    const struct {
        QString typed;
        Value expected;
    } cases[] = {
        {QStringLiteral("Hello World"), Value(std::string("Hello World"))},
        {QStringLiteral("=SUM(1,2)*2+(50%)"), Value(6.5)},
        {QStringLiteral("=$B$1+1"), Value(1.0)},
        {QStringLiteral("=IF(TRUE,\"A:B\",0)"), Value(std::string("A:B"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        grid().setActiveCell(0, 0);
        QTest::keyClicks(&grid(), c.typed.left(1), c.typed.at(0).isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_TRUE(grid().isEditing());
        for (QChar ch : c.typed.mid(1)) {
            // Shift goes down and up around every character that needs it, as on a keyboard.
            const bool shifted = ch.isUpper() || QStringLiteral("+*():$%\"").contains(ch);
            if (shifted) QTest::keyPress(editor, Qt::Key_Shift);
            QTest::keyClicks(editor, QString(ch), shifted ? Qt::ShiftModifier : Qt::NoModifier);
            if (shifted) QTest::keyRelease(editor, Qt::Key_Shift);
        }
        EXPECT_EQ(editor->text(), c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_FALSE(grid().isEditing());
        EXPECT_EQ(book().cellValue(0, 0, 0), c.expected);
    }
}

// A row whose height was never set grows to fit its largest font and its
// wrapped texts; a set height stays, and default-font cells change nothing.
TEST_F(GridTest, RowsOfDefaultHeightFitTheirCells) {
    IcxBookSheet& sheet = book().sheet(0);
    const int base = sheet.defaultRowHeight();
    TcxSSFontRec big = *book().defaultStyle().Font;
    big.Size = 14;
    TcxSSCellStyleRec large = book().defaultStyle();
    large.Font = book().styles().font(big);
    const StyleId largeId = book().styles().intern(large);
    TcxSSCellStyleRec wrapped = book().defaultStyle();
    wrapped.WordBreak = true;
    const StyleId wrappedId = book().styles().intern(wrapped);

    sheet.setCellText(0, 0, "default font");
    sheet.setCellText(1, 1, "fourteen points");
    sheet.setCellStyle(1, 1, largeId);
    sheet.setCellText(1, 2, "a wrapped text that takes several lines in a narrow column");
    sheet.setCellStyle(1, 2, wrappedId);
    sheet.setCellText(1, 3, "fourteen points, height set");
    sheet.setCellStyle(1, 3, largeId);
    sheet.setRowSize(3, 15, true, true);
    // A file's row whose height was not set by hand: it grows as well.
    sheet.setCellText(1, 4, "fourteen points in a file's row");
    sheet.setCellStyle(1, 4, largeId);
    sheet.setRowSize(4, 15, false, true);
    sheet.setRowFitsCells(4);
    grid().bookChanged();

    EXPECT_EQ(grid().cellRect(0, 0).height(), base);
    const int fontHeight = QFontMetrics(cellFont(big)).height();
    EXPECT_GE(grid().cellRect(1, 1).height(), fontHeight);
    EXPECT_GT(grid().cellRect(1, 1).height(), base);
    const int line = QFontMetrics(cellFont(*book().defaultStyle().Font)).height();
    EXPECT_GE(grid().cellRect(1, 2).height(), 3 * line) << "a sliver no more";
    EXPECT_EQ(grid().cellRect(1, 3).height(), 15);
    EXPECT_GE(grid().cellRect(1, 4).height(), fontHeight);
    // The rows below follow the taller ones.
    EXPECT_EQ(grid().cellRect(0, 4).top(), grid().cellRect(1, 3).bottom() + 1);
    // An edit that shortens the text shrinks its row again.
    book().setCellText(0, 1, 2, "short");
    EXPECT_LT(grid().cellRect(1, 2).height(), 2 * line);
}

// Rotated text (XF rotation 1-90 up, 91-180 down) and stacked letters (255)
// are drawn turned: the inked area of a long word stands upright.
TEST_F(GridTest, TurnedTextIsDrawnTurned) {
    IcxBookSheet& sheet = book().sheet(0);
    sheet.setColumnSize(1, 120, true, true);
    const auto inkedSize = [&](std::uint8_t rotation) {
        TcxSSCellStyleRec style = book().defaultStyle();
        style.Rotation = rotation;
        style.HorzTextAlign = TcxHorzTextAlign::haCenter;
        style.VertTextAlign = TcxVertTextAlign::vaCenter;
        sheet.setCellText(1, 1, "WWWWWWW");
        sheet.setCellStyle(1, 1, book().styles().intern(style));
        const QImage image = paint();
        const QRect cell = grid().cellRect(1, 1);
        int left = cell.right(), right = cell.left(), top = cell.bottom(), bottom = cell.top();
        for (int y = cell.top() + 1; y < cell.bottom() - 1; ++y)
            for (int x = cell.left() + 1; x < cell.right() - 1; ++x)
                if (qGray(image.pixel(x, y)) < 100) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        return QSize(right - left + 1, bottom - top + 1);
    };
    const QSize flat = inkedSize(0);
    EXPECT_GT(flat.width(), 2 * flat.height());
    for (std::uint8_t rotation : {std::uint8_t(90), std::uint8_t(180), std::uint8_t(255)}) {
        SCOPED_TRACE(int(rotation));
        const QSize upright = inkedSize(rotation);
        EXPECT_GT(upright.height(), 2 * upright.width());
        EXPECT_GT(grid().cellRect(1, 1).height(), flat.width()) << "the row grew to hold it";
    }
    const QSize slanted = inkedSize(45);
    EXPECT_GT(slanted.height(), 2 * flat.height());
    EXPECT_GT(slanted.width(), 2 * flat.height());
}

TEST_F(GridTest, ShiftArrowsExtendTheSelection) {
    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&grid(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&grid(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(book().selection(0), (CellRange{0, 0, 1, 2}));
    QTest::keyClick(&grid(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(book().selection(0), (CellRange{0, 0, 0, 0}));
}

TEST_F(GridTest, TabsFollowTheVisibleSheets) {
    book().addSheet("Second", false);
    book().addSheet("Secret", false);
    book().setSheetVisible(2, false);
    view.refresh();
    EXPECT_EQ(view.tabCaptions(), (QStringList{QStringLiteral("Sheet1"), QStringLiteral("Second")}));
    book().sheet(1).setCellText(0, 0, "on the second sheet");
    view.tabs()->setCurrentIndex(1);
    EXPECT_EQ(book().activeSheetIndex(), 1);
    EXPECT_EQ(grid().sheet(), 1);
    EXPECT_EQ(view.formulaEdit()->text(), QStringLiteral("on the second sheet"));
}

// 65,535 rows x 20 columns: jumping to the end draws a screenful of cells,
// the same as at the top.
TEST_F(GridTest, BigSheetDrawsOnlyVisibleCells) {
    IcxBookSheet& sheet = book().sheet(0);
    for (int r = 0; r < 65535; ++r)
        for (int c = 0; c < 20; ++c) sheet.setCellNumber(c, r, r * 20.0 + c);
    sheet.setExtent(20, 65535);
    view.refresh();
    paint();
    const int atTop = grid().lastPaintedCells();
    EXPECT_GT(atTop, 20);
    EXPECT_LT(atTop, 2000);
    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid().activeRow(), 65534);
    EXPECT_EQ(grid().activeColumn(), 19);
    paint();
    EXPECT_FALSE(grid().cellRect(19, 65534).isEmpty());
    EXPECT_GT(grid().lastPaintedCells(), 20);
    EXPECT_LT(grid().lastPaintedCells(), 2000);
    EXPECT_EQ(view.addressLabel()->text(), QStringLiteral("T65535"));
}

}  // namespace
}  // namespace gridmont::widgets
