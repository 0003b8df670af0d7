// The book's formula engine: parses formula texts, keeps each formula in a
// compact compiled form, evaluates it with spreadsheet semantics, tracks
// which formulas depend on which cells, adjusts references when cells, rows
// or columns are inserted or deleted, and gives the writer BIFF8 tokens.
//
// The book owns one engine and implements FormulaContext for it. The book's
// formula cells hold a FormulaId; the engine keeps, per formula, its cell,
// its compiled tokens and its cached value. Everything here runs on the one
// user-interface thread. Inside, the engine is made of: FormulaStore (the
// formulas and their values), DependencyIndex (which formulas read which
// cells), Interpreter (evaluation), Recalculation (what to evaluate, in
// which order), the parser and printer (FormulaParser.h), the reference
// adjuster (ReferenceAdjust.h) and the BIFF8 export (BiffExport.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/book/CellGeometry.h"
#include "platform/book/formula/Value.h"

namespace gridmont {

struct SheetRange {
    int sheet = 0;
    CellRange range;
    friend bool operator==(const SheetRange&, const SheetRange&) = default;
};

enum class DateSystem : std::uint8_t { Date1900, Date1904 };

// A local date and time as the clock of NOW and TODAY gives it.
struct LocalDateTime {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// Receives the non-empty cells of a range (see FormulaContext::visitCells).
class CellVisitor {
public:
    virtual void value(int col, int row, const Value& value) = 0;
    // The cell holds a formula; the engine takes its value from itself.
    virtual void formula(int col, int row) = 0;

protected:
    ~CellVisitor() = default;
};

// What the engine needs to know about the book. Sheets are numbered from 0,
// defined names from 0 in the book's order (ptgName carries index + 1).
class FormulaContext {
public:
    virtual ~FormulaContext() = default;

    // The value of a cell that holds no formula; Value() for an empty cell.
    virtual Value cellValue(int sheet, int col, int row) const = 0;
    // Calls the visitor once for every non-empty cell of the range, in any
    // order, and never for empty cells, so that SUM(A1:A65536) costs what
    // the column holds. Formula cells are reported through formula().
    // The visitor may evaluate other formulas, which calls back into the
    // context (so this must be re-entrant), and may leave by an exception
    // (a very long chain of formulas is evaluated in pieces).
    virtual void visitCells(int sheet, const CellRange& range, CellVisitor& visitor) const = 0;

    virtual int sheetCount() const = 0;
    virtual std::string sheetName(int sheet) const = 0;
    // The sheet whose name equals `name` without regard to case; -1 if none.
    virtual int sheetIndex(std::string_view name) const = 0;

    virtual int nameCount() const { return 0; }
    virtual std::string definedName(int /*index*/) const { return {}; }
    // The defined name equal to `name` without regard to case; -1 if none.
    virtual int nameIndex(std::string_view /*name*/) const { return -1; }
    // The cells a defined name refers to; nullopt when it has no target.
    virtual std::optional<SheetRange> nameTarget(int /*index*/) const { return std::nullopt; }

    virtual DateSystem dateSystem() const { return DateSystem::Date1900; }
    // The clock of NOW and TODAY; the default reads the system's local time.
    virtual LocalDateTime now() const;
};

// Replaces the system clock that FormulaContext::now() reads by default
// (nullptr restores it). For tests that load a workbook twice and compare:
// NOW() and TODAY() then give the same value both times.
void setDefaultFormulaClock(LocalDateTime (*clock)());

using FormulaId = std::uint32_t;
inline constexpr FormulaId kNoFormula = 0xFFFFFFFFu;

struct FormulaParseError {
    std::size_t position = 0;  // byte offset in the text where parsing stopped
    std::string message;
};

// How an insert or delete moves cells; the book's modes 0 to 3.
enum class ShiftMode : std::uint8_t {
    Horizontal = 0,  // cells: delete shifts left, insert shifts right
    Vertical = 1,    // cells: delete shifts up, insert shifts down
    Columns = 2,     // whole columns spanned by the range
    Rows = 3,        // whole rows spanned by the range
};

struct StructureEdit {
    int sheet = 0;
    CellRange range;
    ShiftMode mode = ShiftMode::Rows;
    bool insert = true;
};

// What an adjustment changed, so that the book's undo can put it back.
class FormulaAdjustment {
public:
    FormulaAdjustment();
    ~FormulaAdjustment();
    FormulaAdjustment(FormulaAdjustment&&) noexcept;
    FormulaAdjustment& operator=(FormulaAdjustment&&) noexcept;
    bool empty() const;

private:
    friend class FormulaEngine;
    struct Data;
    std::unique_ptr<Data> d_;
};

class FormulaEngine {
public:
    explicit FormulaEngine(FormulaContext& context);
    ~FormulaEngine();
    FormulaEngine(const FormulaEngine&) = delete;
    FormulaEngine& operator=(const FormulaEngine&) = delete;

