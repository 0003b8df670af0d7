#include "platform/widgets/ResultsGrid.h"

#include "platform/widgets/FilterPopup.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace gridmont::widgets {

namespace {

using grid::StyleElement;

constexpr int kBoxMargin = 6;
constexpr int kItemGap = 8;
constexpr int kItemPadding = 6;
constexpr int kSortGlyphRoom = 12;

}  // namespace

// --- Group-by box

TcxGroupByBox::TcxGroupByBox(TcxGrid& grid) : QWidget(&grid), grid_(grid) {
    setObjectName(QStringLiteral("GroupByBox"));
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString TcxGroupByBox::emptyText() { return QStringLiteral("Drag a column header here to group by that column"); }

int TcxGroupByBox::itemWidth(std::size_t level) const {
    const grid::GridView* m = grid_.model();
    const QFont font = grid_.tableView()->paintStyle(StyleElement::Header).font;
    const std::string& caption = m->column(m->grouping()[level].column).caption;
    return QFontMetrics(font).horizontalAdvance(qs(caption)) + 2 * kItemPadding + kSortGlyphRoom;
}

QRect TcxGroupByBox::itemRect(std::size_t level) const {
    const grid::GridView* m = grid_.model();
    if (!m || level >= m->grouping().size()) return {};
    const int h = grid_.tableView()->headerHeight();
    int x = kBoxMargin;
    for (std::size_t k = 0; k < level; ++k) x += itemWidth(k) + kItemGap;
    // A staircase: each level a little lower, as the groups nest.
    return QRect(x, kBoxMargin + static_cast<int>(level) * (h / 2), itemWidth(level), h);
}

QSize TcxGroupByBox::sizeHint() const {
    const grid::GridView* m = grid_.model();
    const int levels = m ? static_cast<int>(m->grouping().size()) : 0;
    const int h = grid_.tableView()->headerHeight();
    return QSize(200, 2 * kBoxMargin + h + std::max(0, levels - 1) * (h / 2));
}

std::size_t TcxGroupByBox::levelAt(int x) const {
    const grid::GridView* m = grid_.model();
    const std::size_t levels = m ? m->grouping().size() : 0;
    for (std::size_t k = 0; k < levels; ++k)
        if (x < itemRect(k).center().x()) return k;
    return levels;
}

std::size_t TcxGroupByBox::levelUnder(const QPoint& point) const {
    const grid::GridView* m = grid_.model();
    for (std::size_t k = 0; m && k < m->grouping().size(); ++k)
        if (itemRect(k).contains(point)) return k;
    return SIZE_MAX;
}

void TcxGroupByBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const PaintStyle box = grid_.tableView()->paintStyle(StyleElement::GroupByBox);
    p.fillRect(rect(), box.background);
    const grid::GridView* m = grid_.model();
    if (!m || m->grouping().empty()) {
        p.setFont(box.font);
        p.setPen(box.text);
        p.drawText(rect().adjusted(kBoxMargin + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, emptyText());
        return;
    }
    const PaintStyle head = grid_.tableView()->paintStyle(StyleElement::Header);
    p.setFont(head.font);
    for (std::size_t k = 0; k < m->grouping().size(); ++k) {
        const QRect r = itemRect(k);
        if (k > 0) {  // the line that joins a level to the one it nests in
            const QRect prev = itemRect(k - 1);
            p.setPen(Qt::black);
            p.drawLine(prev.left() + 8, prev.bottom() + 1, prev.left() + 8, r.center().y());
            p.drawLine(prev.left() + 8, r.center().y(), r.left() - 1, r.center().y());
        }
        p.fillRect(r, head.background);
        p.setPen(QColor(255, 255, 255));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(QColor(96, 96, 96));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        const grid::SortKey& key = m->grouping()[k];
        p.setPen(head.text);
        p.drawText(r.adjusted(kItemPadding, 0, -kSortGlyphRoom, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   qs(m->column(key.column).caption));
        const QPoint c(r.right() - kSortGlyphRoom / 2 - 2, r.center().y());
        QPolygon glyph;
        if (key.descending)
            glyph << QPoint(c.x() - 3, c.y() - 2) << QPoint(c.x() + 3, c.y() - 2) << QPoint(c.x(), c.y() + 2);
        else glyph << QPoint(c.x() - 3, c.y() + 2) << QPoint(c.x() + 3, c.y() + 2) << QPoint(c.x(), c.y() - 2);
        p.setBrush(head.text);
        p.drawPolygon(glyph);
        p.setBrush(Qt::NoBrush);
    }
}

void TcxGroupByBox::mousePressEvent(QMouseEvent* event) {
    pressLevel_ = event->button() == Qt::LeftButton ? levelUnder(event->position().toPoint()) : SIZE_MAX;
    pressPos_ = event->position().toPoint();
}

// Dragging an item: onto the header or anywhere outside the box ungroups it;
// within the box it changes its level.
void TcxGroupByBox::mouseMoveEvent(QMouseEvent* event) {
    grid::GridView* m = grid_.model();
    if (!m || pressLevel_ == SIZE_MAX ||
        (event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    const std::size_t column = m->grouping()[pressLevel_].column;
    const QRect r = itemRect(pressLevel_);
    pressLevel_ = SIZE_MAX;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kColumnDragFormat), QByteArray::number(qulonglong(column)));
    mime->setData(QString::fromLatin1(kFromGroupBoxFormat), QByteArray("1"));
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab(r));
    drag->setHotSpot(pressPos_ - r.topLeft());
    const Qt::DropAction done = drag->exec(Qt::MoveAction);
    if (done == Qt::IgnoreAction && grid_.model() == m && m->isGrouped(column)) m->ungroup(column);
}

void TcxGroupByBox::mouseReleaseEvent(QMouseEvent* event) {
    grid::GridView* m = grid_.model();
    if (m && pressLevel_ != SIZE_MAX && levelUnder(event->position().toPoint()) == pressLevel_) {
        const grid::SortKey key = m->grouping()[pressLevel_];
        m->sortBy(key.column, !key.descending);  // a click turns the groups' order around
    }
    pressLevel_ = SIZE_MAX;
}

void TcxGroupByBox::contextMenuEvent(QContextMenuEvent* event) {
    const grid::GridView* m = grid_.model();
    const std::size_t level = levelUnder(event->pos());
    if (!m || level == SIZE_MAX) return;
    std::unique_ptr<QMenu> menu(grid_.createHeaderMenu(m->grouping()[level].column, this));
    menu->exec(event->globalPos());
}

void TcxGroupByBox::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kColumnDragFormat))) event->acceptProposedAction();
}

