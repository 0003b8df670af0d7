// InsertCells / DeleteCells over a rectangle in the four shift modes.
#include "platform/book/Commands.h"

#include <algorithm>

namespace gridmont {

namespace {

bool alongColumns(ShiftMode m) { return m == ShiftMode::Horizontal || m == ShiftMode::Columns; }
bool wholeLines(ShiftMode m) { return m == ShiftMode::Columns || m == ShiftMode::Rows; }

// A rectangle seen along the shift axis (a) and across it (c), inclusive.
struct Axes {
    int a0, a1, c0, c1;
};
Axes toAxes(const CellRange& r, bool cols) {
    return cols ? Axes{r.left, r.right, r.top, r.bottom} : Axes{r.top, r.bottom, r.left, r.right};
}
CellRange fromAxes(const Axes& x, bool cols) {
    return cols ? CellRange{x.a0, x.c0, x.a1, x.c1} : CellRange{x.c0, x.a0, x.c1, x.a1};
}

// Moves the sheet's cells for an insert or delete (no checks, no merges).
// Formula cells of a deleted area are left to the engine's adjust(), which
// removes them and can put them back with the same ids.
void applyShift(TcxBookSheet& s, const CellRange& r, ShiftMode mode, bool insert) {
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    switch (mode) {
    case ShiftMode::Horizontal:
        if (insert) {
            s.moveBlock({r.left, r.top, kSheetColumns - 1, r.bottom}, w, 0);
        } else {
            s.removeBlock(r, false);
            s.moveBlock({r.right + 1, r.top, kSheetColumns - 1, r.bottom}, -w, 0);
        }
        break;
    case ShiftMode::Vertical:
        if (insert) {
            s.moveBlock({r.left, r.top, r.right, kSheetRows - 1}, 0, h);
        } else {
            s.removeBlock(r, false);
            s.moveBlock({r.left, r.bottom + 1, r.right, kSheetRows - 1}, 0, -h);
        }
        break;
    case ShiftMode::Columns:
        if (insert) s.insertColumns(r.left, w);
        else s.removeColumns(r.left, w, false);
        break;
    case ShiftMode::Rows:
        if (insert) s.insertRows(r.top, h);
        else s.removeRows(r.top, h, false);
        break;
    }
}

// The cells an insert pushes beyond the sheet's last column or row.
CellRange offSheetArea(const CellRange& r, ShiftMode mode) {
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    switch (mode) {
    case ShiftMode::Horizontal: return {kSheetColumns - w, r.top, kSheetColumns - 1, r.bottom};
    case ShiftMode::Vertical: return {r.left, kSheetRows - h, r.right, kSheetRows - 1};
    case ShiftMode::Columns: return {kSheetColumns - w, 0, kSheetColumns - 1, kSheetRows - 1};
    case ShiftMode::Rows: return {0, kSheetRows - h, kSheetColumns - 1, kSheetRows - 1};
    }
    return r;
}

// Defined names on the edited sheet follow the edit as formula references
// do: they move, grow or shrink; a name whose cells are all deleted keeps
// its place in the list (formulas refer to names by position) and refers to
// nothing any more (#REF!).
void adjustNames(std::vector<TcxSSNameDefinition>& names, const StructureEdit& edit) {
    for (TcxSSNameDefinition& n : names) {
        if (n.Sheet != edit.sheet || !n.hasTarget()) continue;
        n.Area = FormulaEngine::adjustedArea(n.Area, edit).value_or(TcxSSNameDefinition::kNoTarget);
    }
}

class ShiftCells final : public BookCommand {
public:
    ShiftCells(std::string text, int sheet, CellRange rect, ShiftMode mode, bool insert)
        : BookCommand(std::move(text)), sheet_(sheet), rect_(rect), mode_(mode), insert_(insert) {}

    // Prepared by makeShiftCells.
    std::vector<PlacedCell> removed_;  // delete: the deleted cells; insert: blanks pushed off
    // Every formula of the book as its text before the edit. Undo puts these
    // texts back: an edit may have turned references into #REF! or shrunk
    // ranges, which no inverse shift can restore.
    struct FormulaText {
        int sheet, col, row;
        std::string text;
    };
    std::vector<FormulaText> formulasBefore_;
    std::vector<CellRange> mergesBefore_, mergesAfter_;
    std::vector<TcxSSHeaderEntry> colsBefore_, rowsBefore_;
    std::vector<TcxSSNameDefinition> namesBefore_;

    void redo(BookCore& core) override {
        TcxBookSheet& s = core.sheetAt(sheet_);
        // The deleted cells as they are now (formula ids change when a step
        // before this one was undone and redone).
        if (!insert_) removed_ = s.cellsIn(rect_);
        formulasBefore_.clear();
        for (const auto& sheet : core.sheets)
            for (const auto& f : sheet->formulaCells())
                formulasBefore_.push_back({sheet->index(), f.col, f.row, core.engine->text(f.id)});
        namesBefore_ = core.names;
        applyShift(s, rect_, mode_, insert_);
        s.merges() = mergesAfter_;
        adjustNames(core.names, {sheet_, rect_, mode_, insert_});
        core.engine->adjust({sheet_, rect_, mode_, insert_});
        core.changed({BookChange::Kind::Structure, sheet_, rect_});
    }

