// The token builder: a BIFF8 formula ([MS-XLS] 2.5.198 Rgce) straight into
// the formula engine's compiled form (platform/book/formula/Tokens.h),
// without printing it to text and parsing it back. Most tokens carry over
// as they are; relative references of shared formulas (ptgRefN, ptgAreaN)
// resolve against their cell, 3-D references name the book's sheet, string
// constants become UTF-8, SUM of one argument written as ptgAttr becomes its
// call and the other ptgAttr tokens (jumps, spaces) go.
#pragma once

#include "biff/reader/FormulaReader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gridmont::biff {

// The compiled form of `tokens` for the cell (col, row); nullopt when they
// hold a token that only the text path turns into what the book shows
// (ptgExp, names, add-in functions, error references, references to other
// workbooks or to chart sheets, array constants, the ptgMem family). The
// engine checks the result before it takes it (FormulaEngine::setFormulaTokens).
std::optional<std::vector<std::uint8_t>> compiledFormula(const FormulaContext& context, int col, int row,
                                                         std::span<const std::uint8_t> tokens);

}  // namespace gridmont::biff
