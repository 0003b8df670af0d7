#include "platform/widgets/SheetGrid.h"

#include "platform/widgets/CellPainter.h"
#include "platform/widgets/CellText.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace gridmont::widgets {

namespace {

const QColor kGridLine(208, 215, 229);
const QColor kHeaderFace(240, 240, 240);
const QColor kHeaderActive(255, 213, 141);
const QColor kHeaderLine(158, 182, 206);
const QColor kSelectionFill(49, 106, 197, 48);
const QColor kSelectionFrame(0, 0, 0);

QString toQString(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

TcxSheetGrid::TcxSheetGrid(TcxSpreadSheetBook& book, QWidget* parent) : QAbstractScrollArea(parent), book_(book) {
    setObjectName(QStringLiteral("SheetGrid"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_InputMethodEnabled);

    QFont headerFont(QString::fromStdString(book_.headerFont.Name), book_.headerFont.Size);
    viewport()->setFont(headerFont);
    headerHeight_ = QFontMetrics(headerFont).height() + 4;

    editor_ = new QLineEdit(viewport());
    editor_->setObjectName(QStringLiteral("CellEditor"));
    editor_->setFrame(false);
    editor_->hide();
    editor_->installEventFilter(this);

    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    updateScrollRanges();
}

const IcxBookSheet& TcxSheetGrid::sheetRef() const {
    return static_cast<const TcxSpreadSheetBook&>(book_).sheet(sheet_);
}

void TcxSheetGrid::setSheet(int index) {
    if (isEditing()) cancelEdit();
    sheet_ = index;
    usedExtent_ = {-1, -1};
    fittedRows_.clear();
    const CellRange sel = book_.selection(sheet_);
    activeCol_ = anchorCol_ = sel.left;
    activeRow_ = anchorRow_ = sel.top;
    layoutValid_ = false;
    updateScrollRanges();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    ensureVisible(activeCol_, activeRow_);
    viewport()->update();
    emit activeCellChanged(activeCol_, activeRow_);
}

int TcxSheetGrid::topRow() const { return verticalScrollBar()->value(); }

int TcxSheetGrid::leftColumn() const { return horizontalScrollBar()->value(); }

int TcxSheetGrid::rowHeaderWidth() const { return sheetRef().showHeaders() ? book_.rowHeaderWidth : 0; }

int TcxSheetGrid::columnWidth(int col) const {
    const IcxBookSheet& s = sheetRef();
    if (col < s.columnEntryCount() && s.columnEntry(col).hidden()) return 0;
    return std::max(0, s.columnWidth(col));
}

int TcxSheetGrid::rowHeight(int row) const {
    const IcxBookSheet& s = sheetRef();
    if (row < s.rowEntryCount()) {
        const TcxSSHeaderEntry entry = s.rowEntry(row);
        if (entry.hidden()) return 0;
        if (!entry.fitsCells()) return std::max(0, s.rowHeight(row));  // a height set by hand stays
    }
    return fittedRowHeight(row);
}

int TcxSheetGrid::lineHeight(const TcxSSFontRec* font) const {
    if (!font) font = book_.defaultStyle().Font;
    if (!font) return QFontMetrics(viewport()->font()).height();
    auto it = lineHeights_.find(font);
    if (it == lineHeights_.end()) it = lineHeights_.emplace(font, QFontMetrics(cellFont(*font)).height()).first;
    return it->second;
}

// A row whose height nobody set grows to fit its cells, as spreadsheet
// programs do: the tallest font, a wrapped text's lines, a turned text's
// height; it never gets lower than its own (or the default) height. The
// padding is what the row's own height (at most the default one) leaves
// around the default font, so a row of default-font cells keeps its height.
// Cells merged over several rows do not count. Worked out once per row until
// the book changes.
int TcxSheetGrid::fittedRowHeight(int row) const {
    const IcxBookSheet& s = sheetRef();
    const int base = std::max(0, s.rowHeight(row));
    const auto [usedCols, usedRows] = usedExtent();
    if (row >= usedRows) return base;
    if (const auto it = fittedRows_.find(row); it != fittedRows_.end()) return it->second;
    const int padding = std::min(base, std::max(0, s.defaultRowHeight())) - lineHeight(nullptr);
    int height = base;
    for (int col = 0; col < usedCols; ++col) {
        const auto cell = s.cell(col, row);
        if (!cell) continue;
        const TcxSSCellStyleRec& style = cell->Style ? *cell->Style : s.cellStyle(col, row);
        const int fontHeight = lineHeight(style.Font);
        const bool shaped = style.WordBreak || turnedText(style);
        if (fontHeight + padding <= height && !shaped) continue;
        int width = columnWidth(col);
        const auto merge = std::find_if(s.mergedRanges().begin(), s.mergedRanges().end(),
                                        [&](const CellRange& m) { return m.contains(col, row); });
        if (merge != s.mergedRanges().end()) {
            if (merge->bottom > merge->top || col != merge->left) continue;
            width = 0;
            for (int c = merge->left; c <= merge->right; ++c) width += columnWidth(c);
        }
        int need = fontHeight + padding;
        if (shaped) {
            const QString text = toQString(book_.displayText(sheet_, col, row));
            if (!text.isEmpty()) {
                const QFontMetrics metrics(style.Font ? cellFont(*style.Font) : viewport()->font());
                if (turnedText(style)) need = int(std::ceil(turnedTextSize(metrics, text, style).height())) + padding;
                else
                    need =
                        metrics.boundingRect(QRect(0, 0, std::max(1, width - 5), kMaxRowPixels), Qt::TextWordWrap, text)
                            .height() +
                        padding;
            }
        }
        height = std::max(height, std::min(need, kMaxRowPixels));
    }
    fittedRows_.emplace(row, height);
    return height;
}

// The columns and rows in view from the top-left scroll position, and the
// merged ranges that reach into them.
void TcxSheetGrid::layoutVisible() const {
    if (layoutValid_) return;
    const int width = viewport()->width();
    const int height = viewport()->height();
    const int top = sheetRef().showHeaders() ? headerHeight_ : 0;
    cols_.clear();
    rows_.clear();
    for (int c = leftColumn(), x = rowHeaderWidth(); c < kSheetColumns && x < width; ++c) {
        const int w = columnWidth(c);
        if (w > 0) cols_.push_back({c, x, w});
        x += w;
    }
    for (int r = topRow(), y = top; r < kSheetRows && y < height; ++r) {
        const int h = rowHeight(r);
        if (h > 0) rows_.push_back({r, y, h});
        y += h;
    }
    visibleMerges_.clear();
    if (!cols_.empty() && !rows_.empty()) {
        const CellRange view{leftColumn(), topRow(), cols_.back().index, rows_.back().index};
        for (const CellRange& m : sheetRef().mergedRanges())
            if (rangesIntersect(m, view)) visibleMerges_.push_back(m);
    }
    layoutValid_ = true;
}

int TcxSheetGrid::columnX(int col) const {
    int x = rowHeaderWidth();
    const int left = leftColumn();
    if (col >= left)
        for (int c = left; c < col; ++c) x += columnWidth(c);
    else
        for (int c = col; c < left; ++c) x -= columnWidth(c);
    return x;
}

int TcxSheetGrid::rowY(int row) const {
    int y = sheetRef().showHeaders() ? headerHeight_ : 0;
    const int top = topRow();
    const int limit = viewport()->height() + 1;
    if (row >= top) {
        for (int r = top; r < row && y <= limit; ++r) y += rowHeight(r);
    } else {
        for (int r = row; r < top && y >= -limit; ++r) y -= rowHeight(r);
    }
    return y;
}

const CellRange* TcxSheetGrid::mergeAt(int col, int row) const {
    for (const CellRange& m : visibleMerges_)
        if (m.contains(col, row)) return &m;
    return nullptr;
}

QRect TcxSheetGrid::rawCellRect(int col, int row) const {
    return QRect(columnX(col), rowY(row), columnWidth(col), rowHeight(row));
}

QRect TcxSheetGrid::cellRect(int col, int row) const {
    layoutVisible();
    QRect r;
    if (const CellRange* m = mergeAt(col, row)) {
        const QRect tl = rawCellRect(m->left, m->top);
        int w = 0, h = 0;
        for (int c = m->left; c <= m->right; ++c) w += columnWidth(c);
        for (int rr = m->top; rr <= m->bottom && h <= viewport()->height(); ++rr) h += rowHeight(rr);
        r = QRect(tl.topLeft(), QSize(w, h));
    } else {
        r = rawCellRect(col, row);
    }
    if (!r.intersects(viewport()->rect())) return {};
    return r;
}

bool TcxSheetGrid::cellAt(const QPoint& point, int* col, int* row) const {
    layoutVisible();
    const auto c = std::find_if(cols_.begin(), cols_.end(),
                                [&](const Span& s) { return point.x() >= s.pos && point.x() < s.pos + s.size; });
    const auto r = std::find_if(rows_.begin(), rows_.end(),
                                [&](const Span& s) { return point.y() >= s.pos && point.y() < s.pos + s.size; });
    if (c == cols_.end() || r == rows_.end()) return false;
    *col = c->index;
    *row = r->index;
    return true;
}

int TcxSheetGrid::visibleRowCount() const {
    layoutVisible();
    return std::max(1, int(rows_.size()) - 1);
}

int TcxSheetGrid::visibleColumnCount() const {
    layoutVisible();
    return std::max(1, int(cols_.size()) - 1);
}

void TcxSheetGrid::updateScrollRanges() {
    const auto [usedCols, usedRows] = usedExtent();
    const int rows = std::clamp(std::max(usedRows, activeRow_ + 1), 1, kSheetRows);
    const int cols = std::clamp(std::max(usedCols, activeCol_ + 1), 1, kSheetColumns);
    verticalScrollBar()->setRange(0, rows - 1);
    horizontalScrollBar()->setRange(0, cols - 1);
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height() / std::max(1, sheetRef().defaultRowHeight())));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width() / std::max(1, sheetRef().defaultColumnWidth())));
}

