// The cell-format dialog of the worksheet preview: five pages (Number,
// Alignment, Font, Border, Fill) that start from the active cell's style.
// It changes nothing itself: change() says what the user altered, and the
// caller applies that to the selection as one undoable edit.
#pragma once

#include "platform/book/Book.h"

#include <QDialog>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;

namespace gridmont::app {

class TdlgFormatCells : public QDialog {
    Q_OBJECT

public:
    // The pages show the style of cell (col, row) of `sheet`; the number page
    // formats that cell's value as its sample. The book must outlive the dialog.
    TdlgFormatCells(const TcxSpreadSheetBook& book, int sheet, int col, int row, QWidget* parent = nullptr);

    // Only what differs from the starting style is set, so that a selection of
    // differently styled cells keeps whatever the user did not touch. Fonts
    // are changed as a whole (face, size, style bits, colour) once any font
    // control was altered.
    TcxCellFormatChange change() const;

    // The controls, by page (tests set them as a user would).
    QTabWidget* pages() const { return pages_; }
    QListWidget* formatList() const { return formats_; }
    // The code of the chosen format, which the user may also type.
    QLineEdit* customCode() const { return custom_; }
    QLabel* sample() const { return sample_; }
    QComboBox* horzAlign() const { return horz_; }
    QComboBox* vertAlign() const { return vert_; }
    QCheckBox* wordWrap() const { return wrap_; }
    QComboBox* fontName() const { return fontName_; }
    QSpinBox* fontSize() const { return fontSize_; }
    QCheckBox* fontStyle(std::uint8_t bit) const;  // kFontBold ... kFontStrikeOut
    QComboBox* fontColor() const { return fontColor_; }
    QComboBox* borderStyle(BorderSide side) const { return borderStyle_[side]; }
    QComboBox* borderColor(BorderSide side) const { return borderColor_[side]; }
    QComboBox* fillStyle() const { return fillStyle_; }
    QComboBox* fillForeground() const { return fillFore_; }
    QComboBox* fillBackground() const { return fillBack_; }

    // Selects the number format `format` (an index of the book's formats)
    // in the list; false when the list does not hold it.
    bool selectFormat(std::uint16_t format);
    // Selects a colour number in one of the colour boxes (added when the box
    // does not list it yet).
    static void selectColor(QComboBox* box, std::uint16_t color);

private:
    QWidget* buildNumberPage();
    QWidget* buildAlignmentPage();
    QWidget* buildFontPage();
    QWidget* buildBorderPage();
    QWidget* buildFillPage();
    QComboBox* colorBox(std::uint16_t current) const;
    void updateSample();
    std::string chosenCode() const;
    TcxSSFontRec chosenFont() const;

    const TcxSpreadSheetBook& book_;
    Value value_;
    TcxSSCellStyleRec style_;  // the starting style
    TcxSSFontRec font_;        // its font

    QTabWidget* pages_ = nullptr;
    QListWidget* formats_ = nullptr;
    QLineEdit* custom_ = nullptr;
    QLabel* sample_ = nullptr;
    QComboBox* horz_ = nullptr;
    QComboBox* vert_ = nullptr;
    QCheckBox* wrap_ = nullptr;
    QComboBox* fontName_ = nullptr;
    QSpinBox* fontSize_ = nullptr;
    std::array<QCheckBox*, 4> fontStyle_{};
    QComboBox* fontColor_ = nullptr;
    std::array<QComboBox*, 4> borderStyle_{};
    std::array<QComboBox*, 4> borderColor_{};
    QComboBox* fillStyle_ = nullptr;
    QComboBox* fillFore_ = nullptr;
    QComboBox* fillBack_ = nullptr;
};

// Shows the dialog modally, centred over `parent`; the change when the user
// confirms, nullopt when they cancel.
std::optional<TcxCellFormatChange> execFormatCellsDialog(const TcxSpreadSheetBook& book, int sheet, int col, int row,
                                                         QWidget* parent);

}  // namespace gridmont::app
