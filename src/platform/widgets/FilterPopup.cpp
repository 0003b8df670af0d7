#include "platform/widgets/FilterPopup.h"

#include "platform/widgets/GridStyles.h"
#include "platform/widgets/ResultsGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace gridmont::widgets {

TcxFilterPopup::TcxFilterPopup(TcxGrid& grid, std::size_t column)
    : QFrame(&grid, Qt::Popup), grid_(grid), column_(column) {
    setObjectName(QStringLiteral("FilterPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    grid::GridView& m = *grid.model();
    const grid::ColumnFilter& current = m.filter(column);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* title = new QLabel(QStringLiteral("Show rows where %1:").arg(qs(m.column(column).caption)), this);
    layout->addWidget(title);
    auto* conditions = new QGridLayout;
    for (int row = 0; row < kConditionRows; ++row) {
        ops_[row] = new QComboBox(this);
        ops_[row]->setObjectName(QStringLiteral("FilterOperator%1").arg(row + 1));
        ops_[row]->addItem(QStringLiteral("(none)"));
        for (grid::FilterOp op : grid::kFilterOps) ops_[row]->addItem(qs(grid::filterOpText(op)));
        operands_[row] = new QLineEdit(this);
        operands_[row]->setObjectName(QStringLiteral("FilterOperand%1").arg(row + 1));
        if (static_cast<std::size_t>(row) < current.conditions.size()) {
            const grid::Condition& c = current.conditions[static_cast<std::size_t>(row)];
            ops_[row]->setCurrentIndex(static_cast<int>(c.op) + 1);
            if (!grid::filterOpIsUnary(c.op))
                operands_[row]->setText(
                    qs(c.operand.kind == grid::ValueKind::Text ? c.operand.text : grid::displayText(c.operand.view())));
        }
        if (row > 0) conditions->addWidget(new QLabel(QStringLiteral("and"), this), row, 0);
        conditions->addWidget(ops_[row], row, 1);
        conditions->addWidget(operands_[row], row, 2);
        connect(operands_[row], &QLineEdit::returnPressed, this, [this] { apply(); });
    }
    layout->addLayout(conditions);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("FilterValues"));
    list_->setUniformItemSizes(true);
    auto* all = new QListWidgetItem(QStringLiteral("(Select All)"), list_);
    all->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    const std::vector<grid::GridValue> distinct = m.distinctValues(column);
    values_.reserve(distinct.size());
    bool everyChecked = true;
    for (const grid::GridValue& v : distinct) {
        values_.emplace_back(v);
        bool checked = true;
        if (current.byValues) {
            checked = false;
            for (const grid::OwnedValue& listed : current.values)
                if (listed.view() == v) checked = true;
        }
        everyChecked = everyChecked && checked;
        auto* item = new QListWidgetItem(v.isNull() ? QStringLiteral("(Blanks)") : qs(grid::displayText(v)), list_);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    all->setCheckState(everyChecked ? Qt::Checked : Qt::Unchecked);
    connect(list_, &QListWidget::itemChanged, this, &TcxFilterPopup::itemChanged);
    layout->addWidget(list_, 1);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("FilterError"));
    error_->setStyleSheet(QStringLiteral("color: #b00000"));
    error_->setWordWrap(true);
    error_->hide();
    layout->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("FilterOk"));
    ok->setDefault(true);
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("FilterClear"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("FilterCancel"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(clear);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { apply(); });
    connect(clear, &QPushButton::clicked, this, &TcxFilterPopup::clearFilter);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resize(260, 340);
}

// "(Select All)" checks or unchecks every value; a value changes "(Select All)".
void TcxFilterPopup::itemChanged(QListWidgetItem* item) {
    if (updating_) return;
    updating_ = true;
    if (list_->row(item) == 0) {
        const Qt::CheckState state = item->checkState() == Qt::Checked ? Qt::Checked : Qt::Unchecked;
        for (int i = 1; i < list_->count(); ++i) list_->item(i)->setCheckState(state);
    } else {
        bool every = true;
        for (int i = 1; i < list_->count() && every; ++i) every = list_->item(i)->checkState() == Qt::Checked;
        list_->item(0)->setCheckState(every ? Qt::Checked : Qt::Unchecked);
    }
    updating_ = false;
}

bool TcxFilterPopup::apply() {
    grid::GridView* m = grid_.model();
    if (!m) return false;
    grid::ColumnFilter filter;
    for (int i = 1; i < list_->count(); ++i) {
        if (list_->item(i)->checkState() == Qt::Checked) filter.values.push_back(value(i));
        else filter.byValues = true;
    }
    if (!filter.byValues) filter.values.clear();
    for (int row = 0; row < kConditionRows; ++row) {
        const int index = ops_[row]->currentIndex();
        if (index <= 0) continue;
        const grid::FilterOp op = grid::kFilterOps[index - 1];
        const QString text = operands_[row]->text();
        if (!grid::filterOpIsUnary(op) && text.isEmpty()) continue;
        grid::Condition condition;
        if (!grid::makeCondition(op, m->column(column_).type, text.toStdString(), condition)) {
            error_->setText(
                QStringLiteral("\"%1\" is no %2 value.").arg(text, qs(tables::fieldTypeText(m->column(column_).type))));
            error_->show();
            operands_[row]->setFocus();
            return false;
        }
        filter.conditions.push_back(std::move(condition));
    }
    m->setFilter(column_, std::move(filter));
    close();
    return true;
}

void TcxFilterPopup::clearFilter() {
    if (grid::GridView* m = grid_.model()) m->clearFilter(column_);
    close();
}

}  // namespace gridmont::widgets
