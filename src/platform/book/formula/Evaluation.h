// The operands of formula evaluation and what the function library may ask
// of the engine while it runs.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/book/formula/FormulaEngine.h"

namespace gridmont {

struct Operand {
    enum class Kind : std::uint8_t { Empty, Number, Text, Bool, Error, Ref, Area, Union, Missing, Array };

    Kind kind = Kind::Empty;
    bool boolean = false;
    ErrorValue error = ErrorValue::Value;
    double number = 0;
    SheetRange ref;                // Ref (left/top is the cell) and Area
    std::uint32_t unionIndex = 0;  // Union: index of its list of areas; Array: of its matrix
    std::string text;

    static Operand num(double d) {
        Operand o;
        o.kind = Kind::Number;
        o.number = d;
        return o;
    }
    static Operand str(std::string s) {
        Operand o;
        o.kind = Kind::Text;
        o.text = std::move(s);
        return o;
    }
    static Operand boolean_(bool b) {
        Operand o;
        o.kind = Kind::Bool;
        o.boolean = b;
        return o;
    }
    static Operand err(ErrorValue e) {
        Operand o;
        o.kind = Kind::Error;
        o.error = e;
        return o;
    }
    bool isReference() const { return kind == Kind::Ref || kind == Kind::Area || kind == Kind::Union; }
};

Operand toOperand(const Value& v);
Value toValue(Operand&& o);

// The values of an array operand, row by row.
struct Matrix {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<Operand> cells;
    const Operand& at(std::size_t r, std::size_t c) const { return cells[r * cols + c]; }
};

// A cell of the book.
struct CellPosition {
    int sheet = 0;
    int col = 0;
    int row = 0;
};

// Receives the non-empty cells of a reference.
class CellSink {
public:
    virtual void cell(int col, int row, const Operand& value) = 0;

protected:
    ~CellSink() = default;
};

class Evaluator {
public:
    // The single value of an operand: a cell's value for a reference, the
    // implicit intersection with the formula's row or column for an area.
    virtual Operand scalar(const Operand& op) = 0;
    // The non-empty cells of a Ref, Area or Union operand.
    virtual void forEachCell(const Operand& ref, CellSink& sink) = 0;
    // How many cells a reference covers.
    virtual double cellCount(const Operand& ref) = 0;
    virtual LocalDateTime now() = 0;
    virtual DateSystem dateSystem() = 0;
    virtual double random() = 0;
    virtual char decimalSeparator() = 0;
    // The cell whose formula is being evaluated.
    virtual CellPosition currentCell() = 0;
    // The value of one cell (a formula's value, calculated first if needed).
    virtual Operand cellAt(int sheet, int col, int row) = 0;
    virtual int sheetCount() = 0;
    // A reference from its text as INDIRECT reads it: A1 or R1C1 notation
    // (R1C1 relative to the current cell), an optional sheet, or a defined
    // name; #REF! when the text names no cells.
    virtual Operand referenceFromText(std::string_view text, bool a1) = 0;
    // The areas of a reference operand (one for Ref and Area).
    virtual std::vector<SheetRange> areasOf(const Operand& ref) = 0;
    // Array operands live as long as the evaluation that made them.
    virtual Operand makeArray(Matrix matrix) = 0;
    virtual const Matrix& matrix(const Operand& array) = 0;

protected:
    ~Evaluator() = default;
};

// f(value) for every non-empty cell of a reference.
template <class F>
void forEachCell(Evaluator& ev, const Operand& ref, F&& f) {
    struct Sink final : CellSink {
        F& f;
        explicit Sink(F& fn) : f(fn) {}
        void cell(int, int, const Operand& v) override { f(v); }
    } sink(f);
    ev.forEachCell(ref, sink);
}

// f(col, row, value) for every non-empty cell of a reference.
template <class F>
void forEachCellAt(Evaluator& ev, const Operand& ref, F&& f) {
    struct Sink final : CellSink {
        F& f;
        explicit Sink(F& fn) : f(fn) {}
        void cell(int col, int row, const Operand& v) override { f(col, row, v); }
    } sink(f);
    ev.forEachCell(ref, sink);
}

// The arguments of a call: a window on the evaluation stack. The stack is a
// deque so that nested evaluations pushing onto it never move these.
struct Args {
    std::deque<Operand>& stack;
    std::size_t first;
    std::size_t count;
    Operand& operator[](std::size_t i) const { return stack[first + i]; }
    std::size_t size() const { return count; }
};

// Operators shared by the evaluator loop: ptg byte of a binary operator,
// both operands already scalar.
Operand binaryOperator(Evaluator& ev, std::uint8_t op, const Operand& left, const Operand& right);

// Text to number the way arithmetic coerces it: blanks around, an optional
// sign, digits with the locale's decimal separator, an optional exponent.
bool parseNumberText(std::string_view text, char decimalSeparator, double& out);

}  // namespace gridmont
