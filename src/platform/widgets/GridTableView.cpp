#include "platform/widgets/GridTableView.h"

#include "platform/widgets/ResultsGrid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace gridmont::widgets {

namespace {

using grid::GridLine;
using grid::LineKind;
using grid::StyleElement;

const QColor kGridLine(208, 208, 208);
const QColor kHeaderLight(255, 255, 255);
const QColor kHeaderShadow(160, 160, 160);
const QColor kSummaryFrame(190, 190, 170);
const QColor kFilterActive(49, 106, 197);
constexpr int kPadding = 3;
constexpr int kFilterButtonWidth = 13;
constexpr int kEdgeGrip = 4;

Qt::Alignment toQt(grid::Alignment a) {
    switch (a) {
    case grid::Alignment::Left: return Qt::AlignLeft | Qt::AlignVCenter;
    case grid::Alignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case grid::Alignment::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// A small filled triangle pointing up or down (sort glyph, filter button).
void triangle(QPainter& p, const QPointF& centre, double size, bool up, const QColor& color) {
    QPainterPath path;
    const double h = size / 2;
    if (up) {
        path.moveTo(centre.x() - h, centre.y() + h / 2);
        path.lineTo(centre.x() + h, centre.y() + h / 2);
        path.lineTo(centre.x(), centre.y() - h / 2);
    } else {
        path.moveTo(centre.x() - h, centre.y() - h / 2);
        path.lineTo(centre.x() + h, centre.y() - h / 2);
        path.lineTo(centre.x(), centre.y() + h / 2);
    }
    path.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, color);
    p.restore();
}

}  // namespace

TcxGridTableView::TcxGridTableView(TcxGrid& grid) : QAbstractScrollArea(&grid), grid_(grid) {
    setObjectName(QStringLiteral("cxgResultsViewDBTableView1"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(16);
    updateMetrics();
}

grid::GridView* TcxGridTableView::model() const { return grid_.model(); }

PaintStyle TcxGridTableView::paintStyle(StyleElement element) const {
    return resolve(grid_.styleSheet().style(element), PaintStyle{Qt::white, Qt::black, font()});
}

int TcxGridTableView::levels() const { return model() ? static_cast<int>(model()->grouping().size()) : 0; }

int TcxGridTableView::columnLeft(std::size_t headerIndex) const {
    int x = firstColumnLeft();
    const auto& header = model()->headerColumns();
    for (std::size_t i = 0; i < headerIndex && i < header.size(); ++i) x += model()->column(header[i]).width;
    return x;
}

int TcxGridTableView::contentWidth() const {
    if (!model()) return 0;
    return columnLeft(model()->headerColumns().size());
}

int TcxGridTableView::footerHeight() const {
    if (!model() || !model()->footerVisible()) return 0;
    return QFontMetrics(paintStyle(StyleElement::Footer).font).height() + 8;
}

int TcxGridTableView::bodyBottom() const { return std::max(bodyTop(), viewport()->height() - footerHeight()); }

int TcxGridTableView::topLine() const { return verticalScrollBar()->value(); }

int TcxGridTableView::visibleLineCount() const { return std::max(1, (bodyBottom() - bodyTop()) / lineHeight_); }

void TcxGridTableView::updateMetrics() {
    const int content = std::max(QFontMetrics(paintStyle(StyleElement::Content).font).height(),
                                 QFontMetrics(paintStyle(StyleElement::Group).font).height());
    lineHeight_ = content + 5;
    headerHeight_ = QFontMetrics(paintStyle(StyleElement::Header).font).height() + 6;
}

void TcxGridTableView::updateScrollBars() {
    const int lines = model() ? static_cast<int>(model()->lineCount()) : 0;
    verticalScrollBar()->setRange(0, std::max(0, lines - visibleLineCount()));
    verticalScrollBar()->setPageStep(visibleLineCount());
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void TcxGridTableView::modelChanged(unsigned flags) {
    if (flags & grid::kChangedStyles) updateMetrics();
    grid::GridView* m = model();
    const std::size_t lines = m ? m->lineCount() : 0;
    if (focusedLine_ >= lines) focusedLine_ = lines ? lines - 1 : 0;
    if (m) {
        const auto& header = m->headerColumns();
        if (std::find(header.begin(), header.end(), focusedColumn_) == header.end())
            focusedColumn_ = header.empty() ? SIZE_MAX : header.front();
    }
    if (flags & (grid::kChangedLines | grid::kChangedFilter)) clearSearch();
    updateScrollBars();
    viewport()->update();
}

void TcxGridTableView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TcxGridTableView::scrollContentsBy(int, int) { viewport()->update(); }

// --- Geometry

std::size_t TcxGridTableView::headerIndexOf(std::size_t column) const {
    if (!model()) return SIZE_MAX;
    const auto& header = model()->headerColumns();
    const auto it = std::find(header.begin(), header.end(), column);
    return it == header.end() ? SIZE_MAX : static_cast<std::size_t>(it - header.begin());
}

QRect TcxGridTableView::headerRect(std::size_t column) const {
    const std::size_t i = headerIndexOf(column);
    if (i == SIZE_MAX) return {};
    const int dx = horizontalScrollBar()->value();
    // The first header also covers the group indent.
    const int left = i == 0 ? kIndicatorWidth : columnLeft(i);
    const int right = columnLeft(i) + model()->column(column).width;
    return QRect(left - dx, 0, right - left, headerHeight_);
}

QRect TcxGridTableView::filterButtonRect(std::size_t column) const {
    const QRect h = headerRect(column);
    if (h.isEmpty() || h.width() < kFilterButtonWidth + 8) return {};
    return QRect(h.right() - kFilterButtonWidth - 1, h.top() + 2, kFilterButtonWidth, h.height() - 4);
}

QRect TcxGridTableView::lineRect(std::size_t line) const {
    if (!model() || line >= model()->lineCount()) return {};
    const long long row = static_cast<long long>(line) - topLine();
    if (row < 0 || row >= visibleLineCount() + 1) return {};
    const int y = bodyTop() + static_cast<int>(row) * lineHeight_;
    if (y >= bodyBottom()) return {};
    return QRect(-horizontalScrollBar()->value(), y, std::max(contentWidth(), viewport()->width()), lineHeight_);
}

QRect TcxGridTableView::cellRect(std::size_t line, std::size_t column) const {
    const QRect row = lineRect(line);
    const std::size_t i = headerIndexOf(column);
    if (row.isEmpty() || i == SIZE_MAX) return {};
    const int dx = horizontalScrollBar()->value();
    return QRect(columnLeft(i) - dx, row.top(), model()->column(column).width, lineHeight_);
}

QRect TcxGridTableView::expandButtonRect(std::size_t line) const {
    const QRect row = lineRect(line);
    if (row.isEmpty() || model()->line(line).kind != LineKind::Group) return {};
    const int x = kIndicatorWidth + model()->line(line).level * kIndent - horizontalScrollBar()->value();
    return QRect(x, row.top(), kIndent, lineHeight_);
}

QRect TcxGridTableView::footerRect() const {
    const int h = footerHeight();
    if (h == 0) return {};
    return QRect(0, bodyBottom(), viewport()->width(), h);
}

QRect TcxGridTableView::footerCellRect(std::size_t column) const {
    const QRect footer = footerRect();
    const QRect head = headerRect(column);
    if (footer.isEmpty() || head.isEmpty()) return {};
    return QRect(head.left(), footer.top(), head.width(), footer.height());
}

TcxGridTableView::Hit TcxGridTableView::hitTest(const QPoint& point) const {
    Hit hit;
    grid::GridView* m = model();
    if (!m) return hit;
    const auto& header = m->headerColumns();
    // The header column under x (lines, footers and header share the columns).
    std::size_t column = SIZE_MAX;
    for (std::size_t c : header) {
        const QRect h = headerRect(c);
        if (point.x() >= h.left() && point.x() <= h.right()) column = c;
    }
    if (point.y() < headerHeight_) {
        for (std::size_t c : header) {
            const QRect h = headerRect(c);
            if (std::abs(point.x() - (h.right() + 1)) <= kEdgeGrip) return {Hit::HeaderEdge, c, SIZE_MAX};
        }
        if (column == SIZE_MAX) return hit;
        if (filterButtonRect(column).contains(point)) return {Hit::FilterButton, column, SIZE_MAX};
        return {Hit::Header, column, SIZE_MAX};
    }
    if (point.y() >= bodyBottom())
        return column == SIZE_MAX || footerRect().isEmpty() ? hit : Hit{Hit::Footer, column, SIZE_MAX};
    const long long line = topLine() + (point.y() - bodyTop()) / lineHeight_;
    if (line < 0 || static_cast<std::size_t>(line) >= m->lineCount()) return hit;
    const std::size_t l = static_cast<std::size_t>(line);
    if (expandButtonRect(l).contains(point)) return {Hit::ExpandButton, column, l};
    if (m->line(l).kind == LineKind::GroupFooter) return {Hit::GroupFooter, column, l};
    return {Hit::Line, column, l};
}

QString TcxGridTableView::toolTipAt(const QPoint& point) const {
    const Hit hit = hitTest(point);
    grid::GridView* m = model();
    if (!m || hit.column == SIZE_MAX) return {};
    const grid::GridColumn& col = m->column(hit.column);
    auto summary = [](grid::SummaryKind kind, const std::string& value) {
        return kind == grid::SummaryKind::None
                   ? QString()
                   : qs(std::string(grid::summaryKindText(kind))) + QStringLiteral(" = ") + qs(value);
    };
    switch (hit.kind) {
    case Hit::Header:
    case Hit::FilterButton: return qs(col.caption);
    case Hit::Footer: return summary(col.footerSummary, m->footerText(hit.column));
    case Hit::GroupFooter: return summary(col.groupSummary, m->groupFooterText(m->line(hit.line).index, hit.column));
    case Hit::Line:
        if (m->line(hit.line).kind == LineKind::Data) return qs(m->displayText(m->line(hit.line).index, hit.column));
        return qs(m->groupRowText(m->line(hit.line).index));
    default: return {};
    }
}

bool TcxGridTableView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// --- Painting

void TcxGridTableView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), paintStyle(StyleElement::Background).background);
    grid::GridView* m = model();
    lastPaintedLines_ = 0;
    if (!m) return;
    p.save();
    p.setClipRect(QRect(0, bodyTop(), viewport()->width(), bodyBottom() - bodyTop()));
    int y = bodyTop();
    for (std::size_t line = static_cast<std::size_t>(topLine()); line < m->lineCount() && y < bodyBottom();
         ++line, y += lineHeight_) {
        paintLine(p, line, y);
        ++lastPaintedLines_;
    }
    p.restore();
    paintHeader(p);
    if (m->footerVisible()) paintFooter(p);
}

void TcxGridTableView::paintHeader(QPainter& p) {
    grid::GridView* m = model();
    const PaintStyle st = paintStyle(StyleElement::Header);
    p.fillRect(QRect(0, 0, viewport()->width(), headerHeight_), st.background);
    p.fillRect(QRect(0, 0, kIndicatorWidth, headerHeight_), paintStyle(StyleElement::Indicator).background);
    p.setFont(st.font);
    for (std::size_t c : m->headerColumns()) {
        const QRect r = headerRect(c);
        if (r.right() < 0 || r.left() > viewport()->width()) continue;
        p.fillRect(r, st.background);
        p.setPen(kHeaderLight);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(kHeaderShadow);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        QRect text = r.adjusted(kPadding + 1, 0, -(kFilterButtonWidth + 2), 0);
        const std::optional<bool> sort = m->sortDescending(c);
        if (sort) {
            triangle(p, QPointF(text.right() - 4, r.center().y() + 0.5), 7, !*sort, st.text);
            text.adjust(0, 0, -11, 0);
        }
        p.setPen(st.text);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(st.font).elidedText(qs(m->column(c).caption), Qt::ElideRight, text.width()));
        const QRect button = filterButtonRect(c);
        if (!button.isEmpty())
            triangle(p, QPointF(button.center()) + QPointF(0.5, 1), 7, false,
                     m->filter(c).active() ? kFilterActive : kHeaderShadow);
    }
}

