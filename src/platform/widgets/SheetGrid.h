// The grid of one sheet of a spreadsheet book: column and row headers, cells
// drawn with their style (number format, font, colours, fill, borders,
// alignment, wrap), merged ranges, sizes, hidden rows and columns and grid
// lines; selection, keyboard navigation and in-cell editing.
//
// Scrolling is by whole rows and columns (the scroll bars' values are the
// top row and the left column), so only the visible cells are ever looked at:
// a paint costs the same on row 10 and on row 65,000.
#pragma once

#include "platform/book/Book.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <unordered_map>
#include <vector>

class QLineEdit;

namespace gridmont::widgets {

// The tallest a row may be (409 points).
inline constexpr int kMaxRowPixels = 545;

class TcxSheetGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    TcxSheetGrid(TcxSpreadSheetBook& book, QWidget* parent = nullptr);

    void setSheet(int index);
    int sheet() const { return sheet_; }

    int activeColumn() const { return activeCol_; }
    int activeRow() const { return activeRow_; }
    // Moves the active cell (and the book's selection); `extend` keeps the
    // selection's anchor and stretches the rectangle to the cell.
    void setActiveCell(int col, int row, bool extend = false);
    // Scrolls so that the cell is in view.
    void ensureVisible(int col, int row);
    int topRow() const;
    int leftColumn() const;

    // In-cell editing: the editor opens over the active cell with `text`.
    void beginEdit(const QString& text);
    bool isEditing() const;
    QLineEdit* editor() const { return editor_; }
    // Writes the editor's text through the book's typed input (one undoable
    // edit); returns false when no edit was open.
    bool commitEdit();
    void cancelEdit();

    // The cell's rectangle in viewport coordinates (a merged range's whole
    // rectangle); empty when the cell is not in view.
    QRect cellRect(int col, int row) const;
    // The cell under a viewport point; false over the headers or past the sheet.
    bool cellAt(const QPoint& point, int* col, int* row) const;

    // How many cells the last paint drew (for benchmarks and tests).
    int lastPaintedCells() const { return lastPaintedCells_; }

    int headerHeight() const { return headerHeight_; }
    int rowHeaderWidth() const;

    // Called by the owner when the book changed.
    void bookChanged();
    // Called by the owner when the book's selection changed (a paste selects
    // what it pasted): an active cell left outside it moves to its top-left.
    void selectionChanged();

signals:
    void activeCellChanged(int col, int row);
    // The user edited a cell (after the book took the text).
    void cellEdited(int col, int row);
    // A command raised an error the user must see.
    void errorRaised(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Span {
        int index;  // column or row
        int pos;    // x or y in the viewport
        int size;   // width or height in pixels
    };

    const IcxBookSheet& sheetRef() const;
    int columnWidth(int col) const;  // 0 when hidden
    int rowHeight(int row) const;    // 0 when hidden; a row of default size fits its cells
    int fittedRowHeight(int row) const;
    int lineHeight(const TcxSSFontRec* font) const;  // null: the book's default font
    void layoutVisible() const;
    int columnX(int col) const;  // x of a column's left edge, may be off-screen
    int rowY(int row) const;
    QRect rawCellRect(int col, int row) const;
    const CellRange* mergeAt(int col, int row) const;
    void updateScrollRanges();
    int visibleRowCount() const;
    int visibleColumnCount() const;
    void moveBy(int dCol, int dRow, bool extend);
    void moveToEdge(int dCol, int dRow, bool extend);
    void positionEditor();
    void paintCells(QPainter& p, const QRect& clip);
    void paintHeaders(QPainter& p);

    TcxSpreadSheetBook& book_;
    int sheet_ = 0;
    int activeCol_ = 0;
    int activeRow_ = 0;
    int anchorCol_ = 0;
    int anchorRow_ = 0;
    int headerHeight_ = 20;
    int lastPaintedCells_ = 0;
    QLineEdit* editor_ = nullptr;
    int editCol_ = -1;
    int editRow_ = -1;
    bool selecting_ = false;
    bool forwardingToEditor_ = false;  // a key is on its way from the grid to the editor

    mutable std::vector<Span> cols_;
    mutable std::vector<Span> rows_;
    mutable std::vector<CellRange> visibleMerges_;  // inclusive
    mutable bool layoutValid_ = false;
    // Columns and rows in use: the sheet's recorded extent, widened to its
    // last present cell (a file's DIMENSIONS may say less than it holds).
    std::pair<int, int> usedExtent() const;
    mutable std::pair<int, int> usedExtent_{-1, -1};
    // Heights of rows of default size fitted to their cells, and the line
    // height of each font; both dropped whenever the book changes.
    mutable std::unordered_map<int, int> fittedRows_;
    mutable std::unordered_map<const TcxSSFontRec*, int> lineHeights_;
};

}  // namespace gridmont::widgets