std::pair<int, int> TcxSheetGrid::usedExtent() const {
    if (usedExtent_.first < 0) {
        const std::pair<int, int> extent = sheetRef().extent();
        int cols = extent.first;
        int rows = extent.second;
        sheetRef().forEachCell([&](const TcxSSCellRec& cell) {
            cols = std::max(cols, cell.Col + 1);
            rows = std::max(rows, cell.Row + 1);
        });
        usedExtent_ = {cols, rows};
    }
    return usedExtent_;
}

void TcxSheetGrid::bookChanged() {
    usedExtent_ = {-1, -1};
    fittedRows_.clear();
    lineHeights_.clear();
    if (sheet_ >= book_.sheetCount()) sheet_ = 0;
    layoutValid_ = false;
    updateScrollRanges();
    viewport()->update();
}

void TcxSheetGrid::selectionChanged() {
    const CellRange sel = book_.selection(sheet_);
    if (!sel.contains(activeCol_, activeRow_)) {
        activeCol_ = anchorCol_ = sel.left;
        activeRow_ = anchorRow_ = sel.top;
        ensureVisible(activeCol_, activeRow_);
        emit activeCellChanged(activeCol_, activeRow_);
    }
    viewport()->update();
}

void TcxSheetGrid::ensureVisible(int col, int row) {
    layoutVisible();
    // Rows: scroll up to the row, or down until it fits at the bottom.
    if (row < topRow()) {
        verticalScrollBar()->setValue(row);
    } else {
        const int bottom = viewport()->height();
        int y = (sheetRef().showHeaders() ? headerHeight_ : 0);
        for (int r = topRow(); r <= row && y <= bottom; ++r) y += rowHeight(r);
        if (y > bottom) {
            int top = row;
            int used = rowHeight(row) + (sheetRef().showHeaders() ? headerHeight_ : 0);
            while (top > 0 && used + rowHeight(top - 1) <= bottom) used += rowHeight(--top);
            if (row >= verticalScrollBar()->maximum()) verticalScrollBar()->setMaximum(row);
            verticalScrollBar()->setValue(top);
        }
    }
    if (col < leftColumn()) {
        horizontalScrollBar()->setValue(col);
    } else {
        const int right = viewport()->width();
        int x = rowHeaderWidth();
        for (int c = leftColumn(); c <= col && x <= right; ++c) x += columnWidth(c);
        if (x > right) {
            int left = col;
            int used = columnWidth(col) + rowHeaderWidth();
            while (left > 0 && used + columnWidth(left - 1) <= right) used += columnWidth(--left);
            if (col >= horizontalScrollBar()->maximum()) horizontalScrollBar()->setMaximum(col);
            horizontalScrollBar()->setValue(left);
        }
    }
    layoutValid_ = false;
}

