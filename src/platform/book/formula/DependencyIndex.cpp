/*
 * Rebuilds, from every live formula's tokens, the lookup of which formula reads which cells.
 * Single-cell references become (cell key, formula) pairs sorted by key, so forEachReader can
 * binary-search each column. Areas and defined names become area entries that every query scans. A
 * name whose target the context cannot give adds no entry.
 */
#include "platform/book/formula/DependencyIndex.h"

#include "platform/book/formula/Tokens.h"

namespace gridmont {

void DependencyIndex::rebuild(const FormulaStore& store, const FormulaContext& context) {
    // The first pass only counts references, so each vector is reserved once. Names are counted
    // with areas even when they end up adding nothing.
    std::size_t cells = 0, areas = 0;
    for (FormulaId id = 0; id < store.size(); ++id) {
        if (!store.contains(id)) continue;
        const auto c = store.code(id);
        for (std::size_t i = 0; i < c.size(); i += 1 + ptg::operandSize(c.data() + i)) {
            if (c[i] == ptg::Ref || c[i] == ptg::Ref3d) ++cells;
            else if (c[i] == ptg::Area || c[i] == ptg::Area3d || c[i] == ptg::Name) ++areas;
        }
    }
    cells_.clear();
    areas_.clear();
    volatiles_.clear();
    cells_.reserve(cells);
    areas_.reserve(areas);
    for (FormulaId id = 0; id < store.size(); ++id) {
        if (!store.contains(id)) continue;
        const FormulaStore::Slot& s = store.slot(id);
        if (s.isVolatile) volatiles_.push_back(id);
        const auto c = store.code(id);
        for (std::size_t i = 0; i < c.size(); i += 1 + ptg::operandSize(c.data() + i)) {
            const std::uint8_t* p = c.data() + i + 1;
            switch (c[i]) {
            // Row at p, column as the low byte of the next word, on the formula's own sheet; the
            // 3-D form carries its sheet first.
            case ptg::Ref: cells_.push_back({cellKey(s.sheet, ptg::u16(p + 2) & 0xFF, ptg::u16(p)), id}); break;
            case ptg::Ref3d:
                cells_.push_back({cellKey(ptg::u16(p), ptg::u16(p + 4) & 0xFF, ptg::u16(p + 2)), id});
                break;
            case ptg::Area:
                areas_.push_back(
                    {s.sheet, {ptg::u16(p + 4) & 0xFF, ptg::u16(p), ptg::u16(p + 6) & 0xFF, ptg::u16(p + 2)}, id});
                break;
            case ptg::Area3d:
                areas_.push_back({ptg::u16(p),
                                  {ptg::u16(p + 6) & 0xFF, ptg::u16(p + 2), ptg::u16(p + 8) & 0xFF, ptg::u16(p + 4)},
                                  id});
                break;
            case ptg::Name:
                if (const auto t = context.nameTarget(ptg::u16(p) - 1)) areas_.push_back({t->sheet, t->range, id});
                break;
            default: break;
            }
        }
    }
    // Sorting puts each column's cells of a sheet in row order, which the range search in
    // forEachReader relies on.
    std::sort(cells_.begin(), cells_.end());
    dirty_ = false;
}

}  // namespace gridmont
