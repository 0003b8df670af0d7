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
// context. On failure returns false, fills `error` and leaves `out` as it was.
bool parseFormula(std::string_view text, const FormulaContext& context, const Locale& locale,
                  std::vector<std::uint8_t>& out, FormulaParseError& error);

// Prints compiled tokens as formula text starting with "=".
std::string printFormula(std::span<const std::uint8_t> code, const FormulaContext& context,
                         const Locale& locale);

// A sheet name as it appears before "!": quoted with apostrophes (inner
// apostrophes doubled) when it is not a plain word.
std::string sheetNameText(std::string_view name);

}  // namespace gridmont
