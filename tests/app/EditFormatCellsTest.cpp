// Format Cells: the dialog's pages start from the active cell's style, the
// number page's sample follows the chosen format, confirming applies exactly
// what was changed to the whole selection as one undo step, cancelling
// changes nothing.
#include "ScriptedDialogs.h"
#include "book/BookSnapshot.h"

#include "app/WorkbookFormat.h"
#include "app/commands/CellClipboard.h"
#include "app/commands/EditCommands.h"
#include "app/windows/TdlgFormatCells.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace gridmont::app::test {
namespace {

using gridmont::testing::sameSnapshot;
using gridmont::testing::snapshot;

// Runs `fill` on the Format Cells dialog once it is open, then presses OK
// (accept) or Cancel.
void whenDialogOpens(std::function<void(TdlgFormatCells&)> fill, bool accept) {
    QTimer::singleShot(0, [fill = std::move(fill), accept] {
        TdlgFormatCells* dialog = qobject_cast<TdlgFormatCells*>(QApplication::activeModalWidget());
        if (!dialog) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<TdlgFormatCells*>(w); d && d->isVisible()) dialog = d;
        }
        if (!dialog) {
            ADD_FAILURE() << "the Format Cells dialog did not open";
            return;
        }
        EXPECT_TRUE(dialog->isModal());
        fill(*dialog);
        accept ? dialog->accept() : dialog->reject();
    });
}

void pick(QComboBox* box, int value) {
    const int index = box->findData(value);
    ASSERT_GE(index, 0) << value;
    box->setCurrentIndex(index);
}

// The choices of every page, set as a user would.
struct Choices {
    std::uint16_t format = 10;  // 0.00%
    TcxHorzTextAlign horz = TcxHorzTextAlign::haCenter;
    TcxVertTextAlign vert = TcxVertTextAlign::vaTop;
    bool wrap = true;
    TcxSSFontRec font{"Arial", 10, kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut, 1, 14};
    std::array<TcxSSCellBorder, 4> borders{{{TcxSSEdgeLineStyle::lsThin, 3},
                                            {TcxSSEdgeLineStyle::lsMedium, 4},
                                            {TcxSSEdgeLineStyle::lsDashed, 5},
                                            {TcxSSEdgeLineStyle::lsDouble, 6}}};
    TcxSSFillStyle fill = TcxSSFillStyle::fsGray50;
    std::uint16_t fore = 12;
    std::uint16_t back = 13;

    void setOn(TdlgFormatCells& d) const {
        ASSERT_TRUE(d.selectFormat(format));
        pick(d.horzAlign(), int(horz));
        pick(d.vertAlign(), int(vert));
        d.wordWrap()->setChecked(wrap);
        d.fontName()->setCurrentText(QString::fromStdString(font.Name));
        d.fontSize()->setValue(font.Size);
        for (std::uint8_t bit : {kFontBold, kFontItalic, kFontUnderline, kFontStrikeOut})
            d.fontStyle(bit)->setChecked(font.Style & bit);
        pick(d.fontColor(), font.FontColor);
        for (int side = 0; side < 4; ++side) {
            pick(d.borderStyle(BorderSide(side)), int(borders[side].Style));
            pick(d.borderColor(BorderSide(side)), borders[side].Color);
        }
        pick(d.fillStyle(), int(fill));
        pick(d.fillForeground(), fore);
        pick(d.fillBackground(), back);
    }

    void expectOn(const TcxSSCellStyleRec& s, const char* where) const {
        EXPECT_EQ(s.Format, format) << where;
        EXPECT_EQ(s.HorzTextAlign, horz) << where;
        EXPECT_EQ(s.VertTextAlign, vert) << where;
        EXPECT_EQ(s.WordBreak, wrap) << where;
        ASSERT_NE(s.Font, nullptr) << where;
        EXPECT_EQ(s.Font->Name, font.Name) << where;
        EXPECT_EQ(s.Font->Size, font.Size) << where;
        EXPECT_EQ(s.Font->Style, font.Style) << where;
        EXPECT_EQ(s.Font->FontColor, font.FontColor) << where;
        for (int side = 0; side < 4; ++side) EXPECT_EQ(s.Borders[side], borders[side]) << where << " side " << side;
        EXPECT_EQ(s.FillStyle, fill) << where;
        EXPECT_EQ(s.FillForeground, fore) << where;
        EXPECT_EQ(s.FillBackground, back) << where;
    }
};

class EditFormatCellsTest : public ::testing::Test {
protected:
    EditFormatCellsTest() {
        book.sheet(0).setCellNumber(1, 1, 0.5);   // B2
        book.sheet(0).setCellText(2, 2, "text");  // C3
        book.setSelection(0, {1, 1, 2, 2});       // B2:C3
    }
    void formatCells() { runEditCommand(EditCommand::FormatCells, context); }

    TcxSpreadSheetBook book;
    ScriptedDialogs dialogs;
    SystemClipboard clipboard;
    EditContext context{book, dialogs, clipboard, nullptr, std::nullopt};
};

