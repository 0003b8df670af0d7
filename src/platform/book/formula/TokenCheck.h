// Whether a compiled formula (Tokens.h) built outside the parser, from a
// file's tokens, is one the engine takes as it is.
#pragma once

#include <cstdint>
#include <span>

namespace gridmont {

// True when `code` holds only the tokens the parser itself writes for
// constants, operators, parentheses, references (plain and 3-D, of the
// reference class, 3-D ones to sheets below `sheetCount`) and calls of the
// function table's functions with argument counts they take; when every
// operator finds its operands; and when exactly one result remains. Names,
// add-in functions, error references and ptgAttr are left to the parser.
bool isWellFormed(std::span<const std::uint8_t> code, int sheetCount);

}  // namespace gridmont
