// The BIFF8 export of the formula engine: the tokens a writer stores for a
// compiled formula (Tokens.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace gridmont {

// Copies the compiled form as BIFF8 tokens: ptgStr in its file layout,
// add-in function names as ptgNameX, and on every reference the class
// Excel gives it: value where an operator or a value argument takes it,
// array where an array argument does (through the operators between),
// reference elsewhere.
// `sheetCount` is the book's: the add-in SUPBOOK's EXTERNSHEET entry
// follows the sheets' own.
std::vector<std::uint8_t> exportBiffTokens(std::span<const std::uint8_t> code, int sheetCount);

}  // namespace gridmont
