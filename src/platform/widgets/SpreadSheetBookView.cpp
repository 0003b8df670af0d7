/*
 * Builds a book view from a cell-address label and a formula bar on top, the sheet grid in the
 * middle and tabs for the visible sheets below. It owns the book, creating an empty one when given
 * null. An observer registered on the book routes changes to a refresh, a grid update or a
 * selection update. The grid's signals keep the address and formula bar on the active cell.
 * tabSheets_ maps each tab to its sheet index, because hidden sheets get no tab.
 */
#include "platform/widgets/SpreadSheetBookView.h"

#include "platform/widgets/SheetGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QVBoxLayout>

namespace gridmont::widgets {

namespace {

QString toQString(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

TcxSpreadSheetBookView::TcxSpreadSheetBookView(QWidget* parent) : TcxSpreadSheetBookView(nullptr, parent) {}

TcxSpreadSheetBookView::TcxSpreadSheetBookView(std::unique_ptr<TcxSpreadSheetBook> book, QWidget* parent)
    : QWidget(parent), book_(book ? std::move(book) : std::make_unique<TcxSpreadSheetBook>()) {
    address_ = new QLabel(this);
    address_->setObjectName(QStringLiteral("CellAddress"));
    address_->setMinimumWidth(60);
    address_->setFrameShape(QFrame::StyledPanel);
    address_->setAlignment(Qt::AlignCenter);
    formulaEdit_ = new QLineEdit(this);
    formulaEdit_->setObjectName(QStringLiteral("FormulaBar"));
    grid_ = new TcxSheetGrid(*book_, this);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("SheetTabs"));
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    bar->addWidget(address_);
    bar->addWidget(formulaEdit_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(grid_, 1);
    layout->addWidget(tabs_);

    observer_ = book_->addObserver([this](const BookChange& change) { onBookChange(change); });
    connect(grid_, &TcxSheetGrid::activeCellChanged, this, &TcxSpreadSheetBookView::onActiveCellChanged);
    connect(grid_, &TcxSheetGrid::cellEdited, this, [this](int col, int row) {
        // The formula bar follows the grid's current active cell, which may no longer be the cell
        // just edited.
        onActiveCellChanged(col == grid_->activeColumn() ? col : grid_->activeColumn(),
                            row == grid_->activeRow() ? row : grid_->activeRow());
        emit bookModified();
    });
    connect(grid_, &TcxSheetGrid::errorRaised, this, &TcxSpreadSheetBookView::errorRaised);
    connect(tabs_, &QTabBar::currentChanged, this, &TcxSpreadSheetBookView::onTabChanged);
    connect(formulaEdit_, &QLineEdit::returnPressed, this, &TcxSpreadSheetBookView::commitFormulaBar);
    // Fills the tabs, grid sheet and formula bar before the view is first shown.
    refresh();
}

// The observer's lambda captures this, so it must be removed before the view goes away.
TcxSpreadSheetBookView::~TcxSpreadSheetBookView() { book_->removeObserver(observer_); }

QStringList TcxSpreadSheetBookView::tabCaptions() const {
    QStringList out;
    for (int i = 0; i < tabs_->count(); ++i) out << tabs_->tabText(i);
    return out;
}

void TcxSpreadSheetBookView::rebuildTabs() {
    // Removing, adding and selecting tabs emit currentChanged; rebuilding_ makes onTabChanged
    // ignore those signals.
    rebuilding_ = true;
    while (tabs_->count() > 0) tabs_->removeTab(0);
    tabSheets_.clear();
    const TcxSpreadSheetBook& book = *book_;
    for (int i = 0; i < book.sheetCount(); ++i) {
        // With sheets 0, 1 (hidden) and 2, the tabs map to [0, 2], so tab 1 shows sheet 2.
        if (!book.sheet(i).visible()) continue;
        tabs_->addTab(toQString(book.sheet(i).name()));
        tabSheets_.push_back(i);
    }
    const int active = book_->activeSheetIndex();
    for (int t = 0; t < int(tabSheets_.size()); ++t)
        if (tabSheets_[std::size_t(t)] == active) tabs_->setCurrentIndex(t);
    rebuilding_ = false;
}

void TcxSpreadSheetBookView::refresh() {
    rebuildTabs();
    grid_->setSheet(book_->activeSheetIndex());
    grid_->bookChanged();
    onActiveCellChanged(grid_->activeColumn(), grid_->activeRow());
}

void TcxSpreadSheetBookView::onBookChange(const BookChange& change) {
    switch (change.kind) {
    case BookChange::Kind::Sheets:
    case BookChange::Kind::Reset: refresh(); break;
    // Selection changes on other sheets are ignored, and returning here means a selection change
    // never emits bookModified.
    case BookChange::Kind::Selection:
        if (change.sheet == grid_->sheet()) grid_->selectionChanged();
        return;
    default:
        // Any other change drops the grid's cached layout, then reloads the formula bar for the
        // active cell.
        grid_->bookChanged();
        onActiveCellChanged(grid_->activeColumn(), grid_->activeRow());
        break;
    }
    emit bookModified();
}

void TcxSpreadSheetBookView::onActiveCellChanged(int col, int row) {
    // Rows are zero-based inside and one-based on screen: row 0 shows as 1.
    address_->setText(QString::fromStdString(columnLetters(col)) + QString::number(row + 1));
    formulaEdit_->setText(toQString(book_->editText(grid_->sheet(), col, row)));
    formulaEdit_->setCursorPosition(0);
}

void TcxSpreadSheetBookView::onTabChanged(int tab) {
    // The guard skips signals during a rebuild and the -1 index sent when no tabs remain.
    if (rebuilding_ || tab < 0 || tab >= int(tabSheets_.size())) return;
    const int sheet = tabSheets_[std::size_t(tab)];
    if (sheet != book_->activeSheetIndex()) book_->setActiveSheet(sheet);
    grid_->setSheet(sheet);
}

// The formula bar writes the active cell like the in-cell editor does.
void TcxSpreadSheetBookView::commitFormulaBar() {
    const int col = grid_->activeColumn();
    const int row = grid_->activeRow();
    try {
        book_->setCellText(grid_->sheet(), col, row, formulaEdit_->text().toStdString());
    } catch (const std::exception& e) {
        // When the book rejects the text, the grid is not repainted, focus stays in the bar and
        // bookModified is not emitted.
        emit errorRaised(QString::fromUtf8(e.what()));
        return;
    }
    grid_->viewport()->update();
    // After a successful commit, focus returns to the grid so keyboard navigation goes on from the
    // cell.
    grid_->setFocus();
    emit bookModified();
}

}  // namespace gridmont::widgets