void TcxSheetGrid::setActiveCell(int col, int row, bool extend) {
    col = std::clamp(col, 0, kSheetColumns - 1);
    row = std::clamp(row, 0, kSheetRows - 1);
    if (isEditing()) commitEdit();
    activeCol_ = col;
    activeRow_ = row;
    if (!extend) {
        anchorCol_ = col;
        anchorRow_ = row;
    }
    const CellRange rect{std::min(anchorCol_, col), std::min(anchorRow_, row), std::max(anchorCol_, col),
                         std::max(anchorRow_, row)};
    book_.setSelection(sheet_, rect);
    if (row >= verticalScrollBar()->maximum()) verticalScrollBar()->setMaximum(row);
    if (col >= horizontalScrollBar()->maximum()) horizontalScrollBar()->setMaximum(col);
    ensureVisible(col, row);
    viewport()->update();
    emit activeCellChanged(col, row);
}

void TcxSheetGrid::moveBy(int dCol, int dRow, bool extend) {
    // Skip hidden rows and columns; stop at the sheet's edge.
    int col = activeCol_ + dCol;
    int row = activeRow_ + dRow;
    while (dCol && col > 0 && col < kSheetColumns - 1 && columnWidth(col) == 0) col += dCol;
    while (dRow && row > 0 && row < kSheetRows - 1 && rowHeight(row) == 0) row += dRow;
    setActiveCell(col, row, extend);
}

