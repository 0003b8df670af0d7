// The formula engine's storage: per formula its cell, its compiled tokens
// (Tokens.h), the flags that follow from them, its recalculation state and
// its cached value, and beside them the map from cells to formulas, the
// texts that did not parse, the add-in function names and the cells of
// array formulas. It calculates nothing: the interpreter and the
// recalculation read and set the state and value kept here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/book/formula/FormulaEngine.h"

namespace gridmont {

// A cell as one 64-bit key: sheet, column, row; keys of one column of a
// sheet are consecutive in row order.
inline std::uint64_t cellKey(int sheet, int col, int row) {
    return (static_cast<std::uint64_t>(sheet) << 32) | (static_cast<std::uint64_t>(col) << 16) |
           static_cast<std::uint64_t>(row);
}

// Where a formula stands in recalculation.
enum class FormulaState : std::uint8_t {
    Free,        // the id holds no formula (removed)
    Stale,       // the cached value is out of date
    Fresh,       // the cached value is current
    InProgress,  // being evaluated
    Waiting,     // its evaluation waits for a deeper precedent
};

class FormulaStore {
public:
    // A formula's cached value in 16 bytes; a text lives in a side table.
    struct Cached {
        double number = 0;
        std::uint32_t text = 0;
        Value::Kind kind = Value::Kind::Empty;
        ErrorValue error = ErrorValue::Value;
    };

    // 32 bytes per formula.
    struct Slot {
        std::uint32_t codeOffset = 0;
        std::uint32_t codeLength = 0;
        std::uint16_t sheet = 0;
        std::uint16_t row = 0;
        std::uint8_t col = 0;
        FormulaState state = FormulaState::Free;
        bool parsed : 1 = false;
        bool isVolatile : 1 = false;
        // Calls a function this engine cannot calculate: the value stays
        // what the file stored and recalculation leaves it alone.
        bool kept : 1 = false;
        Cached value;
    };

    // The row and column offset of an array formula's cell in the
    // formula's range.
    using ArrayCell = std::pair<std::uint16_t, std::uint16_t>;

    // Ids run from 0 to size() - 1, removed ones included.
    std::size_t size() const { return slots_.size(); }
    // Formulas not removed.
    std::size_t count() const { return live_; }
    bool contains(FormulaId id) const { return id < slots_.size() && slots_[id].state != FormulaState::Free; }
    const Slot& slot(FormulaId id) const { return slots_[id]; }
    FormulaState state(FormulaId id) const { return slots_[id].state; }
    void setState(FormulaId id, FormulaState state) { slots_[id].state = state; }
    // The formula in a cell; kNoFormula when there is none.
    FormulaId at(int sheet, int col, int row) const {
        const auto it = positions_.find(cellKey(sheet, col, row));
        return it == positions_.end() ? kNoFormula : it->second;
    }

    // The id for a new formula in a cell: the cell's formula, whose text
    // and array place are dropped (its code stays until setCode), or a new
    // id (state Free until the caller sets one).
    FormulaId claim(int sheet, int col, int row);
    // Gives a formula its compiled tokens (empty when it did not parse),
    // with the flags that follow from their functions: volatile, and kept
    // when one of them has no evaluator.
    void setCode(FormulaId id, std::span<const std::uint8_t> code, bool parsed);
    std::span<const std::uint8_t> code(FormulaId id) const {
        const Slot& s = slots_[id];
        return {code_.data() + s.codeOffset, s.codeLength};
    }
    // The tokens to rewrite in place (the reference adjuster keeps their length).
    std::span<std::uint8_t> mutableCode(FormulaId id) {
        const Slot& s = slots_[id];
        return {code_.data() + s.codeOffset, s.codeLength};
    }
    // Removes a formula: its cell, text, array place, code and value go and
    // its state becomes Free. The id is never given to another formula.
    void remove(FormulaId id);
    // Takes a removed formula's id back into use in `state`; the caller
    // gives it code, a cell and a value.
    void revive(FormulaId id, FormulaState state);
    // A formula leaves the cell map and later comes back at a cell of its
    // own (place): formulas moving at once can then trade cells.
    void unplace(FormulaId id);
    void place(FormulaId id, int sheet, int col, int row);

    void setValue(FormulaId id, Value&& value);
    Value value(FormulaId id) const;
    const Cached& cached(FormulaId id) const { return slots_[id].value; }
    const std::string& cachedText(const Cached& cached) const { return texts_[cached.text]; }

    // The text of a formula that did not parse, as typed.
    void setSource(FormulaId id, std::string text) { sources_[id] = std::move(text); }
    const std::string& source(FormulaId id) const;

    void setArrayCell(FormulaId id, ArrayCell at) { arrayCells_[id] = at; }
    // nullptr when the formula is not a cell of an array formula.
    const ArrayCell* arrayCell(FormulaId id) const {
        if (arrayCells_.empty()) return nullptr;
        const auto it = arrayCells_.find(id);
        return it == arrayCells_.end() ? nullptr : &it->second;
    }

    // Add-in and user function names, indexed by ptgNameX; the parser adds to them.
    std::vector<std::string>& externals() { return externals_; }
    const std::vector<std::string>& externals() const { return externals_; }

private:
    void dropCode(Slot& s);
    void compactCode();

    std::vector<Slot> slots_;
    std::vector<std::uint8_t> code_;  // every formula's tokens, back to back
    std::size_t garbage_ = 0;         // bytes of code_ no formula uses any more
    std::vector<std::string> texts_;  // text values of formulas
    std::vector<std::uint32_t> freeTexts_;
    std::unordered_map<std::uint64_t, FormulaId> positions_;
    std::unordered_map<FormulaId, std::string> sources_;
    std::vector<std::string> externals_;
    std::unordered_map<FormulaId, ArrayCell> arrayCells_;
    std::size_t live_ = 0;
};

static_assert(sizeof(FormulaStore::Cached) == 16);
static_assert(sizeof(FormulaStore::Slot) == 32);

}  // namespace gridmont
