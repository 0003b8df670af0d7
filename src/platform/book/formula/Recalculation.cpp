#include "platform/book/formula/Recalculation.h"

#include <algorithm>
#include <tuple>

namespace gridmont {

void Recalculation::markStale(FormulaId id) {
    const FormulaStore::Slot& s = store_.slot(id);
    if (s.state != FormulaState::Fresh || s.kept) return;
    store_.setState(id, FormulaState::Stale);
    stale_.push_back(id);
    pending_.push_back({s.sheet, {s.col, s.row, s.col, s.row}});
}

// Marks stale every formula that depends, directly or not, on a pending
// change. With very many changes against many range references a full
// recalculation is cheaper than tracing them one by one.
void Recalculation::propagate() {
    if (index_.dirty()) index_.rebuild(store_, ctx_);
    for (FormulaId id : index_.volatiles()) markStale(id);
    const std::size_t seeds = stale_.size();
    if ((pending_.size() + seeds) * (index_.areaCount() + 16) > 50'000'000) {
        allStale_ = true;
        return;
    }
    // Each step scans the range references; when tracing would cost more
    // than recalculating everything (many formulas reading ranges that
    // hold other such formulas), recalculate everything instead.
    const std::size_t budget = 20'000'000;
    std::size_t cost = 0;
    for (std::size_t i = 0; i < seeds; ++i) {
        const FormulaStore::Slot& f = store_.slot(stale_[i]);
        if (f.state == FormulaState::Stale) spread(f.sheet, {f.col, f.row, f.col, f.row});
    }
    while (!pending_.empty()) {
        if ((cost += index_.areaCount() + 16) > budget) {
            allStale_ = true;
            pending_.clear();
            return;
        }
        const SheetRange r = pending_.back();
        pending_.pop_back();
        spread(r.sheet, r.range);
    }
}

// Marks stale the formulas that read any cell of the range.
void Recalculation::spread(int sheet, const CellRange& range) {
    index_.forEachReader(sheet, range, [this](FormulaId id) { markStale(id); });
}

void Recalculation::recalculate() {
    if (interpreter_.busy()) return;
    if (!allStale_ && (!pending_.empty() || !index_.volatiles().empty() || index_.dirty())) propagate();
    if (allStale_) {
        allStale_ = false;
        pending_.clear();
        stale_.clear();
        for (FormulaId id = 0; id < store_.size(); ++id) {
            const FormulaStore::Slot& s = store_.slot(id);
            if (s.state == FormulaState::Free || !s.parsed || s.kept) continue;
            store_.setState(id, FormulaState::Stale);
            stale_.push_back(id);
        }
    }
    // Evaluate in cell order, so that the usual chains (each formula
    // using cells above or to the left) need no deep recursion.
    std::sort(stale_.begin(), stale_.end(), [this](FormulaId a, FormulaId b) {
        const FormulaStore::Slot& x = store_.slot(a);
        const FormulaStore::Slot& y = store_.slot(b);
        return std::tie(x.sheet, x.col, x.row) < std::tie(y.sheet, y.col, y.row);
    });
    for (FormulaId id : stale_)
        if (store_.state(id) == FormulaState::Stale) interpreter_.evaluateFrom(id);
    stale_.clear();
    // A load or a full recalculation leaves large lists behind.
    if (stale_.capacity() > 4096) std::vector<FormulaId>().swap(stale_);
    if (pending_.capacity() > 4096) std::vector<SheetRange>().swap(pending_);
}

Value Recalculation::value(FormulaId id) {
    if (!pending_.empty() || allStale_ || index_.dirty()) recalculate();
    if (store_.state(id) == FormulaState::Stale) interpreter_.evaluateFrom(id);
    const FormulaState state = store_.state(id);
    if (state == FormulaState::InProgress || state == FormulaState::Waiting) return Value(kCircularError);
    return store_.value(id);
}

}  // namespace gridmont