    void undo(BookCore& core) override {
        TcxBookSheet& s = core.sheetAt(sheet_);
        // Cells and the engine's formula positions move back; texts the
        // edit changed are then set again.
        applyShift(s, rect_, mode_, !insert_);
        core.names = namesBefore_;
        core.engine->adjust({sheet_, rect_, mode_, !insert_});
        for (const PlacedCell& p : removed_) s.put(p.col, p.row, p.data);
        for (const FormulaText& f : formulasBefore_) {
            TcxBookSheet& fs = core.sheetAt(f.sheet);
            const FormulaId id = fs.formulaAt(f.col, f.row);
            if (id == kNoFormula || core.engine->text(id) != f.text) fs.setCellFormula(f.col, f.row, f.text);
        }
        s.merges() = mergesBefore_;
        s.columnEntries() = colsBefore_;
        s.rowEntries() = rowsBefore_;
        core.changed({BookChange::Kind::Structure, sheet_, rect_});
    }

private:
    int sheet_;
    CellRange rect_;
    ShiftMode mode_;
    bool insert_;
};

}  // namespace

std::optional<std::vector<CellRange>> shiftMerges(const std::vector<CellRange>& merges, CellRange rect, ShiftMode mode,
                                                  bool insert) {
    const bool cols = alongColumns(mode);
    const int limit = (cols ? kSheetColumns : kSheetRows) - 1;
    const Axes r = toAxes(rect, cols);
    const int n = r.a1 - r.a0 + 1;
    std::vector<CellRange> out;
    for (const CellRange& ex : merges) {
        Axes m = toAxes(ex, cols);
        if (!wholeLines(mode)) {
            const bool acrossInside = m.c0 >= r.c0 && m.c1 <= r.c1;
            const bool acrossApart = m.c1 < r.c0 || m.c0 > r.c1;
            if (acrossApart || m.a1 < r.a0) {
                // Outside the moving band: stays.
            } else if (!acrossInside) {
                return std::nullopt;
            } else if (insert) {
                if (m.a0 < r.a0) return std::nullopt;
                if (m.a1 + n > limit) return std::nullopt;
                m.a0 += n;
                m.a1 += n;
            } else if (m.a0 >= r.a0 && m.a1 <= r.a1) {
                continue;  // deleted with its cells
            } else if (m.a0 > r.a1) {
                m.a0 -= n;
                m.a1 -= n;
            } else {
                return std::nullopt;
            }
        } else if (insert) {
            if (m.a0 >= r.a0) {
                if (m.a0 + n > limit) continue;  // pushed off the sheet
                m.a0 += n;
                m.a1 = std::min(m.a1 + n, limit);
            } else if (m.a1 >= r.a0) {
                m.a1 = std::min(m.a1 + n, limit);  // lines inserted inside: it grows
            }
        } else {
            const int a0 = m.a0 < r.a0 ? m.a0 : (m.a0 > r.a1 ? m.a0 - n : r.a0);
            const int a1 = m.a1 < r.a0 ? m.a1 : (m.a1 > r.a1 ? m.a1 - n : r.a0 - 1);
            if (a1 < a0) continue;
            m.a0 = a0;
            m.a1 = a1;
            if (m.a0 == m.a1 && m.c0 == m.c1) continue;  // one cell is no merge
        }
        out.push_back(fromAxes(m, cols));
    }
    return out;
}

std::unique_ptr<BookCommand> makeShiftCells(BookCore& core, int sheet, CellRange rect, ShiftMode mode, bool insert) {
    TcxBookSheet& s = core.sheetAt(sheet);
    if (mode == ShiftMode::Columns) rect = {rect.left, 0, rect.right, kSheetRows - 1};
    if (mode == ShiftMode::Rows) rect = {0, rect.top, kSheetColumns - 1, rect.bottom};

    auto merges = shiftMerges(s.merges(), rect, mode, insert);
    if (!merges) throw ESpreadSheetError(BookErrorCode::ModifiedCellsMerged);

    static constexpr const char* kInsertText[] = {"Insert Cells", "Insert Cells", "Insert Columns", "Insert Rows"};
    static constexpr const char* kDeleteText[] = {"Delete Cells", "Delete Cells", "Delete Columns", "Delete Rows"};
    const int m = static_cast<int>(mode);
    auto cmd = std::make_unique<ShiftCells>(insert ? kInsertText[m] : kDeleteText[m], sheet, rect, mode, insert);
    if (insert) {
        const CellRange off = offSheetArea(rect, mode);
        if (s.anyCellIn(off, true)) throw ESpreadSheetError(BookErrorCode::CellsOffSheet);
        cmd->removed_ = s.cellsIn(off);
    } else {
        cmd->removed_ = s.cellsIn(rect);
    }
    cmd->mergesBefore_ = s.merges();
    cmd->mergesAfter_ = std::move(*merges);
    cmd->colsBefore_ = s.columnEntries();
    cmd->rowsBefore_ = s.rowEntries();
    return cmd;
}

}  // namespace gridmont
