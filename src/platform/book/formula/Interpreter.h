// The formula engine's interpreter: runs a formula's compiled tokens
// (Tokens.h) on a value stack with spreadsheet semantics, as the Evaluator
// the function library calls back. It evaluates stale formulas of the
// store, their stale precedents first, and caches the results there; which
// formulas are stale is the recalculation's business.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <string_view>
#include <vector>

#include "platform/book/formula/Evaluation.h"
#include "platform/book/formula/FormulaStore.h"

namespace gridmont {

// The value a formula in a circular reference takes.
inline constexpr ErrorValue kCircularError = ErrorValue::Value;

class Interpreter final : public Evaluator {
public:
    Interpreter(FormulaStore& store, FormulaContext& context) : store_(store), ctx_(context) {}
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Evaluates a stale formula and whatever it needs, however long the
    // chain of precedents; a formula met again while it waits for its
    // precedents is part of a circle and gets kCircularError. Does nothing
    // for a formula that is not stale, or while an evaluation runs (the
    // context calling back). When the context throws, the formulas under
    // way are stale again and the exception passes on.
    void evaluateFrom(FormulaId root);
    // An evaluation runs (the context is being asked for cells).
    bool busy() const { return busy_; }
    // Formula evaluations run so far, interrupted ones included.
    std::uint64_t evaluationCount() const { return evaluations_; }

    // Evaluator
    Operand scalar(const Operand& op) override;
    void forEachCell(const Operand& ref, CellSink& sink) override;
    double cellCount(const Operand& ref) override;
    LocalDateTime now() override { return ctx_.now(); }
    DateSystem dateSystem() override { return ctx_.dateSystem(); }
    double random() override { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
    char decimalSeparator() override { return decimal_; }
    CellPosition currentCell() override { return {curSheet_, curCol_, curRow_}; }
    Operand cellAt(int sheet, int col, int row) override { return cellOperand(sheet, col, row); }
    int sheetCount() override { return ctx_.sheetCount(); }
    Operand referenceFromText(std::string_view text, bool a1) override;
    std::vector<SheetRange> areasOf(const Operand& ref) override;
    Operand makeArray(Matrix m) override;
    const Matrix& matrix(const Operand& array) override { return arrays_[array.unionIndex]; }

private:
    Operand cellOperand(int sheet, int col, int row);
    Operand formulaOperand(FormulaId id);
    Operand cachedOperand(FormulaId id) const;
    void visitArea(int sheet, const CellRange& range, CellSink& sink);
    Operand pop();
    Operand referenceOperator(std::uint8_t op, Operand l, Operand r);
    Operand arrayElement(Operand result, FormulaStore::ArrayCell at);
    Operand run(std::span<const std::uint8_t> tokens, int sheet, const FormulaStore::ArrayCell* arrayCell);
    void evaluate(FormulaId id);

    FormulaStore& store_;
    FormulaContext& ctx_;
    std::deque<Operand> stack_;
    std::vector<std::vector<SheetRange>> unions_;
    std::vector<Matrix> arrays_;
    std::vector<FormulaId> work_;  // formulas waiting for deeper precedents
    bool busy_ = false;
    int depth_ = 0;
    int curSheet_ = 0, curCol_ = 0, curRow_ = 0;
    std::uint64_t evaluations_ = 0;
    std::mt19937_64 rng_{std::random_device{}()};
    char decimal_ = '.';
};

}  // namespace gridmont
