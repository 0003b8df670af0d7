// A small stand-in for the book in formula tests: cells in an ordered map,
// a few sheets and defined names, a pinned clock, and the engine itself.
#pragma once

#include <cctype>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/book/formula/FormulaEngine.h"
#include "platform/book/formula/Locale.h"

namespace gridmont::test {

// 0-based column and row of an A1 text.
struct CellAt {
    int col = 0, row = 0;
};

// "B3" -> {1, 2}.
inline CellAt at(std::string_view a1) {
    // Reads the leading capital letters as a column counted A=1..Z=26, then AA=27, and the rest as
    // a 1-based row. For "AA1": col = 1*26 + 1 = 27, giving column 26 and row 0. Only upper case
    // and no '$' are accepted. `std::stoi` throws if no digits follow.
    CellAt c{0, 0};
    std::size_t i = 0;
    int col = 0;
    while (i < a1.size() && a1[i] >= 'A' && a1[i] <= 'Z') col = col * 26 + (a1[i++] - 'A' + 1);
    c.col = col - 1;
    c.row = std::stoi(std::string(a1.substr(i))) - 1;
    return c;
}

// A value as the tables of cases write it: numbers in the general format,
// texts in double quotes, TRUE/FALSE, error texts, "" for empty.
inline std::string show(const Value& v) {
    // Numbers always use '.', whatever the current locale. Quotes inside a text are not doubled.
    switch (v.kind()) {
    case Value::Kind::Empty: return "";
    case Value::Kind::Number: return numberText(v.number(), '.');
    case Value::Kind::Text: return "\"" + v.text() + "\"";
    case Value::Kind::Bool: return v.boolean() ? "TRUE" : "FALSE";
    case Value::Kind::Error: return std::string(errorText(v.error()));
    }
    // Reached only for a kind outside the five handled above.
    return "?";
}

// Implements FormulaContext so the engine can read cells, sheet and name lookups, the date system
// and the clock from plain containers.
class FormulaTestBook : public FormulaContext {
public:
    FormulaTestBook() : engine(*this) {}

    std::vector<std::string> sheets{"Sheet1", "My Data", "Data2"};
    struct Name {
        std::string name;
        SheetRange target;
    };
    std::vector<Name> names;
    DateSystem system = DateSystem::Date1900;
    // A fixed clock makes NOW() and TODAY() give the same value on every run.
    LocalDateTime clock{2024, 3, 15, 13, 30, 0};
    // Counters tests can read to see how many cells the engine fetched or walked. They are mutable
    // because the const overrides increment them.
    mutable int cellValueCalls = 0;
    mutable long visitedCells = 0;

    // Sets a constant (and tells the engine).
    void set(std::string_view a1, Value v, int sheet = 0) {
        const CellAt c = at(a1);
        // Any formula in the cell is removed first, so the constant replaces it. cellChanged then
        // lets the engine react to the new value.
        if (const FormulaId id = engine.formulaAt(sheet, c.col, c.row); id != kNoFormula) engine.removeFormula(id);
        cells_[{sheet, c.col, c.row}] = std::move(v);
        engine.cellChanged(sheet, c.col, c.row);
    }
    // Erases only a stored constant. A formula in the cell is left as it is.
    void clear(std::string_view a1, int sheet = 0) {
        const CellAt c = at(a1);
        cells_.erase({sheet, c.col, c.row});
        engine.cellChanged(sheet, c.col, c.row);
    }
    // Drops any constant and marks the cell as a formula cell so visitCells reports it. The id is
    // recorded for syncFormulaCells. This happens even when the engine refuses the text.
    FormulaId formula(std::string_view a1, std::string_view text, int sheet = 0, FormulaParseError* error = nullptr) {
        const CellAt c = at(a1);
        cells_.erase({sheet, c.col, c.row});
        formulaCells_[{sheet, c.col, c.row}] = true;
        const FormulaId id = engine.setFormula(sheet, c.col, c.row, text, error);
        ids_.push_back(id);
        return id;
    }
    // The shown value of a cell, constant or formula.
    std::string value(std::string_view a1, int sheet = 0) {
        const CellAt c = at(a1);
        // A formula takes precedence over a constant stored for the same cell.
        if (const FormulaId id = engine.formulaAt(sheet, c.col, c.row); id != kNoFormula) return show(engine.value(id));
        const auto it = cells_.find({sheet, c.col, c.row});
        return it == cells_.end() ? "" : show(it->second);
    }
    std::string text(std::string_view a1, int sheet = 0) {
        const CellAt c = at(a1);
        const FormulaId id = engine.formulaAt(sheet, c.col, c.row);
        return id == kNoFormula ? "<none>" : engine.text(id);
    }
    // Moves the constant cells the way the book would for a shift of whole
    // rows (tests of adjustment only need rows).
    void insertRows(int sheet, int top, int bottom) {
        std::map<std::tuple<int, int, int>, Value> moved;
        for (auto& [k, v] : cells_) {
            auto [s, c, r] = k;
            if (s == sheet && r >= top) r += bottom - top + 1;
            if (r < kSheetRows) moved[{s, c, r}] = v;
        }
        cells_ = std::move(moved);
    }
    // Drops constants in rows top..bottom and moves those below up by the same count. Deleting
    // rows 1..2 moves row 5 to row 3.
    void deleteRows(int sheet, int top, int bottom) {
        std::map<std::tuple<int, int, int>, Value> moved;
        for (auto& [k, v] : cells_) {
            auto [s, c, r] = k;
            if (s == sheet && r >= top && r <= bottom) continue;
            if (s == sheet && r > bottom) r -= bottom - top + 1;
            moved[{s, c, r}] = v;
        }
        cells_ = std::move(moved);
    }

