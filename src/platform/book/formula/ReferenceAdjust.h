// The reference adjuster of the formula engine: how an insert or delete of
// cells, rows or columns moves the references of compiled formulas
// (Tokens.h), and how a formula copied elsewhere moves its relative ones.
#pragma once

#include "platform/book/formula/FormulaEngine.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace gridmont {

// How an insert or delete moves one axis of the sheet.
struct Shift {
    bool rows;  // true: row numbers move; false: column numbers move
    int start, count;
    int bandFirst, bandLast;  // span of the other axis the shift applies to
    bool insert;
    int limit() const { return rows ? kSheetRows - 1 : kSheetColumns - 1; }

    static Shift from(const StructureEdit& e) {
        const CellRange& r = e.range;
        switch (e.mode) {
        case ShiftMode::Rows: return {true, r.top, r.bottom - r.top + 1, 0, kSheetColumns - 1, e.insert};
        case ShiftMode::Columns: return {false, r.left, r.right - r.left + 1, 0, kSheetRows - 1, e.insert};
        case ShiftMode::Vertical: return {true, r.top, r.bottom - r.top + 1, r.left, r.right, e.insert};
        case ShiftMode::Horizontal: return {false, r.left, r.right - r.left + 1, r.top, r.bottom, e.insert};
        }
        return {};
    }

    // A cell's coordinate along the axis; nullopt when it is deleted (or
    // pushed off the sheet).
    std::optional<int> moveCell(int along, int other) const {
        if (other < bandFirst || other > bandLast) return along;
        if (insert) {
            if (along < start) return along;
            if (along + count > limit()) return std::nullopt;
            return along + count;
        }
        if (along < start) return along;
        if (along < start + count) return std::nullopt;
        return along - count;
    }

    // An area's span along the axis; nullopt when all of it is deleted. An
    // area that only partly lies in the shifted band stays as it is.
    std::optional<std::pair<int, int>> moveArea(int first, int last, int otherFirst, int otherLast) const {
        if (otherFirst < bandFirst || otherLast > bandLast) return std::pair{first, last};
        if (insert) {
            if (first >= start) first += count;
            if (last >= start) last += count;
            if (first > limit()) return std::nullopt;
            return std::pair{first, std::min(last, limit())};
        }
        const int end = start + count - 1;
        if (first >= start && last <= end) return std::nullopt;
        const int f = first < start ? first : (first > end ? first - count : start);
        const int l = last < start ? last : (last > end ? last - count : start - 1);
        return std::pair{f, l};
    }
};

// Moves every relative reference of compiled tokens by a distance (Tokens.h:
// references hold their target cell). A cell pushed off the sheet turns its
// token into ptgRefErr / ptgAreaErr; a whole column or row keeps its extent.
void offsetReferences(std::span<std::uint8_t> code, int dCol, int dRow);

// Rewrites the references of one formula (compiled on `formulaSheet`) for a
// shift on `sheet`: a deleted target becomes ptgRefErr / ptgAreaErr. True
// when anything changed.
bool adjustReferences(std::span<std::uint8_t> code, int formulaSheet, int sheet, const Shift& sh);

}  // namespace gridmont
