// The worksheet functions the book knows, by BIFF8 function number ([MS-XLS]
// 2.5.198.17 Ftab): every number Excel 97-2003 writes, one row each, with
// its name, argument counts, the token classes of its result and of its
// arguments, whether it is volatile, and the evaluator that calculates it.
// The reader's token decoder names ptgFunc/ptgFuncVar calls with it; the
// engine parses, evaluates and compiles the same functions. A row without
// an evaluator is a function the engine cannot calculate: a formula calling
// it keeps the value the file stored for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace gridmont {

struct Operand;
class Evaluator;
struct Args;

using FunctionEvaluator = Operand (*)(Evaluator&, const Args&);

// Row flags.
inline constexpr std::uint8_t kVolatile = 0x01;  // recalculated on every change (NOW, OFFSET, ...)
inline constexpr std::uint8_t kMacro = 0x02;     // a command of macro sheets

// Function number 255 calls an add-in or user-defined function: its first
// argument names it (ptgNameX or ptgName).
inline constexpr std::uint16_t kExternalFunction = 255;

// Excel 97-2003 takes at most 30 arguments.
inline constexpr std::uint8_t kMaxArguments = 30;

struct TcxExcelFuncDefinition {
    std::uint16_t number;   // BIFF8 function number (iftab)
    std::string_view name;  // upper-case name as written in formulas
    std::uint8_t minArgs;
    std::uint8_t maxArgs;
    char returnClass;             // 'V' value, 'R' reference, 'A' array
    std::string_view argClasses;  // class of argument i; the last one repeats
    std::uint8_t flags;
    FunctionEvaluator evaluate;  // nullptr: not calculated by this engine

    // Called through ptgFunc (a fixed count) rather than ptgFuncVar.
    bool fixed() const { return minArgs == maxArgs; }
    // The argument count a ptgFunc call carries implicitly.
    std::uint8_t argCount() const { return maxArgs; }
    bool isVolatile() const { return (flags & kVolatile) != 0; }
    char argClass(std::size_t i) const {
        if (argClasses.empty()) return 'V';
        return argClasses[i < argClasses.size() ? i : argClasses.size() - 1];
    }
};

// Every row, in ascending function number.
std::span<const TcxExcelFuncDefinition> excelFunctions();

// The row with this function number; nullptr when there is none.
const TcxExcelFuncDefinition* findExcelFunction(std::uint16_t number);
// The row with this name, compared without regard to ASCII case; nullptr
// when there is none.
const TcxExcelFuncDefinition* findExcelFunction(std::string_view name);

}  // namespace gridmont