void TcxSheetGrid::moveToEdge(int dCol, int dRow, bool extend) {
    const auto [usedCols, usedRows] = usedExtent();
    int col = activeCol_;
    int row = activeRow_;
    if (dCol < 0) col = 0;
    if (dCol > 0) col = std::max(0, usedCols - 1) > col ? usedCols - 1 : kSheetColumns - 1;
    if (dRow < 0) row = 0;
    if (dRow > 0) row = std::max(0, usedRows - 1) > row ? usedRows - 1 : kSheetRows - 1;
    setActiveCell(col, row, extend);
}

// --- editing -----------------------------------------------------------

bool TcxSheetGrid::isEditing() const { return editor_->isVisible() || editCol_ >= 0; }

void TcxSheetGrid::beginEdit(const QString& text) {
    editCol_ = activeCol_;
    editRow_ = activeRow_;
    ensureVisible(editCol_, editRow_);
    const TcxSSCellStyleRec& style = sheetRef().cellStyle(editCol_, editRow_);
    if (style.Font) editor_->setFont(cellFont(*style.Font));
    editor_->setText(text);
    positionEditor();
    editor_->show();
    editor_->setFocus();
    editor_->end(false);
}

void TcxSheetGrid::positionEditor() {
    if (editCol_ < 0) return;
    layoutValid_ = false;
    const QRect r = cellRect(editCol_, editRow_);
    if (r.isEmpty()) {
        editor_->move(-10000, -10000);
        return;
    }
    editor_->setGeometry(
        r.adjusted(1, 1, -1, -1).united(QRect(r.topLeft(), QSize(std::max(r.width(), 80), r.height()))));
}

bool TcxSheetGrid::commitEdit() {
    if (editCol_ < 0) return false;
    const int col = editCol_;
    const int row = editRow_;
    const QString text = editor_->text();
    editCol_ = editRow_ = -1;
    editor_->hide();
    setFocus();
    try {
        book_.setCellText(sheet_, col, row, text.toStdString());
    } catch (const std::exception& e) {
        emit errorRaised(QString::fromUtf8(e.what()));
        return false;
    }
    viewport()->update();
    emit cellEdited(col, row);
    return true;
}