void TcxGroupByBox::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kColumnDragFormat))) event->acceptProposedAction();
}

void TcxGroupByBox::dropEvent(QDropEvent* event) {
    grid::GridView* m = grid_.model();
    bool ok = false;
    const std::size_t column = event->mimeData()->data(QString::fromLatin1(kColumnDragFormat)).toULongLong(&ok);
    if (!m || !ok || column >= m->columnCount()) return;
    event->acceptProposedAction();
    std::size_t level = levelAt(event->position().toPoint().x());
    // Moving an item right past itself: its own place does not count.
    for (std::size_t k = 0; k < level && k < m->grouping().size(); ++k)
        if (m->grouping()[k].column == column) {
            --level;
            break;
        }
    m->groupBy(column, level);
}

// --- Filter box

TcxFilterBox::TcxFilterBox(TcxGrid& grid) : QWidget(&grid), grid_(grid) {
    setObjectName(QStringLiteral("FilterBox"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("FilterBoxClear"));
    clear_->setText(QStringLiteral("\u00D7"));
    clear_->setToolTip(QStringLiteral("Clear the filter"));
    clear_->setAutoRaise(true);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("FilterText"));
    layout->addWidget(clear_);
    layout->addWidget(text_, 1);
    connect(clear_, &QToolButton::clicked, this, [this] {
        if (grid::GridView* m = grid_.model()) m->clearAllFilters();
    });
    hide();
}

void TcxFilterBox::refresh() {
    const grid::GridView* m = grid_.model();
    const bool filtered = m && m->filtered();
    if (filtered) {
        const PaintStyle st = grid_.tableView()->paintStyle(StyleElement::FilterBox);
        text_->setFont(st.font);
        QPalette pal = text_->palette();
        pal.setColor(QPalette::WindowText, st.text);
        text_->setPalette(pal);
        text_->setText(qs(m->filterText()));
        text_->setToolTip(text_->text());
    }
    setVisible(filtered);
    update();
}

void TcxFilterBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), grid_.tableView()->paintStyle(StyleElement::FilterBox).background);
    p.setPen(QColor(160, 160, 160));
    p.drawLine(rect().topLeft(), rect().topRight());
}

// --- Field chooser

TcxFieldChooser::TcxFieldChooser(TcxGrid& grid) : QDialog(&grid, Qt::Tool), grid_(grid) {
    setObjectName(QStringLiteral("FieldChooser"));
    setWindowTitle(QStringLiteral("Customize"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Columns shown in the grid:"), this));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("FieldList"));
    layout->addWidget(list_);
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        grid::GridView* m = grid_.model();
        if (refreshing_ || !m) return;
        m->setColumnVisible(item->data(Qt::UserRole).toULongLong(), item->checkState() == Qt::Checked);
    });
    resize(220, 300);
    refresh();
}