void TcxGridTableView::paintLine(QPainter& p, std::size_t line, int y) {
    const GridLine& l = model()->line(line);
    switch (l.kind) {
    case LineKind::Data: paintDataRow(p, l, line, y); break;
    case LineKind::Group: paintGroupRow(p, l, line, y); break;
    case LineKind::GroupFooter: paintGroupFooter(p, l, y); break;
    }
    paintIndicator(p, line, y);
}

void TcxGridTableView::paintIndicator(QPainter& p, std::size_t line, int y) {
    const QRect r(0, y, kIndicatorWidth, lineHeight_);
    p.fillRect(r, paintStyle(StyleElement::Indicator).background);
    p.setPen(kHeaderShadow);
    p.drawLine(r.topRight(), r.bottomRight());
    if (line == focusedLine_) triangle(p, QPointF(r.center().x() + 1, r.center().y() + 0.5), 7, false, Qt::black);
}

void TcxGridTableView::paintDataRow(QPainter& p, const GridLine& l, std::size_t line, int y) {
    grid::GridView* m = model();
    const grid::StyleSheet& sheet = grid_.styleSheet();
    PaintStyle st = resolve(sheet.contentStyle(line % 2 == 1), PaintStyle{Qt::white, Qt::black, font()});
    const bool focused = line == focusedLine_;
    if (focused) {
        const PaintStyle sel = paintStyle(active() ? StyleElement::Selection : StyleElement::Inactive);
        st.background = sel.background;
        if (active() || sheet.style(StyleElement::Inactive).textColor) st.text = sel.text;
    }
    const int dx = horizontalScrollBar()->value();
    p.fillRect(QRect(kIndicatorWidth - dx, y, firstColumnLeft() - kIndicatorWidth, lineHeight_),
               paintStyle(StyleElement::Group).background);
    p.setFont(st.font);
    const QFontMetrics fm(st.font);
    for (std::size_t c : m->headerColumns()) {
        const QRect r = cellRect(line, c);
        if (r.right() < 0 || r.left() > viewport()->width()) continue;
        p.fillRect(r, st.background);
        const QRect text = r.adjusted(kPadding, 0, -kPadding, 0);
        const QString shown = qs(m->displayText(l.index, c));
        const Qt::Alignment align = toQt(m->column(c).alignment);
        if (focused && c == searchColumn_ && !searchText_.isEmpty()) {
            // The matched part in the IncSearch style.
            const PaintStyle inc = paintStyle(StyleElement::IncSearch);
            const QString part = shown.left(searchText_.size());
            const int full = fm.horizontalAdvance(shown);
            int x = text.left();
            if (align & Qt::AlignRight) x = text.right() + 1 - full;
            else if (align & Qt::AlignHCenter) x = text.left() + (text.width() - full) / 2;
            p.fillRect(QRect(x, r.top() + 1, fm.horizontalAdvance(part), r.height() - 2), inc.background);
            p.setPen(inc.text);
            p.drawText(QRect(x, r.top(), fm.horizontalAdvance(part), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       part);
            p.setPen(st.text);
            p.drawText(QRect(x + fm.horizontalAdvance(part), r.top(), text.right() - x, r.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, shown.mid(part.size()));
        } else {
            p.setPen(st.text);
            p.drawText(text, align, fm.elidedText(shown, Qt::ElideRight, text.width()));
        }
        p.setPen(kGridLine);
        p.drawLine(r.topRight(), r.bottomRight());
        p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

void TcxGridTableView::paintGroupRow(QPainter& p, const GridLine& l, std::size_t line, int y) {
    grid::GridView* m = model();
    PaintStyle st = paintStyle(StyleElement::Group);
    const int dx = horizontalScrollBar()->value();
    const int right = std::max(contentWidth(), viewport()->width() + dx);
    p.fillRect(QRect(kIndicatorWidth - dx, y, right - kIndicatorWidth, lineHeight_), st.background);
    const int x = kIndicatorWidth + l.level * kIndent - dx;
    if (line == focusedLine_) {
        const PaintStyle sel = paintStyle(active() ? StyleElement::Selection : StyleElement::Inactive);
        p.fillRect(QRect(x + kIndent, y, right - dx - x - kIndent, lineHeight_), sel.background);
        if (active()) st.text = sel.text;
    }
    // The expand sign: a boxed plus or minus.
    const QRect box(x + (kIndent - 9) / 2, y + (lineHeight_ - 9) / 2, 8, 8);
    p.fillRect(box, Qt::white);
    p.setPen(kHeaderShadow);
    p.drawRect(box);
    p.setPen(Qt::black);
    p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
    if (!m->group(l.index).expanded) p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    p.setFont(st.font);
    p.setPen(st.text);
    p.drawText(QRect(x + kIndent + kPadding, y, right - x, lineHeight_), Qt::AlignLeft | Qt::AlignVCenter,
               qs(m->groupRowText(l.index)));
    p.setPen(kGridLine);
    p.drawLine(x, y + lineHeight_ - 1, right - dx, y + lineHeight_ - 1);
}

void TcxGridTableView::paintSummaryCell(QPainter& p, const QRect& r, const QString& text, grid::Alignment alignment) {
    if (text.isEmpty()) return;
    const QRect frame = r.adjusted(2, 2, -2, -3);
    p.setPen(kSummaryFrame);
    p.drawRect(frame);
    p.setPen(paintStyle(StyleElement::Footer).text);
    p.drawText(frame.adjusted(kPadding, 0, -kPadding, 0), toQt(alignment),
               p.fontMetrics().elidedText(text, Qt::ElideRight, frame.width() - 2 * kPadding));
}

void TcxGridTableView::paintGroupFooter(QPainter& p, const GridLine& l, int y) {
    grid::GridView* m = model();
    const PaintStyle st = paintStyle(StyleElement::Footer);
    const int dx = horizontalScrollBar()->value();
    const int x = kIndicatorWidth + l.level * kIndent - dx;
    p.fillRect(QRect(kIndicatorWidth - dx, y, x - kIndicatorWidth + dx, lineHeight_),
               paintStyle(StyleElement::Group).background);
    p.fillRect(QRect(x, y, contentWidth() - dx - x, lineHeight_), st.background);
    p.setFont(st.font);
    const auto& header = m->headerColumns();
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::size_t c = header[i];
        const int left = (i == 0 ? x + dx : columnLeft(i)) - dx;
        const QRect r(left, y, columnLeft(i) + m->column(c).width - dx - left, lineHeight_);
        paintSummaryCell(p, r, qs(m->groupFooterText(l.index, c)), m->column(c).alignment);
    }
    p.setPen(kGridLine);
    p.drawLine(x, y + lineHeight_ - 1, contentWidth() - dx, y + lineHeight_ - 1);
}

void TcxGridTableView::paintFooter(QPainter& p) {
    grid::GridView* m = model();
    const PaintStyle st = paintStyle(StyleElement::Footer);
    const QRect footer = footerRect();
    p.fillRect(footer, st.background);
    p.setPen(kHeaderShadow);
    p.drawLine(footer.topLeft(), footer.topRight());
    p.fillRect(QRect(0, footer.top() + 1, kIndicatorWidth, footer.height() - 1),
               paintStyle(StyleElement::Indicator).background);
    p.setFont(st.font);
    for (std::size_t c : m->headerColumns())
        paintSummaryCell(p, footerCellRect(c), qs(m->footerText(c)), m->column(c).alignment);
}

// --- Focus, expand and collapse, search

void TcxGridTableView::setFocusedLine(std::size_t line) {
    if (!model() || model()->lineCount() == 0) return;
    focusedLine_ = std::min(line, model()->lineCount() - 1);
    ensureLineVisible(focusedLine_);
    viewport()->update();
}

void TcxGridTableView::setFocusedColumn(std::size_t column) {
    if (headerIndexOf(column) == SIZE_MAX) return;
    if (column != focusedColumn_) clearSearch();
    focusedColumn_ = column;
    // Scroll the column into view.
    const QRect r = headerRect(column);
    if (r.left() < firstColumnLeft() - horizontalScrollBar()->value() || r.right() > viewport()->width())
        horizontalScrollBar()->setValue(std::max(0, r.left() + horizontalScrollBar()->value() - firstColumnLeft()));
    viewport()->update();
}

void TcxGridTableView::ensureLineVisible(std::size_t line) {
    const int top = topLine();
    const int n = visibleLineCount();
    if (static_cast<int>(line) < top) verticalScrollBar()->setValue(static_cast<int>(line));
    else if (static_cast<int>(line) >= top + n) verticalScrollBar()->setValue(static_cast<int>(line) - n + 1);
}

void TcxGridTableView::moveFocus(std::ptrdiff_t delta) {
    if (!model() || model()->lineCount() == 0) return;
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(model()->lineCount()) - 1;
    setFocusedLine(static_cast<std::size_t>(
        std::clamp(static_cast<std::ptrdiff_t>(focusedLine_) + delta, std::ptrdiff_t(0), last)));
}

void TcxGridTableView::toggleGroup(std::size_t line) {
    grid::GridView* m = model();
    if (!m || line >= m->lineCount() || m->line(line).kind != LineKind::Group) return;
    const std::uint32_t g = m->line(line).index;
    m->setExpanded(g, !m->group(g).expanded);
    setFocusedLine(m->lineOfGroup(g));
}

void TcxGridTableView::clearSearch() {
    if (searchText_.isEmpty()) return;
    searchText_.clear();
    viewport()->update();
}

bool TcxGridTableView::search(const QString& text, std::size_t from, bool backward) {
    grid::GridView* m = model();
    const std::size_t column = focusedColumn_;
    if (!m || column == SIZE_MAX) return false;
    const auto pos = m->incrementalSearch(column, text.toStdString(), from, backward);
    if (!pos) return false;  // no record matches: the text typed so far stays
    searchText_ = text;
    searchColumn_ = column;
    setFocusedLine(m->lineOfRecord(m->orderedRecords()[*pos]));
    return true;
}

// Where a search continues from: the focused record, or the first record of
// a group (after it, on a group footer).
std::size_t TcxGridTableView::searchStart() const {
    grid::GridView* m = model();
    if (!m || m->lineCount() == 0) return 0;
    const GridLine& l = m->line(focusedLine_);
    if (l.kind == LineKind::Data) return m->positionOfRecord(l.index);
    const grid::GroupInfo& g = m->group(l.index);
    return l.kind == LineKind::Group ? g.first : g.first + g.count;
}

bool TcxGridTableView::typeSearch(const QString& text) { return search(searchText_ + text, searchStart(), false); }

// --- Mouse

void TcxGridTableView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    const Hit hit = hitTest(event->position().toPoint());
    press_ = Press::None;
    switch (hit.kind) {
    case Hit::HeaderEdge:
        press_ = Press::Edge;
        pressColumn_ = hit.column;
        pressPos_ = event->position().toPoint();
        pressWidth_ = model()->column(hit.column).width;
        break;
    case Hit::FilterButton:
        emit filterRequested(hit.column, viewport()->mapToGlobal(headerRect(hit.column).bottomLeft()));
        break;
    case Hit::Header:
        press_ = Press::Header;
        pressColumn_ = hit.column;
        pressPos_ = event->position().toPoint();
        break;
    case Hit::ExpandButton: toggleGroup(hit.line); break;
    case Hit::Line:
    case Hit::GroupFooter:
        clearSearch();
        setFocusedLine(hit.line);
        if (hit.column != SIZE_MAX) setFocusedColumn(hit.column);
        break;
    default: break;
    }
}

void TcxGridTableView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (press_ == Press::Edge) {
        model()->setColumnWidth(pressColumn_, std::max(8, pressWidth_ + pos.x() - pressPos_.x()));
        return;
    }
    if (press_ == Press::Header && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        press_ = Press::None;
        startColumnDrag(pressColumn_);
        return;
    }
    if (event->buttons() == Qt::NoButton)
        viewport()->setCursor(hitTest(pos).kind == Hit::HeaderEdge ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TcxGridTableView::mouseReleaseEvent(QMouseEvent* event) {
    if (press_ == Press::Header && model()) {
        // Click sorts: ascending first, then the other way; Shift adds the
        // column to the sort, Ctrl takes it out.
        const std::size_t c = pressColumn_;
        if (event->modifiers() & Qt::ControlModifier) {
            model()->clearSorting(c);
        } else {
            const std::optional<bool> now = model()->sortDescending(c);
            model()->sortBy(c, now ? !*now : false, event->modifiers() & Qt::ShiftModifier);
        }
    }
    press_ = Press::None;
}

void TcxGridTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    const Hit hit = hitTest(event->position().toPoint());
    if (hit.kind == Hit::HeaderEdge) {
        press_ = Press::None;
        grid_.bestFit(hit.column);
    } else if (hit.kind == Hit::Line && model()->line(hit.line).kind == LineKind::Group) {
        toggleGroup(hit.line);
    }
}

void TcxGridTableView::contextMenuEvent(QContextMenuEvent* event) {
    const Hit hit = hitTest(event->pos());
    if (hit.column == SIZE_MAX) return;
    if (hit.kind == Hit::Header || hit.kind == Hit::FilterButton || hit.kind == Hit::HeaderEdge)
        emit headerMenuRequested(hit.column, event->globalPos());
    else if (hit.kind == Hit::Footer) emit footerMenuRequested(hit.column, grid::kNoGroup, event->globalPos());
    else if (hit.kind == Hit::GroupFooter)
        emit footerMenuRequested(hit.column, model()->line(hit.line).index, event->globalPos());
}

void TcxGridTableView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TcxGridTableView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// --- Keyboard

void TcxGridTableView::keyPressEvent(QKeyEvent* event) {
    grid::GridView* m = model();
    if (!m || m->lineCount() == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const GridLine& l = m->line(focusedLine_);
    const bool onGroup = l.kind == LineKind::Group;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool down = event->key() == Qt::Key_Down;
        if (ctrl && !searchText_.isEmpty()) {
            const std::size_t pos = searchStart();
            if (down) search(searchText_, pos + 1, false);
            else if (pos > 0) search(searchText_, pos - 1, true);
            return;
        }
        clearSearch();
        moveFocus(down ? 1 : -1);
        return;
    }
    case Qt::Key_PageUp:
        clearSearch();
        moveFocus(-visibleLineCount());
        return;
    case Qt::Key_PageDown:
        clearSearch();
        moveFocus(visibleLineCount());
        return;
    case Qt::Key_Home:
        clearSearch();
        if (ctrl || onGroup) setFocusedLine(0);
        else if (!m->headerColumns().empty()) setFocusedColumn(m->headerColumns().front());
        return;
    case Qt::Key_End:
        clearSearch();
        if (ctrl || onGroup) setFocusedLine(m->lineCount() - 1);
        else if (!m->headerColumns().empty()) setFocusedColumn(m->headerColumns().back());
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Plus:
    case Qt::Key_Minus: {
        const bool open = event->key() == Qt::Key_Right || event->key() == Qt::Key_Plus;
        if (onGroup) {
            if (m->group(l.index).expanded != open) toggleGroup(focusedLine_);
            return;
        }
        if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus) break;
        const std::size_t i = headerIndexOf(focusedColumn_);
        const auto& header = m->headerColumns();
        if (i != SIZE_MAX) {
            if (open && i + 1 < header.size()) setFocusedColumn(header[i + 1]);
            if (!open && i > 0) setFocusedColumn(header[i - 1]);
        }
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onGroup) toggleGroup(focusedLine_);
        return;
    case Qt::Key_Escape:
        if (!searchText_.isEmpty()) {
            clearSearch();
            return;
        }
        break;
    case Qt::Key_Backspace:
        if (!searchText_.isEmpty()) {
            const QString shorter = searchText_.left(searchText_.size() - 1);
            if (shorter.isEmpty()) clearSearch();
            else search(shorter, searchStart(), false);
            return;
        }
        break;
    default: break;
    }
    const QString typed = event->text();
    if (!ctrl && !typed.isEmpty() && typed.at(0).isPrint()) {
        typeSearch(typed);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// --- Dragging columns: within the header to move them, to or from the group-by box

void TcxGridTableView::startColumnDrag(std::size_t column) {
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kColumnDragFormat), QByteArray::number(qulonglong(column)));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const QRect r = headerRect(column);
    if (!r.isEmpty()) {
        drag->setPixmap(viewport()->grab(r));
        drag->setHotSpot(pressPos_ - r.topLeft());
    }
    drag->exec(Qt::MoveAction);
}

