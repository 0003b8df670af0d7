// Which formulas a recalculation evaluates, and in what order: it collects
// the changes since the last one (changed cells, new formulas, volatile
// functions), follows them through the dependency index to every formula
// they reach, marks those stale and has the interpreter evaluate them in
// cell order. When tracing would cost more than it saves, everything is
// recalculated instead.
#pragma once

#include <vector>

#include "platform/book/formula/DependencyIndex.h"
#include "platform/book/formula/FormulaStore.h"
#include "platform/book/formula/Interpreter.h"

namespace gridmont {

class Recalculation {
public:
    Recalculation(FormulaStore& store, DependencyIndex& index, Interpreter& interpreter, const FormulaContext& context)
        : store_(store), index_(index), interpreter_(interpreter), ctx_(context) {}
    Recalculation(const Recalculation&) = delete;
    Recalculation& operator=(const Recalculation&) = delete;

    // Cells changed their values (or their formulas were removed or kept
    // a new value): their readers are stale at the next recalculation.
    void cellsChanged(int sheet, const CellRange& range) { pending_.push_back({sheet, range}); }
    // A new formula to calculate: it becomes stale, and its readers are
    // found from it at the next recalculation (not queued as a changed
    // cell, which keeps a load of many formulas small).
    void formulaAdded(FormulaId id) {
        store_.setState(id, FormulaState::Stale);
        stale_.push_back(id);
    }
    // A fresh formula must be calculated again, and so must its readers.
    void markStale(FormulaId id);
    // Everything is recalculated next time (after references moved).
    void invalidateAll() { allStale_ = true; }

    // Evaluates every formula that the changes reach. Does nothing when
    // called back from the context during an evaluation.
    void recalculate();
    // One formula's value, recalculated first when anything is pending; a
    // formula whose evaluation is under way (a circle) gives kCircularError.
    Value value(FormulaId id);

private:
    void propagate();
    void spread(int sheet, const CellRange& range);

    FormulaStore& store_;
    DependencyIndex& index_;
    Interpreter& interpreter_;
    const FormulaContext& ctx_;
    std::vector<SheetRange> pending_;  // changed cells since the last recalculation
    std::vector<FormulaId> stale_;     // formulas marked stale, maybe fresh again
    bool allStale_ = false;
};

}  // namespace gridmont