// Every page set, OK: the whole selection takes every choice, in one undo
// step that undo and redo swap.
TEST_F(EditFormatCellsTest, ConfirmAppliesEveryPageToTheSelection) {
    const Choices choices;
    const std::string before = snapshot(book);
    whenDialogOpens([&](TdlgFormatCells& d) { choices.setOn(d); }, true);
    formatCells();

    for (int col = 1; col <= 2; ++col)
        for (int row = 1; row <= 2; ++row)
            choices.expectOn(book.sheet(0).cellStyle(col, row), gridmont::cellName(col, row).c_str());
    EXPECT_EQ(book.sheet(0).cellStyleId(0, 0), book.defaultStyleId()) << "outside the selection";
    EXPECT_EQ(book.displayText(0, 1, 1), "50.00%");
    ASSERT_EQ(book.undoCount(), 1);

    const std::string after = snapshot(book);
    book.undo();
    EXPECT_TRUE(sameSnapshot(before, snapshot(book)));
    book.redo();
    EXPECT_TRUE(sameSnapshot(after, snapshot(book)));
}

// Every page set, saved as BIFF8 and loaded again: the styles come back, and
// cells outside the selection keep the default style.
TEST_F(EditFormatCellsTest, ChoicesSurviveSaveAndReload) {
    const Choices choices;
    whenDialogOpens([&](TdlgFormatCells& d) { choices.setOn(d); }, true);
    formatCells();
    ASSERT_EQ(book.undoCount(), 1);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("formatted.xls")).toStdString();
    TBiff8Format format;
    book.saveToFile(path, format);
    EXPECT_FALSE(book.isModified());

    TcxSpreadSheetBook loaded;
    loaded.loadFromFile(path, format);
    for (int col = 1; col <= 2; ++col)
        for (int row = 1; row <= 2; ++row)
            choices.expectOn(loaded.sheet(0).cellStyle(col, row), gridmont::cellName(col, row).c_str());
    EXPECT_EQ(loaded.displayText(0, 1, 1), "50.00%");
    EXPECT_EQ(loaded.displayText(0, 2, 2), "text");
    EXPECT_EQ(loaded.sheet(0).cellStyle(0, 0), loaded.defaultStyle());
    EXPECT_EQ(loaded.sheet(0).cellStyle(3, 3), loaded.defaultStyle());
}

// Cancel, or OK without touching anything: no change, no undo step.
TEST_F(EditFormatCellsTest, CancelOrNoChoiceChangesNothing) {
    const std::string before = snapshot(book);
    whenDialogOpens([](TdlgFormatCells& d) { Choices{}.setOn(d); }, false);
    formatCells();
    EXPECT_TRUE(sameSnapshot(before, snapshot(book)));
    EXPECT_EQ(book.undoCount(), 0);

    whenDialogOpens([](TdlgFormatCells&) {}, true);
    formatCells();
    EXPECT_TRUE(sameSnapshot(before, snapshot(book)));
    EXPECT_EQ(book.undoCount(), 0);
}

// Only what the user changed reaches the cells: cells of the selection with
// other styles keep the rest of theirs.
TEST_F(EditFormatCellsTest, UntouchedChoicesKeepEachCellsOwnStyle) {
    TcxCellFormatChange italicRed;
    italicRed.font = TcxSSFontRec{"Courier New", 2, kFontItalic, 1, 12};
    italicRed.horzTextAlign = TcxHorzTextAlign::haRight;
    book.applyCellFormat(0, {2, 2, 2, 2}, italicRed);  // C3
    book.clearUndo();

    whenDialogOpens([](TdlgFormatCells& d) { pick(d.fillStyle(), int(TcxSSFillStyle::fsGray25)); }, true);
    formatCells();
    const TcxSSCellStyleRec& c3 = book.sheet(0).cellStyle(2, 2);
    EXPECT_EQ(c3.FillStyle, TcxSSFillStyle::fsGray25);
    EXPECT_EQ(c3.HorzTextAlign, TcxHorzTextAlign::haRight);
    EXPECT_EQ(c3.Font->Name, "Courier New");
    EXPECT_EQ(book.sheet(0).cellStyle(1, 1).FillStyle, TcxSSFillStyle::fsGray25);
    EXPECT_EQ(book.sheet(0).cellStyle(1, 1).HorzTextAlign, TcxHorzTextAlign::haGeneral);
}

