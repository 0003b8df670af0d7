#include "app/windows/TfrmResultsView.h"

#include "app/TfrmMain.h"
#include "platform/grid/GridView.h"
#include "platform/widgets/ResultsGrid.h"
#include "platform/widgets/StyleSheetEditor.h"

#include <QAction>
#include <QVBoxLayout>

namespace gridmont::app {

namespace {
// A column's first width looks at this many records (Best Fit looks at all):
// measuring texts is the slow part of showing a large table.
constexpr std::size_t kWidthSample = 100;
}  // namespace

TfrmResultsView::TfrmResultsView(TfrmMain& main) : main_(main) {
    setObjectName(QStringLiteral("frmResultsView"));
    setWindowTitle(QStringLiteral("Results Window"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    grid_ = new widgets::TcxGrid(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    // The group-by box follows the "Grouping panel" button, and the button
    // follows the header menu's "Group By Box".
    if (QAction* panel = main.item(QStringLiteral("miGroupPanel"))) {
        grid_->setGroupByBoxVisible(panel->isChecked());
        connect(grid_, &widgets::TcxGrid::groupByBoxVisibleChanged, panel, &QAction::setChecked);
    }
}

widgets::TcxGridTableView* TfrmResultsView::cxgResultsViewDBTableView1() const { return grid_->tableView(); }

grid::GridView* TfrmResultsView::model() const { return grid_->model(); }

void TfrmResultsView::rebuild(grid::GridData rows) {
    setUpdatesEnabled(false);
    grid_->setModel(std::make_unique<grid::GridView>(std::move(rows)));
    grid::GridView& m = *grid_->model();
    for (std::size_t c = 0; c < m.columnCount(); ++c) {
        m.setColumnWidth(c, std::min(grid_->bestFitWidth(c, kWidthSample), kMaxColumnWidth));
        m.setFooterSummary(c, grid::SummaryKind::Count);
        m.setGroupSummary(c, grid::SummaryKind::Count);
    }
    setUpdatesEnabled(true);
    grid_->tableView()->setFocus();  // typing searches at once
}

void TfrmResultsView::FormActivate() { main_.switchSurface(SurfaceMoment::ResultsActivated); }

void TfrmResultsView::showGroupByBox(bool shown) { grid_->setGroupByBoxVisible(shown); }

void TfrmResultsView::expandAll() {
    if (grid::GridView* m = model()) m->expandAll();
}

void TfrmResultsView::collapseAll() {
    if (grid::GridView* m = model()) m->collapseAll();
}

void TfrmResultsView::editStyleSheet() {
    widgets::TcxStyleSheetEditor editor(grid_->styleSheet(), &main_);
    if (main_.dialogs().runModal(editor)) grid_->setStyleSheet(editor.styleSheet());
}

}  // namespace gridmont::app
