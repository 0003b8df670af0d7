// Limits of the .xls format the workbook writer refuses to cross, with their
// messages in one table. A save that meets one of them fails with
// EcxWorkbookLimit before a single byte of the file is written.
#pragma once

#include "common/Error.h"

#include <cstdint>
#include <string>

namespace gridmont::biff {

enum class WriterLimit : std::uint8_t {
    NoSheets,         // a workbook needs at least one sheet
    TooManySheets,    // TABID and EXTERNSHEET must fit one record each
    SheetNameLength,  // BOUNDSHEET stores the length in one byte
    NameLength,       // NAME stores the length in one byte
    TextLength,       // a cell text holds at most 32,767 characters
    FormulaLength,    // a FORMULA record holds at most 8,202 token bytes
    FormatLength,     // a FORMAT record holds its code in one record
    StreamSize,       // stream positions and sizes are 32-bit
};

// Most sheets a workbook written here can hold: EXTERNSHEET (2 + 6 n bytes)
// must fit one record of 8,224 bytes.
inline constexpr int kMaxSheets = 1370;
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxTextLength = 32767;
inline constexpr std::size_t kMaxFormulaTokens = 8224 - 22;
// Characters of a number format code in one FORMAT record (16-bit characters).
inline constexpr std::size_t kMaxFormatLength = (8224 - 5) / 2;

// The message of a limit; %1 and %2 are replaced by the arguments.
std::string limitMessage(WriterLimit limit, const std::string& arg1 = {}, const std::string& arg2 = {});

class EcxWorkbookLimit : public Error {
public:
    EcxWorkbookLimit(WriterLimit limit, const std::string& arg1 = {}, const std::string& arg2 = {})
        : Error(limitMessage(limit, arg1, arg2)), limit_(limit) {}
    WriterLimit limit() const { return limit_; }

private:
    WriterLimit limit_;
};

}  // namespace gridmont::biff
