// Placeholder bodies so the API links while the engine is written; every
// formula is kept as text and evaluates to #NAME!.
#include "platform/book/formula/FormulaEngine.h"

#include <ctime>

namespace gridmont {

LocalDateTime FormulaContext::now() const {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

struct FormulaAdjustment::Data {};
FormulaAdjustment::FormulaAdjustment() = default;
FormulaAdjustment::~FormulaAdjustment() = default;
FormulaAdjustment::FormulaAdjustment(FormulaAdjustment&&) noexcept = default;
FormulaAdjustment& FormulaAdjustment::operator=(FormulaAdjustment&&) noexcept = default;
bool FormulaAdjustment::empty() const { return true; }

struct FormulaEngine::Impl {
    struct Slot {
        int sheet, col, row;
        std::string text;
        Value value;
        bool live;
    };
    FormulaContext& ctx;
    std::vector<Slot> slots;
};

FormulaEngine::FormulaEngine(FormulaContext& context) : d_(new Impl{context, {}}) {}
FormulaEngine::~FormulaEngine() = default;

FormulaId FormulaEngine::setFormula(int sheet, int col, int row, std::string_view text,
                                    FormulaParseError* error) {
    if (error) *error = {0, "not implemented yet"};
    d_->slots.push_back({sheet, col, row, std::string(text), Value(ErrorValue::Name), true});
    return static_cast<FormulaId>(d_->slots.size() - 1);
}
void FormulaEngine::removeFormula(FormulaId id) { d_->slots[id].live = false; }
void FormulaEngine::removeFormulas(int, const CellRange&) {}
FormulaId FormulaEngine::formulaAt(int sheet, int col, int row) const {
    for (std::size_t i = 0; i < d_->slots.size(); ++i) {
        const auto& s = d_->slots[i];
        if (s.live && s.sheet == sheet && s.col == col && s.row == row) return static_cast<FormulaId>(i);
    }
    return kNoFormula;
}
bool FormulaEngine::contains(FormulaId id) const { return id < d_->slots.size() && d_->slots[id].live; }
int FormulaEngine::sheetOf(FormulaId id) const { return d_->slots[id].sheet; }
int FormulaEngine::columnOf(FormulaId id) const { return d_->slots[id].col; }
int FormulaEngine::rowOf(FormulaId id) const { return d_->slots[id].row; }
std::size_t FormulaEngine::formulaCount() const { return d_->slots.size(); }
std::string FormulaEngine::text(FormulaId id) const { return d_->slots[id].text; }
bool FormulaEngine::parsed(FormulaId) const { return false; }
const Value& FormulaEngine::value(FormulaId id) { return d_->slots[id].value; }
void FormulaEngine::cellChanged(int, int, int) {}
void FormulaEngine::rangeChanged(int, const CellRange&) {}
void FormulaEngine::recalculate() {}
void FormulaEngine::recalculateAll() {}
FormulaAdjustment FormulaEngine::adjust(const StructureEdit&) { return {}; }
void FormulaEngine::undoAdjust(const FormulaAdjustment&) {}
std::vector<std::uint8_t> FormulaEngine::biffTokens(FormulaId) const { return {}; }
std::uint64_t FormulaEngine::evaluationCount() const { return 0; }

}  // namespace gridmont