void TcxSheetGrid::cancelEdit() {
    editCol_ = editRow_ = -1;
    editor_->hide();
    setFocus();
}

bool TcxSheetGrid::viewportEvent(QEvent* event) { return QAbstractScrollArea::viewportEvent(event); }

// --- input ---------------------------------------------------------------

void TcxSheetGrid::keyPressEvent(QKeyEvent* event) {
    // Keys that reach the grid while its editor is open belong to the editor.
    // A key the editor leaves unused (Shift, Ctrl, Alt, ...) travels back up
    // through its parents to the grid: it must stop here, or it would be
    // handed back and forth until the stack runs out.
    if (editor_->isVisible()) {
        if (forwardingToEditor_) {
            event->ignore();
            return;
        }
        forwardingToEditor_ = true;
        QCoreApplication::sendEvent(editor_, event);
        forwardingToEditor_ = false;
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Left: ctrl ? moveToEdge(-1, 0, shift) : moveBy(-1, 0, shift); return;
    case Qt::Key_Right: ctrl ? moveToEdge(1, 0, shift) : moveBy(1, 0, shift); return;
    case Qt::Key_Up: ctrl ? moveToEdge(0, -1, shift) : moveBy(0, -1, shift); return;
    case Qt::Key_Down: ctrl ? moveToEdge(0, 1, shift) : moveBy(0, 1, shift); return;
    case Qt::Key_PageDown: moveBy(0, visibleRowCount(), shift); return;
    case Qt::Key_PageUp: moveBy(0, -visibleRowCount(), shift); return;
    case Qt::Key_Home:
        if (ctrl) setActiveCell(0, 0, shift);
        else setActiveCell(0, activeRow_, shift);
        return;
    case Qt::Key_End:
        if (ctrl) {
            const auto [cols, rows] = usedExtent();
            setActiveCell(std::max(0, cols - 1), std::max(0, rows - 1), shift);
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: moveBy(0, shift ? -1 : 1, false); return;
    case Qt::Key_Tab: moveBy(1, 0, false); return;
    case Qt::Key_Backtab: moveBy(-1, 0, false); return;
    case Qt::Key_F2: beginEdit(toQString(book_.editText(sheet_, activeCol_, activeRow_))); return;
    case Qt::Key_Delete: {
        // Clearing the selection is one edit: one update, one undo step.
        const CellRange sel = book_.selection(sheet_);
        const auto [cols, rows] = usedExtent();
        try {
            book_.beginUpdate();
            for (int r = sel.top; r <= std::min(sel.bottom, rows - 1); ++r)
                for (int c = sel.left; c <= std::min(sel.right, cols - 1); ++c)
                    if (sheetRef().cell(c, r)) book_.setCellText(sheet_, c, r, {});
            book_.endUpdate();
        } catch (const std::exception& e) {
            if (book_.updating()) book_.endUpdate();
            emit errorRaised(QString::fromUtf8(e.what()));
        }
        emit cellEdited(activeCol_, activeRow_);
        return;
    }
    default: break;
    }
    const QString text = event->text();
    if (!ctrl && !text.isEmpty() && text.at(0).isPrint()) {
        beginEdit(text);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool TcxSheetGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape: cancelEdit(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Handled here: QLineEdit lets Enter travel on to its parent.
            if (commitEdit()) moveBy(0, (key->modifiers() & Qt::ShiftModifier) ? -1 : 1, false);
            return true;
        case Qt::Key_Tab:
            if (commitEdit()) moveBy(1, 0, false);
            return true;
        case Qt::Key_Backtab:
            if (commitEdit()) moveBy(-1, 0, false);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (commitEdit()) moveBy(0, key->key() == Qt::Key_Up ? -1 : 1, false);
            return true;
        default: break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool TcxSheetGrid::event(QEvent* event) {
    // Tab moves between cells instead of leaving the grid.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TcxSheetGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus();
    const QPoint p = event->position().toPoint();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    layoutVisible();
    const bool showHeaders = sheetRef().showHeaders();
    int col = 0, row = 0;
    if (showHeaders && p.y() < headerHeight_ && p.x() >= rowHeaderWidth()) {
        // Column header: the whole column.
        if (!cellAt(QPoint(p.x(), headerHeight_ + 1), &col, &row)) return;
        if (isEditing()) commitEdit();
        anchorCol_ = shift ? anchorCol_ : col;
        activeCol_ = col;
        activeRow_ = topRow();
        anchorRow_ = 0;
        book_.setSelection(sheet_, CellRange{std::min(anchorCol_, col), 0, std::max(anchorCol_, col), kSheetRows - 1});
        viewport()->update();
        emit activeCellChanged(activeCol_, activeRow_);
        return;
    }
    if (showHeaders && p.x() < rowHeaderWidth() && p.y() >= headerHeight_) {
        if (!cellAt(QPoint(rowHeaderWidth() + 1, p.y()), &col, &row)) return;
        if (isEditing()) commitEdit();
        anchorRow_ = shift ? anchorRow_ : row;
        activeRow_ = row;
        activeCol_ = leftColumn();
        anchorCol_ = 0;
        book_.setSelection(sheet_,
                           CellRange{0, std::min(anchorRow_, row), kSheetColumns - 1, std::max(anchorRow_, row)});
        viewport()->update();
        emit activeCellChanged(activeCol_, activeRow_);
        return;
    }
    if (!cellAt(p, &col, &row)) return;
    setActiveCell(col, row, shift);
    selecting_ = true;
}

void TcxSheetGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) {
        selecting_ = false;
        return;
    }
    int col = 0, row = 0;
    if (cellAt(event->position().toPoint(), &col, &row) && (col != activeCol_ || row != activeRow_))
        setActiveCell(col, row, true);
}

void TcxSheetGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    int col = 0, row = 0;
    if (!cellAt(event->position().toPoint(), &col, &row)) return;
    setActiveCell(col, row);
    beginEdit(toQString(book_.editText(sheet_, col, row)));
}

void TcxSheetGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutValid_ = false;
    updateScrollRanges();
    positionEditor();
}