    // Re-reads where the engine's formulas are, after it moved them.
    void syncFormulaCells() {
        // Rebuilt from scratch out of the recorded ids. Ids the engine no longer contains leave no
        // mark.
        formulaCells_.clear();
        for (FormulaId id : ids_)
            if (engine.contains(id)) formulaCells_[{engine.sheetOf(id), engine.columnOf(id), engine.rowOf(id)}] = true;
    }

    Value cellValue(int sheet, int col, int row) const override {
        ++cellValueCalls;
        const auto it = cells_.find({sheet, col, row});
        return it == cells_.end() ? Value() : it->second;
    }
    // Keys sort by sheet, then column, then row, so each column of the range is one contiguous run
    // of the map. The walk therefore costs the number of stored cells, not the size of the range.
    // Constants come before formulas within each column.
    void visitCells(int sheet, const CellRange& r, CellVisitor& visitor) const override {
        for (int col = r.left; col <= r.right; ++col) {
            for (auto it = cells_.lower_bound({sheet, col, r.top});
                 it != cells_.end() && it->first <= std::tuple{sheet, col, r.bottom}; ++it) {
                ++visitedCells;
                visitor.value(col, std::get<2>(it->first), it->second);
            }
            // Marks can outlive their formula (set() does not clear them), so each one is checked
            // against the engine before being reported.
            for (auto it = formulaCells_.lower_bound({sheet, col, r.top});
                 it != formulaCells_.end() && it->first <= std::tuple{sheet, col, r.bottom}; ++it)
                if (engine.formulaAt(sheet, col, std::get<2>(it->first)) != kNoFormula)
                    visitor.formula(col, std::get<2>(it->first));
        }
    }
    int sheetCount() const override { return static_cast<int>(sheets.size()); }
    std::string sheetName(int sheet) const override { return sheets.at(sheet); }
    // Case-insensitive; the first match wins. An unknown name gives -1.
    int sheetIndex(std::string_view name) const override {
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (equalNoCase(sheets[i], name)) return static_cast<int>(i);
        return -1;
    }
    int nameCount() const override { return static_cast<int>(names.size()); }
    std::string definedName(int index) const override { return names.at(index).name; }
    int nameIndex(std::string_view name) const override {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (equalNoCase(names[i].name, name)) return static_cast<int>(i);
        return -1;
    }
    // An out-of-range index gives no target instead of throwing.
    std::optional<SheetRange> nameTarget(int index) const override {
        if (index < 0 || index >= nameCount()) return std::nullopt;
        return names[index].target;
    }
    DateSystem dateSystem() const override { return system; }
    LocalDateTime now() const override { return clock; }

    FormulaEngine engine;

private:
    // Each byte is converted to unsigned char before tolower, because passing a negative char is
    // undefined behaviour.
    static bool equalNoCase(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    }
    // Keyed by (sheet, column, row); the order visitCells relies on.
    std::map<std::tuple<int, int, int>, Value> cells_;
    std::map<std::tuple<int, int, int>, bool> formulaCells_;
    std::vector<FormulaId> ids_;
};

}  // namespace gridmont::test