void TcxFieldChooser::refresh() {
    refreshing_ = true;
    list_->clear();
    if (const grid::GridView* m = grid_.model())
        for (std::size_t c : m->columnOrder()) {
            auto* item = new QListWidgetItem(qs(m->column(c).caption), list_);
            item->setData(Qt::UserRole, qulonglong(c));
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            item->setCheckState(m->column(c).visible ? Qt::Checked : Qt::Unchecked);
        }
    refreshing_ = false;
}

// --- The grid

TcxGrid::TcxGrid(QWidget* parent) : QWidget(parent), styleSheet_(grid::StyleSheet::gridmontStyle()) {
    setObjectName(QStringLiteral("cxgResultsView"));
    tableView_ = new TcxGridTableView(*this);
    groupByBox_ = new TcxGroupByBox(*this);
    filterBox_ = new TcxFilterBox(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(groupByBox_);
    layout->addWidget(tableView_, 1);
    layout->addWidget(filterBox_);
    connect(tableView_, &TcxGridTableView::headerMenuRequested, this, &TcxGrid::popupHeaderMenu);
    connect(tableView_, &TcxGridTableView::footerMenuRequested, this, &TcxGrid::popupFooterMenu);
    connect(tableView_, &TcxGridTableView::filterRequested, this, &TcxGrid::showFilterPopup);
}

TcxGrid::~TcxGrid() {
    if (model_) model_->setChangeHandler({});
}

void TcxGrid::setModel(std::unique_ptr<grid::GridView> model) {
    if (filterPopup_) filterPopup_->close();
    if (model_) model_->setChangeHandler({});
    model_ = std::move(model);
    if (model_) {
        model_->setStyleSheet(styleSheet_);
        model_->setChangeHandler([this](unsigned flags) { onModelChanged(flags); });
    }
    tableView_->setFocusedLine(0);
    onModelChanged(~0u);
}

void TcxGrid::setStyleSheet(const grid::StyleSheet& sheet) {
    styleSheet_ = sheet;
    if (model_) model_->setStyleSheet(sheet);  // reports kChangedStyles
    else onModelChanged(grid::kChangedStyles);
}

void TcxGrid::onModelChanged(unsigned flags) {
    tableView_->modelChanged(flags);
    groupByBox_->updateGeometry();
    groupByBox_->update();
    filterBox_->refresh();
    if (fieldChooser_ && (flags & grid::kChangedColumns)) fieldChooser_->refresh();
}

void TcxGrid::setGroupByBoxVisible(bool visible) {
    if (visible == groupByBoxVisible_) return;
    groupByBoxVisible_ = visible;
    groupByBox_->setVisible(visible);
    emit groupByBoxVisibleChanged(visible);
}

// --- Widths

int TcxGrid::bestFitWidth(std::size_t column, std::size_t records) const {
    if (!model_) return 0;
    const QFontMetrics content(tableView_->paintStyle(StyleElement::Content).font);
    const QFontMetrics header(tableView_->paintStyle(StyleElement::Header).font);
    // Room beside the caption for the sort glyph and the filter button.
    const int caption = header.horizontalAdvance(qs(model_->column(column).caption)) + 2 * 4 + 13 + 11;
    const int cells = model_->bestFitWidth(
        column, [&content](std::string_view s) { return content.horizontalAdvance(qs(s)); }, 2 * 3 + 2, records);
    return std::max(caption, cells);
}

void TcxGrid::bestFit(std::size_t column) {
    if (model_) model_->setColumnWidth(column, bestFitWidth(column));
}

void TcxGrid::bestFitAll() {
    if (!model_) return;
    for (std::size_t c : std::vector<std::size_t>(model_->headerColumns())) bestFit(c);
}

// --- Pop-up menus

QMenu* TcxGrid::createHeaderMenu(std::size_t column, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("HeaderMenu"));
    grid::GridView* m = model_.get();
    if (!m) return menu;
    const std::optional<bool> sort = m->sortDescending(column);
    QAction* asc = menu->addAction(QStringLiteral("Sort Ascending"), this, [m, column] { m->sortBy(column, false); });
    asc->setCheckable(true);
    asc->setChecked(sort == false);
    QAction* desc = menu->addAction(QStringLiteral("Sort Descending"), this, [m, column] { m->sortBy(column, true); });
    desc->setCheckable(true);
    desc->setChecked(sort == true);
    QAction* clear = menu->addAction(QStringLiteral("Clear Sorting"), this, [m, column] { m->clearSorting(column); });
    clear->setEnabled(sort.has_value() && !m->isGrouped(column));
    menu->addSeparator();
    if (m->isGrouped(column))
        menu->addAction(QStringLiteral("Remove from grouping"), this, [m, column] { m->ungroup(column); });
    else menu->addAction(QStringLiteral("Group By This Field"), this, [m, column] { m->groupBy(column); });
    QAction* box =
        menu->addAction(QStringLiteral("Group By Box"), this, [this] { setGroupByBoxVisible(!groupByBoxVisible_); });
    box->setCheckable(true);
    box->setChecked(groupByBoxVisible_);
    menu->addSeparator();
    QAction* footer =
        menu->addAction(QStringLiteral("Footer"), this, [m] { m->setFooterVisible(!m->footerVisible()); });
    footer->setCheckable(true);
    footer->setChecked(m->footerVisible());
    QAction* groupFooters = menu->addAction(QStringLiteral("Group Footers"), this,
                                            [m] { m->setGroupFootersVisible(!m->groupFootersVisible()); });
    groupFooters->setCheckable(true);
    groupFooters->setChecked(m->groupFootersVisible());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Remove This Column"), this, [m, column] { m->setColumnVisible(column, false); });
    menu->addAction(QStringLiteral("Field Chooser"), this, &TcxGrid::showFieldChooser);
    menu->addSeparator();
    QMenu* align = menu->addMenu(QStringLiteral("Alignment"));
    auto* alignments = new QActionGroup(align);
    const std::pair<const char*, grid::Alignment> kAlignments[] = {{"Align Left", grid::Alignment::Left},
                                                                   {"Align Right", grid::Alignment::Right},
                                                                   {"Align Center", grid::Alignment::Center}};
    for (const auto& [caption, a] : kAlignments) {
        QAction* act = align->addAction(QString::fromLatin1(caption), this,
                                        [m, column, alignment = a] { m->setAlignment(column, alignment); });
        act->setCheckable(true);
        act->setChecked(m->column(column).alignment == a);
        alignments->addAction(act);
    }
    menu->addAction(QStringLiteral("Best Fit"), this, [this, column] { bestFit(column); });
    menu->addAction(QStringLiteral("Best Fit (all columns)"), this, &TcxGrid::bestFitAll);
    return menu;
}

