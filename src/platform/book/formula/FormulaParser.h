// Formula text <-> compiled tokens (Tokens.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/book/formula/FormulaEngine.h"
#include "platform/book/formula/Locale.h"

namespace gridmont {

// Parses a formula text (with or without the leading "=") into compiled
// tokens appended to `out`. Sheet and defined names are resolved through the
// context. A call of a name that is no built-in function is an add-in or
// user function: its name is found in `externals` (without regard to case)
// or appended to it. On failure returns false, fills `error` and leaves
// `out` as it was.
bool parseFormula(std::string_view text, const FormulaContext& context, const Locale& locale,
                  std::vector<std::string>& externals, std::vector<std::uint8_t>& out, FormulaParseError& error);

// Prints compiled tokens as formula text starting with "=".
std::string printFormula(std::span<const std::uint8_t> code, const FormulaContext& context, const Locale& locale,
                         const std::vector<std::string>& externals);

// A reference as INDIRECT reads it into one token (ptgRef, ptgArea, their
// 3-D forms or ptgName): A1 notation, or with `a1` false R1C1 notation
// relative to (col, row). False when the text is no reference.
bool parseReference(std::string_view text, bool a1, int col, int row, const FormulaContext& context,
                    std::vector<std::uint8_t>& out);

// A sheet name as it appears before "!": quoted with apostrophes (inner
// apostrophes doubled) when it is not a plain word.
std::string sheetNameText(std::string_view name);

}  // namespace gridmont
