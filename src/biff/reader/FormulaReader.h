// TcxFormulaReader: BIFF8 formula tokens ([MS-XLS] 2.5.198 Rgce, reverse
// Polish notation) to the formula text the book parses, e.g. =SUM(A1:B3)*2.
// One decoder serves a whole load; each DecodeFormula starts afresh.
#pragma once

#include "platform/book/formula/Locale.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gridmont::biff {

// What the decoder needs from the workbook reader.
class FormulaContext {
public:
    virtual ~FormulaContext() = default;
    enum class RefTarget : std::uint8_t {
        Sheet,      // one sheet of this workbook; `name` is set
        Deleted,    // no sheet: the reference prints as #REF!
        Elsewhere,  // another workbook or a range of sheets: not printable
    };
    // What an EXTERNSHEET reference index names.
    virtual RefTarget sheetForRef(std::uint16_t refIndex, const std::string*& name) const = 0;
    enum class NameUse : std::uint8_t {
        Text,         // `text` is what the name stands for in a formula
        Missing,      // no NAME record of that index
        Undecodable,  // the name's own formula cannot be printed; `text` may
                      // still hold the name, which a user-function call uses
    };
    // What a ptgName of NAME record `index` (0-based) reads as in the formula
    // of the cell (col, row).
    virtual NameUse nameText(std::size_t index, int col, int row, std::string& text) const = 0;
    // The add-in function a ptgNameX names (EXTERNSHEET reference index,
    // 1-based EXTERNNAME index); false for any other external name.
    virtual bool addInFunction(std::uint16_t refIndex, std::uint16_t nameIndex, std::string& name) const = 0;
    // The book's index of the one sheet a reference index names; -1 for
    // anything else (another workbook, a range of sheets, a deleted or chart
    // sheet).
    virtual int bookSheetForRef(std::uint16_t /*refIndex*/) const { return -1; }
};

// How a decoding ended.
enum class FormulaOutcome : std::uint8_t {
    Formula,          // text holds a complete formula ("=...")
    SharedReference,  // the tokens are a ptgExp: the formula lives in SHRFMLA/ARRAY at `anchor`
    Undecodable,      // a token this decoder cannot turn into text (array constant,
                      // external reference, data table, a function number no
                      // Excel writes, ...): the cell keeps its cached value
};

struct DecodedFormula {
    FormulaOutcome outcome = FormulaOutcome::Formula;
    std::string text;             // "=..." for Formula
    std::uint16_t anchorRow = 0;  // for SharedReference
    std::uint16_t anchorColumn = 0;
    bool hasRefError = false;  // the text holds a #REF! reference
};

class TcxFormulaReader {
public:
    // Numbers use the locale's decimal separator, arguments its argument
    // separator.
    TcxFormulaReader(const FormulaContext& context, const Locale& locale);

    // Decodes `tokens` for the cell at (baseColumn, baseRow); relative tokens
    // (ptgRefN, ptgAreaN) resolve against it. Throws ReaderError when an
    // operator or function finds too few operands or a token runs past the
    // end of `tokens`.
    DecodedFormula DecodeFormula(int baseColumn, int baseRow, std::span<const std::uint8_t> tokens);

    // Texts of problems that did not stop the load ("Invalid name reference: 3").
    const std::vector<std::string>& warnings() const { return warnings_; }

    char argumentSeparator() const { return argSep_; }

private:
    void binary(const char* op);
    void function(std::uint16_t number, std::size_t argc, bool variable);
    std::string& top();
    std::string cellText(std::uint16_t row, std::uint16_t col, bool relative) const;
    std::string sheetPrefix(std::uint16_t refIndex);

    const FormulaContext& context_;
    char decimal_;
    char argSep_;
    int baseColumn_ = 0;
    int baseRow_ = 0;
    bool refError_ = false;
    std::vector<std::string> stack_;
    std::vector<std::string> warnings_;
};

// Column letters: A for 0 ... Z, AA, AB, ... (bijective base 26).
std::string columnLetters(unsigned column);
// A number constant as formula text: the 15-significant-digit general form
// with `decimal` as separator when that reads back as the same double, else
// the shortest text that does.
std::string formulaNumberText(double value, char decimal);
// A sheet name as it stands before "!" in a reference: quoted with
// apostrophes (inner ones doubled) unless it is a plain identifier.
std::string quoteSheetName(const std::string& name);

}  // namespace gridmont::biff