void TcxSheetGrid::scrollContentsBy(int, int) {
    layoutValid_ = false;
    positionEditor();
    viewport()->update();
}

// --- painting ------------------------------------------------------------

void TcxSheetGrid::paintEvent(QPaintEvent*) {
    layoutVisible();
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    const int x0 = rowHeaderWidth();
    const int y0 = sheetRef().showHeaders() ? headerHeight_ : 0;
    const QRect cellsArea(x0, y0, viewport()->width() - x0, viewport()->height() - y0);
    p.save();
    p.setClipRect(cellsArea);
    paintCells(p, cellsArea);
    p.restore();
    if (sheetRef().showHeaders()) paintHeaders(p);
}

void TcxSheetGrid::paintCells(QPainter& p, const QRect& area) {
    const IcxBookSheet& sheet = sheetRef();
    const TcxSSPalette& palette = book_.palette();
    int painted = 0;

    // 1. Grid lines, at each column's right and each row's bottom edge.
    if (sheet.showGridLines() && !cols_.empty() && !rows_.empty()) {
        p.setPen(kGridLine);
        const int right = std::min(area.right(), cols_.back().pos + cols_.back().size - 1);
        const int bottom = std::min(area.bottom(), rows_.back().pos + rows_.back().size - 1);
        for (const Span& c : cols_) p.drawLine(c.pos + c.size - 1, area.top(), c.pos + c.size - 1, bottom);
        for (const Span& r : rows_) p.drawLine(area.left(), r.pos + r.size - 1, right, r.pos + r.size - 1);
    }

    // The cells to draw: every present cell in view that is not hidden under
    // a merged range, then one entry per merged range (its top-left cell).
    struct Item {
        int col, row;
        QRect rect;
        const TcxSSCellStyleRec* style;
        bool merged;
    };
    std::vector<Item> items;
    items.reserve(cols_.size() * rows_.size() / 2 + visibleMerges_.size());
    for (const Span& r : rows_) {
        for (const Span& c : cols_) {
            if (mergeAt(c.index, r.index)) continue;
            const auto cell = sheet.cell(c.index, r.index);
            if (!cell) continue;
            items.push_back({c.index, r.index, QRect(c.pos, r.pos, c.size, r.size),
                             cell->Style ? cell->Style : &sheet.cellStyle(c.index, r.index), false});
        }
    }
    for (const CellRange& m : visibleMerges_) {
        const QRect tl = rawCellRect(m.left, m.top);
        int w = 0, h = 0;
        for (int c = m.left; c <= m.right; ++c) w += columnWidth(c);
        for (int r = m.top; r <= m.bottom && h <= area.height() + tl.height(); ++r) h += rowHeight(r);
        items.push_back({m.left, m.top, QRect(tl.topLeft(), QSize(w, h)), &sheet.cellStyle(m.left, m.top), true});
    }

    // 2. Fills (a merged range covers the grid lines inside it).
    for (const Item& it : items) {
        const QBrush brush = fillBrush(*it.style, palette);
        if (brush.style() != Qt::NoBrush) {
            if (brush.style() != Qt::SolidPattern)
                p.fillRect(it.rect.adjusted(0, 0, -1, -1), paletteColor(palette, it.style->FillBackground));
            p.fillRect(it.rect.adjusted(0, 0, -1, -1), brush);
        } else if (it.merged) {
            p.fillRect(it.rect.adjusted(0, 0, -1, -1), Qt::white);
        }
    }

    // 3. Texts. Unwrapped left-aligned text runs on over empty cells to its right.
    const bool showFormulas = sheet.showFormulas();
    for (const Item& it : items) {
        const auto cell = sheet.cell(it.col, it.row);
        if (!cell) continue;
        const Value value = sheet.cellValue(it.col, it.row);
        const Qt::Alignment align = cellAlignment(*it.style, value);
        const TcxSSFontRec* font = it.style->Font;
        p.setFont(font ? cellFont(*font) : viewport()->font());
        QRect textRect = it.rect.adjusted(2, 1, -3, -2);
        QString text;
        int colour = -1;
        if (showFormulas && cell->Kind == TcxSSCellKind::Formula) {
            text = toQString(std::string(cell->Text));
        } else {
            const CellText shown = fittedCellText(book_, sheet_, it.col, it.row, p.fontMetrics(), textRect.width());
            text = shown.text;
            colour = shown.color;
        }
        if (text.isEmpty()) continue;
        ++painted;
        p.setPen(colour >= 0 ? paletteColor(palette, std::uint16_t(colour), true)
                 : font      ? paletteColor(palette, font->FontColor, true)
                             : QColor(Qt::black));
        const bool wrap = it.style->WordBreak;
        QRect clip = it.rect.adjusted(0, 0, -1, -1);
        if (turnedText(*it.style)) {
            p.save();
            p.setClipRect(clip.intersected(area), Qt::IntersectClip);
            drawTurnedText(p, textRect, text, *it.style, align);
            p.restore();
            continue;
        }
        if (!wrap && !it.merged && (align & Qt::AlignLeft) && !value.isNumber() &&
            p.fontMetrics().horizontalAdvance(text) > textRect.width()) {
            auto span = std::find_if(cols_.begin(), cols_.end(), [&](const Span& s) { return s.index == it.col; });
            for (++span; span != cols_.end(); ++span) {
                if (mergeAt(span->index, it.row)) break;
                const auto next = sheet.cell(span->index, it.row);
                if (next && !book_.displayText(sheet_, span->index, it.row).empty()) break;
                clip.setRight(span->pos + span->size - 2);
                if (p.fontMetrics().horizontalAdvance(text) <= clip.width()) break;
            }
            textRect.setRight(clip.right() - 2);
        }
        p.save();
        p.setClipRect(clip.intersected(area), Qt::IntersectClip);
        p.drawText(textRect, int(align) | (wrap ? Qt::TextWordWrap : 0), text);
        p.restore();
    }

    // 4. Borders: left, top, right, bottom edges of each cell.
    for (const Item& it : items) {
        const QRect& r = it.rect;
        const QLine edges[4] = {QLine(r.left() - 1, r.top() - 1, r.left() - 1, r.bottom()),
                                QLine(r.left() - 1, r.top() - 1, r.right(), r.top() - 1),
                                QLine(r.right(), r.top() - 1, r.right(), r.bottom()),
                                QLine(r.left() - 1, r.bottom(), r.right(), r.bottom())};
        for (int side = 0; side < 4; ++side) {
            const TcxSSCellBorder& b = it.style->Borders[std::size_t(side)];
            const QPen pen = borderPen(b, palette);
            if (pen.style() == Qt::NoPen) continue;
            p.setPen(pen);
            p.drawLine(edges[side]);
            if (isDoubleBorder(b)) {
                const QPoint inward = side == bsLeft    ? QPoint(2, 0)
                                      : side == bsTop   ? QPoint(0, 2)
                                      : side == bsRight ? QPoint(-2, 0)
                                                        : QPoint(0, -2);
                p.drawLine(edges[side].translated(inward));
            }
        }
    }
    lastPaintedCells_ = painted;

    // 5. The selection: a tint over the rectangle, the active cell left clear, a frame around it.
    const CellRange sel = book_.selection(sheet_);
    if (!cols_.empty() && !rows_.empty()) {
        const int lastCol = cols_.back().index;
        const int lastRow = rows_.back().index;
        const int left = sel.left <= leftColumn() ? columnX(std::max(sel.left, leftColumn() - 1)) : columnX(sel.left);
        const int top = sel.top <= topRow() ? rowY(std::max(sel.top, topRow() - 1)) : rowY(sel.top);
        const int right = sel.right > lastCol ? area.right() + 4 : columnX(sel.right) + columnWidth(sel.right);
        const int bottom = sel.bottom > lastRow ? area.bottom() + 4 : rowY(sel.bottom) + rowHeight(sel.bottom);
        const QRect selRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
        const QRect active = cellRect(activeCol_, activeRow_);
        if (sel.right > sel.left || sel.bottom > sel.top) {
            QRegion tint(selRect);
            if (!active.isEmpty()) tint -= QRegion(active);
            p.save();
            p.setClipRegion(tint, Qt::IntersectClip);
            p.fillRect(selRect, kSelectionFill);
            p.restore();
        }
        QPen frame(kSelectionFrame, 2);
        frame.setJoinStyle(Qt::MiterJoin);
        p.setPen(frame);
        p.setBrush(Qt::NoBrush);
        p.drawRect(selRect.adjusted(0, 0, -1, -1));
    }
}

void TcxSheetGrid::paintHeaders(QPainter& p) {
    const int x0 = rowHeaderWidth();
    const int y0 = headerHeight_;
    const CellRange sel = book_.selection(sheet_);
    p.setFont(viewport()->font());
    p.fillRect(QRect(0, 0, viewport()->width(), y0), kHeaderFace);
    p.fillRect(QRect(0, 0, x0, viewport()->height()), kHeaderFace);
    for (const Span& c : cols_) {
        const QRect r(c.pos, 0, c.size, y0);
        if (c.index >= sel.left && c.index <= sel.right) p.fillRect(r, kHeaderActive);
        p.setPen(kHeaderLine);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, QString::fromStdString(columnLetters(c.index)));
    }
    for (const Span& rr : rows_) {
        const QRect r(0, rr.pos, x0, rr.size);
        if (rr.index >= sel.top && rr.index <= sel.bottom) p.fillRect(r, kHeaderActive);
        p.setPen(kHeaderLine);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, QString::number(rr.index + 1));
    }
    p.setPen(kHeaderLine);
    p.drawLine(0, y0 - 1, viewport()->width(), y0 - 1);
    p.drawLine(x0 - 1, 0, x0 - 1, viewport()->height());
}

}  // namespace gridmont::widgets
