// The worksheet functions the book knows, by BIFF8 function number ([MS-XLS]
// 2.5.198.17 Ftab). The reader's token decoder and the formula engine share
// this one table: the decoder names a ptgFunc/ptgFuncVar call with it, the
// engine parses, evaluates and compiles the same functions.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace gridmont {

struct TcxExcelFuncDefinition {
    std::uint16_t number;   // BIFF8 function number (iftab)
    std::string_view name;  // upper-case name as written in formulas
    std::uint8_t argCount;  // argument count of a fixed-argument (ptgFunc) call
};

// All 81 entries, in ascending function number.
std::span<const TcxExcelFuncDefinition> excelFunctions();

// The entry with this function number; nullptr when there is none.
const TcxExcelFuncDefinition* findExcelFunction(std::uint16_t number);
// The entry with this name, compared without regard to ASCII case; nullptr
// when there is none.
const TcxExcelFuncDefinition* findExcelFunction(std::string_view name);

}  // namespace gridmont
