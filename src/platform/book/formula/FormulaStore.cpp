#include "platform/book/formula/FormulaStore.h"

#include <algorithm>

#include "platform/book/formula/FunctionTable.h"
#include "platform/book/formula/Tokens.h"

namespace gridmont {

FormulaId FormulaStore::claim(int sheet, int col, int row) {
    const auto [it, added] = positions_.try_emplace(cellKey(sheet, col, row), static_cast<FormulaId>(slots_.size()));
    const FormulaId id = it->second;
    if (added) {
        slots_.emplace_back();
        Slot& s = slots_.back();
        s.sheet = static_cast<std::uint16_t>(sheet);
        s.col = static_cast<std::uint8_t>(col);
        s.row = static_cast<std::uint16_t>(row);
        ++live_;
    } else {
        sources_.erase(id);
        arrayCells_.erase(id);
    }
    return id;
}

void FormulaStore::setCode(FormulaId id, std::span<const std::uint8_t> code, bool parsed) {
    Slot& s = slots_[id];
    if (s.codeLength == code.size()) {
        std::copy(code.begin(), code.end(), code_.begin() + s.codeOffset);
    } else {
        dropCode(s);
        s.codeOffset = static_cast<std::uint32_t>(code_.size());
        s.codeLength = static_cast<std::uint32_t>(code.size());
        code_.insert(code_.end(), code.begin(), code.end());
    }
    s.parsed = parsed;
    s.isVolatile = false;
    s.kept = false;
    for (std::size_t i = 0; i < code.size(); i += 1 + ptg::operandSize(code.data() + i)) {
        if (code[i] != ptg::Func && code[i] != ptg::FuncVar) continue;
        const auto* def = findExcelFunction(ptg::u16(code.data() + i + (code[i] == ptg::Func ? 1 : 2)));
        if (!def || !def->evaluate) s.kept = true;
        else if (def->isVolatile()) s.isVolatile = true;
    }
    if (s.kept) s.isVolatile = false;
    compactCode();
}

void FormulaStore::remove(FormulaId id) {
    Slot& s = slots_[id];
    positions_.erase(cellKey(s.sheet, s.col, s.row));
    sources_.erase(id);
    arrayCells_.erase(id);
    dropCode(s);
    s.state = FormulaState::Free;
    setValue(id, Value());
    --live_;
}

void FormulaStore::revive(FormulaId id, FormulaState state) {
    slots_[id].state = state;
    ++live_;
}

void FormulaStore::unplace(FormulaId id) {
    const Slot& s = slots_[id];
    positions_.erase(cellKey(s.sheet, s.col, s.row));
}

void FormulaStore::place(FormulaId id, int sheet, int col, int row) {
    Slot& s = slots_[id];
    s.sheet = static_cast<std::uint16_t>(sheet);
    s.col = static_cast<std::uint8_t>(col);
    s.row = static_cast<std::uint16_t>(row);
    positions_[cellKey(sheet, col, row)] = id;
}

void FormulaStore::setValue(FormulaId id, Value&& v) {
    Slot& s = slots_[id];
    if (s.value.kind == Value::Kind::Text) freeTexts_.push_back(s.value.text);
    Cached c;
    c.kind = v.kind();
    switch (c.kind) {
    case Value::Kind::Number: c.number = v.number(); break;
    case Value::Kind::Bool: c.number = v.boolean() ? 1 : 0; break;
    case Value::Kind::Error: c.error = v.error(); break;
    case Value::Kind::Text:
        if (freeTexts_.empty()) {
            c.text = static_cast<std::uint32_t>(texts_.size());
            texts_.push_back(std::move(std::get<std::string>(v.v)));
        } else {
            c.text = freeTexts_.back();
            freeTexts_.pop_back();
            texts_[c.text] = std::move(std::get<std::string>(v.v));
        }
        break;
    case Value::Kind::Empty: break;
    }
    s.value = c;
}

Value FormulaStore::value(FormulaId id) const {
    const Cached& c = slots_[id].value;
    switch (c.kind) {
    case Value::Kind::Number: return Value(c.number);
    case Value::Kind::Bool: return Value(c.number != 0);
    case Value::Kind::Error: return Value(c.error);
    case Value::Kind::Text: return Value(texts_[c.text]);
    case Value::Kind::Empty: break;
    }
    return {};
}

const std::string& FormulaStore::source(FormulaId id) const {
    static const std::string none;
    const auto it = sources_.find(id);
    return it == sources_.end() ? none : it->second;
}

void FormulaStore::dropCode(Slot& s) {
    garbage_ += s.codeLength;
    s.codeLength = 0;
}

// Moves every formula's code to the front once most of the buffer is left
// over from replaced formulas. A removed formula has no code left, and one
// being set up may not have its state yet, so every slot is moved.
void FormulaStore::compactCode() {
    if (garbage_ < 64 * 1024 || garbage_ * 2 < code_.size()) return;
    std::vector<std::uint8_t> packed;
    packed.reserve(code_.size() - garbage_);
    for (auto& s : slots_) {
        const auto offset = static_cast<std::uint32_t>(packed.size());
        packed.insert(packed.end(), code_.begin() + s.codeOffset, code_.begin() + s.codeOffset + s.codeLength);
        s.codeOffset = offset;
    }
    code_ = std::move(packed);
    garbage_ = 0;
}

}  // namespace gridmont