// The pages open on the active cell's style; the sample shows its value in
// the format chosen in the list.
TEST_F(EditFormatCellsTest, PagesStartFromTheActiveCellAndTheSampleFollows) {
    TcxCellFormatChange start;
    start.format = 9;
    start.vertTextAlign = TcxVertTextAlign::vaCenter;
    start.borders[bsBottom] = TcxSSCellBorder{TcxSSEdgeLineStyle::lsThick, 20};
    book.applyCellFormat(0, {1, 1, 1, 1}, start);

    TdlgFormatCells dialog(book, 0, 1, 1);
    ASSERT_NE(dialog.formatList()->currentItem(), nullptr);
    EXPECT_EQ(dialog.formatList()->currentItem()->data(Qt::UserRole).toInt(), 9);
    EXPECT_EQ(dialog.sample()->text(), QStringLiteral("50%"));
    EXPECT_EQ(dialog.vertAlign()->currentData().toInt(), int(TcxVertTextAlign::vaCenter));
    EXPECT_EQ(dialog.borderStyle(bsBottom)->currentData().toInt(), int(TcxSSEdgeLineStyle::lsThick));
    EXPECT_EQ(dialog.borderColor(bsBottom)->currentData().toInt(), 20);
    EXPECT_EQ(dialog.formatList()->count(), 38);  // 0..22, 37..49, the book's 164 and 165

    struct {
        std::uint16_t format;
        const char* sample;
    } cases[] = {
        {0, "0.5"}, {2, "0.50"}, {10, "50.00%"}, {11, "5.00E-01"}, {49, "0.5"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(dialog.selectFormat(c.format));
        EXPECT_EQ(dialog.sample()->text().toStdString(), c.sample) << "format " << c.format;
    }
    EXPECT_FALSE(dialog.selectFormat(50));
    ASSERT_TRUE(dialog.selectFormat(9));
    EXPECT_FALSE(dialog.change().format.has_value()) << "back at the starting format";
}

// A code typed into the Custom field shows the sample at once, in the
// code's colour; confirmed, it becomes the cell's format and the book keeps
// the code (saved as a FORMAT record of its own).
TEST_F(EditFormatCellsTest, CustomCodeWithLiveSample) {
    book.sheet(0).setCellNumber(1, 1, -1234.5);
    TdlgFormatCells dialog(book, 0, 1, 1);
    EXPECT_EQ(dialog.customCode()->text(), QStringLiteral("General"));
    EXPECT_EQ(dialog.sample()->text(), QStringLiteral("-1234.5"));
    const std::string code = "#,##0.0,\"K\";[Red](#,##0.0,\"K\")";
    dialog.customCode()->setText(QString::fromStdString(code));
    EXPECT_EQ(dialog.sample()->text(), QStringLiteral("(1.2K)"));
    EXPECT_EQ(dialog.sample()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    const TcxCellFormatChange change = dialog.change();
    ASSERT_TRUE(change.formatCode.has_value());
    EXPECT_EQ(*change.formatCode, code);
    book.applyCellFormat(0, {1, 1, 1, 1}, change);
    EXPECT_EQ(book.displayText(0, 1, 1), "(1.2K)");
    EXPECT_EQ(book.numberFormats().code(book.sheet(0).cellStyle(1, 1).Format), code);
    // Choosing a listed format fills the field with its code; typing a
    // listed code selects it.
    ASSERT_TRUE(dialog.selectFormat(10));
    EXPECT_EQ(dialog.customCode()->text(), QStringLiteral("0.00%"));
    EXPECT_EQ(dialog.sample()->text(), QStringLiteral("-123450.00%"));
    dialog.customCode()->setText(QStringLiteral("0.00E+00"));
    ASSERT_NE(dialog.formatList()->currentItem(), nullptr);
    EXPECT_EQ(dialog.formatList()->currentItem()->data(Qt::UserRole).toInt(), 11);
    dialog.customCode()->setText(QStringLiteral("0.0000"));
    EXPECT_EQ(dialog.formatList()->currentItem(), nullptr);
}

// The Format Cells command applies a typed code to the whole selection.
TEST_F(EditFormatCellsTest, TypedCodeReachesTheSelection) {
    whenDialogOpens([](TdlgFormatCells& d) { d.customCode()->setText(QStringLiteral("0.0%;[Red]-0.0%")); }, true);
    formatCells();
    EXPECT_EQ(book.displayText(0, 1, 1), "50.0%");
    EXPECT_EQ(book.numberFormats().code(book.sheet(0).cellStyle(2, 2).Format), "0.0%;[Red]-0.0%");
    EXPECT_EQ(book.undoCount(), 1);
}

// Colours are palette swatches, each with its colour number as tooltip.
TEST_F(EditFormatCellsTest, ColoursAreSwatchesOfThePalette) {
    TdlgFormatCells dialog(book, 0, 1, 1);
    QComboBox* box = dialog.fillForeground();
    ASSERT_EQ(box->count(), 2 + 56);
    for (int i = 0; i < box->count(); ++i) {
        EXPECT_TRUE(box->itemText(i).isEmpty()) << i;
        EXPECT_FALSE(box->itemIcon(i).isNull()) << i;
    }
    const int twelve = box->findData(12);
    EXPECT_EQ(box->itemData(twelve, Qt::ToolTipRole).toString(), QStringLiteral("Colour 12"));
    const QImage swatch = box->itemIcon(twelve).pixmap(20, 14).toImage();
    const std::uint32_t rgb = book.palette()[12];
    EXPECT_EQ(swatch.pixelColor(10, 7), QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)));
    EXPECT_EQ(box->itemData(box->findData(int(kColorWindowText)), Qt::ToolTipRole).toString(),
              QStringLiteral("Automatic (window text)"));
}

}  // namespace
}  // namespace gridmont::app::test