void TcxGridTableView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kColumnDragFormat))) event->acceptProposedAction();
}

void TcxGridTableView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kColumnDragFormat))) event->acceptProposedAction();
}

void TcxGridTableView::dropEvent(QDropEvent* event) {
    grid::GridView* m = model();
    const QMimeData* mime = event->mimeData();
    if (!m || !mime->hasFormat(QString::fromLatin1(kColumnDragFormat))) return;
    bool ok = false;
    const std::size_t column = mime->data(QString::fromLatin1(kColumnDragFormat)).toULongLong(&ok);
    if (!ok || column >= m->columnCount()) return;
    event->acceptProposedAction();
    if (mime->hasFormat(QString::fromLatin1(kFromGroupBoxFormat))) m->ungroup(column);
    // The place: before the header column under the mouse, or after it past its middle.
    const QPoint pos = event->position().toPoint();
    std::vector<std::size_t> order = m->columnOrder();
    std::erase(order, column);
    for (std::size_t c : m->headerColumns()) {
        const QRect r = headerRect(c);
        if (c == column || pos.x() < r.left() || pos.x() > r.right()) continue;
        const auto at = static_cast<std::size_t>(std::find(order.begin(), order.end(), c) - order.begin());
        m->moveColumn(column, pos.x() > r.center().x() ? at + 1 : at);
        return;
    }
}

}  // namespace gridmont::widgets