    // Sets the formula of a cell from its text (with or without the leading
    // "="), replacing any formula the cell had, and returns its id. A text
    // that does not parse still becomes a formula: it keeps the text as
    // given, its value is #NAME! and it has no BIFF8 tokens; `error` (when
    // given) receives what went wrong (a formula whose BIFF8 tokens would
    // pass Excel's 1800 bytes counts as not parsed). The value is computed
    // on the next recalculate() or value() call. Sheet and defined names are
    // resolved now, so the book's sheets and names must exist first.
    FormulaId setFormula(int sheet, int col, int row, std::string_view text, FormulaParseError* error = nullptr);
    // Sets the formula of a cell from its compiled form (Tokens.h), as a
    // file reader builds it straight from the file's tokens. Returns
    // kNoFormula and changes nothing when `code` is not a formula this engine
    // takes as it is (isWellFormed in TokenCheck.h); the caller then gives
    // the formula as text.
    FormulaId setFormulaTokens(int sheet, int col, int row, std::span<const std::uint8_t> code);
    // Removes a formula; the cell counts as changed. Ids are never given to
    // another formula, so an undo can bring the formula back under its id.
    void removeFormula(FormulaId id);
    // Removes every formula of a sheet's range (clearing or cutting cells).
    void removeFormulas(int sheet, const CellRange& range);

    // The formula in a cell; kNoFormula when the cell holds none.
    FormulaId formulaAt(int sheet, int col, int row) const;
    bool contains(FormulaId id) const;
    int sheetOf(FormulaId id) const;
    int columnOf(FormulaId id) const;
    int rowOf(FormulaId id) const;
    std::size_t formulaCount() const;

    // The formula as text, starting with "=", printed from the compiled form
    // with the book's current sheet and name texts and the current locale;
    // the original text when it did not parse.
    std::string text(FormulaId id) const;
    bool parsed(FormulaId id) const;
    // The value, calculated first when it is out of date. A formula in a
    // circular reference has the value #VALUE!.
    Value value(FormulaId id);

    // A cell that holds no formula changed its value (or was cleared).
    void cellChanged(int sheet, int col, int row);
    void rangeChanged(int sheet, const CellRange& range);
    // Recalculates the formulas that depend on changes since the last
    // recalculation, new formulas, and the volatile ones (NOW, TODAY, RAND).
    // An evaluation that the context aborts by an exception leaves its
    // formulas to be calculated again.
    void recalculate();
    void recalculateAll();

    // A formula text as it reads once its cell has moved by `dCol` columns and
    // `dRow` rows (a paste): relative references move with it, absolute parts
    // ($A$1) stay, and a reference pushed off the sheet becomes #REF!. Whole
    // columns and whole rows keep their extent. A text that does not parse
    // comes back unchanged.
    std::string movedFormula(std::string_view text, int dCol, int dRow) const;

    // How a defined name's area follows an insert or delete on its sheet,
    // the way the references of formulas do; nullopt when all of it is deleted.
    static std::optional<CellRange> adjustedArea(const CellRange& area, const StructureEdit& edit);

    // Moves formulas and their references for an insert or delete on a sheet:
    // references into deleted cells become #REF!, references behind the
    // edit move with their cells. Formulas in deleted cells are removed.
    // Call it after the book has moved its cells; it does not recalculate.
    FormulaAdjustment adjust(const StructureEdit& edit);
    // Puts back what an adjustment changed (the book's undo of the edit).
    void undoAdjust(const FormulaAdjustment& adjustment);

    // The formula's BIFF8 parsed expression ([MS-XLS] 2.5.198 Rgce) for a
    // FORMULA record: references with their relative bits, other sheets as
    // ptgRef3d/ptgArea3d with the EXTERNSHEET index equal to the sheet index,
    // names as ptgName with the 1-based index of the book's defined names.
    // Empty when the formula did not parse or cannot be expressed.
    std::vector<std::uint8_t> biffTokens(FormulaId id) const;

    // The formula is one cell of an array formula (Excel's Ctrl+Shift+Enter)
    // whose range starts rowOffset rows above and colOffset columns left of
    // it: the cell shows its own element of the result.
    void setArrayCell(FormulaId id, int rowOffset, int colOffset);

    // Whether the formula calls a function this engine cannot calculate. Such
    // a formula keeps the value it was given (keepValue; #NAME! until then),
    // recalculation leaves it alone and formulas using it read that value.
    bool kept(FormulaId id) const;
    // The value a kept formula shows, as the file stored it; ignored for a
    // formula the engine calculates.
    void keepValue(FormulaId id, const Value& value);
    // A kept formula's value (without recalculating); nullopt for others.
    std::optional<Value> keptValue(FormulaId id) const;

    // The names of add-in and user-defined functions the formulas call
    // (function number 255), in the order they were first met. Their BIFF8
    // tokens name them by this order (ptgNameX, index + 1).
    const std::vector<std::string>& externalFunctions() const;

    // How many formula evaluations ran since the engine was made.
    std::uint64_t evaluationCount() const;

private:
    struct Impl;
    // setFormula and setFormulaTokens: from `code` when it is not empty,
    // else from `text`.
    FormulaId place(int sheet, int col, int row, std::string_view text, std::span<const std::uint8_t> code,
                    FormulaParseError* error);
    std::unique_ptr<Impl> d_;
};

}  // namespace gridmont