QMenu* TcxGrid::createFooterMenu(std::size_t column, std::uint32_t group, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("FooterMenu"));
    grid::GridView* m = model_.get();
    if (!m) return menu;
    auto* kinds = new QActionGroup(menu);
    const grid::SummaryKind current =
        group == grid::kNoGroup ? m->column(column).footerSummary : m->column(column).groupSummary;
    using K = grid::SummaryKind;
    for (K kind : {K::Sum, K::Min, K::Max, K::Count, K::Average, K::None}) {
        QAction* act = menu->addAction(qs(grid::summaryKindText(kind)), this, [m, column, group, kind] {
            if (group == grid::kNoGroup) m->setFooterSummary(column, kind);
            else m->setGroupSummary(column, kind);
        });
        act->setCheckable(true);
        act->setChecked(kind == current);
        act->setEnabled(grid::summaryApplies(kind, m->column(column).type));
        kinds->addAction(act);
    }
    return menu;
}

void TcxGrid::popupHeaderMenu(std::size_t column, const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu(createHeaderMenu(column, this));
    menu->exec(globalPos);
}

void TcxGrid::popupFooterMenu(std::size_t column, std::uint32_t group, const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu(createFooterMenu(column, group, this));
    menu->exec(globalPos);
}

void TcxGrid::showFieldChooser() {
    if (!fieldChooser_) fieldChooser_ = new TcxFieldChooser(*this);
    fieldChooser_->refresh();
    fieldChooser_->show();
    fieldChooser_->raise();
}

void TcxGrid::showFilterPopup(std::size_t column, const QPoint& globalPos) {
    if (!model_ || column >= model_->columnCount()) return;
    if (filterPopup_) filterPopup_->close();
    filterPopup_ = new TcxFilterPopup(*this, column);
    QPoint at = globalPos;
    if (const QScreen* screen = QApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        at.setX(std::min(at.x(), area.right() - filterPopup_->width()));
        at.setY(std::min(at.y(), area.bottom() - filterPopup_->height()));
    }
    filterPopup_->move(at);
    filterPopup_->show();
}

}  // namespace gridmont::widgets
