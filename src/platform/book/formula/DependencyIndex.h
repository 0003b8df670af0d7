// Which formulas read which cells: built from the formulas' compiled
// tokens (Tokens.h) whenever they changed, and asked by the recalculation
// which formulas a changed range reaches.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/book/formula/FormulaStore.h"

namespace gridmont {

class DependencyIndex {
public:
    // Formulas changed: the index is out of date until the next rebuild.
    void invalidate() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    // Reads every formula's references again: single cells (plain and
    // 3-D), areas (plain and 3-D) and defined names (their target through
    // the context, as it is now); and lists the volatile formulas.
    void rebuild(const FormulaStore& store, const FormulaContext& context);

    // Calls f(id) for every formula that reads a cell of the range (a
    // formula reading it more than once may come more than once).
    template <class F>
    void forEachReader(int sheet, const CellRange& range, F&& f) const {
        for (int col = range.left; col <= range.right; ++col) {
            auto it =
                std::lower_bound(cells_.begin(), cells_.end(), std::pair{cellKey(sheet, col, range.top), FormulaId{0}});
            const std::uint64_t last = cellKey(sheet, col, range.bottom);
            for (; it != cells_.end() && it->first <= last; ++it) f(it->second);
        }
        for (const auto& a : areas_)
            if (a.sheet == sheet && rangesIntersect(a.range, range)) f(a.id);
    }

    // How many area and name references there are: every query scans them.
    std::size_t areaCount() const { return areas_.size(); }
    // The volatile formulas (NOW, RAND, ...) as of the last rebuild.
    const std::vector<FormulaId>& volatiles() const { return volatiles_; }

private:
    struct AreaDependency {
        int sheet;
        CellRange range;
        FormulaId id;
    };

    bool dirty_ = true;
    std::vector<std::pair<std::uint64_t, FormulaId>> cells_;  // sorted by cell
    std::vector<AreaDependency> areas_;
    std::vector<FormulaId> volatiles_;
};

}  // namespace gridmont
