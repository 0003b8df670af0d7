/*
 * Checks compiled tokens in one pass, tracking how many results an evaluation would leave on the
 * stack. It refuses at the first token that is not accepted, whose operand runs past the end, or
 * that lacks operands. Function calls are checked against the function table's argument counts.
 */
#include "platform/book/formula/TokenCheck.h"

#include "platform/book/formula/FunctionTable.h"
#include "platform/book/formula/Tokens.h"

#include <cstddef>

namespace gridmont {

bool isWellFormed(std::span<const std::uint8_t> code, int sheetCount) {
    std::size_t depth = 0;
    std::size_t i = 0;
    while (i < code.size()) {
        const std::uint8_t* p = code.data() + i;
        const std::uint8_t token = *p;
        const std::size_t left = code.size() - i - 1;
        // Every operand must lie inside the code (ptgStr's length first).
        if (token == ptg::Str && left < 2) return false;
        const std::size_t size = ptg::operandSize(p);
        if (size > left) return false;
        switch (token) {
        case ptg::Add:
        case ptg::Sub:
        case ptg::Mul:
        case ptg::Div:
        case ptg::Power:
        case ptg::Concat:
        case ptg::Lt:
        case ptg::Le:
        case ptg::Eq:
        case ptg::Ge:
        case ptg::Gt:
        case ptg::Ne:
        case ptg::Isect:
        case ptg::Union:
        case ptg::Range:
            // A binary operator pops two results and pushes one.
            if (depth < 2) return false;
            --depth;
            break;
        case ptg::Uplus:
        case ptg::Uminus:
        case ptg::Percent:
        case ptg::Paren:
            // Unary operators and parentheses need one result and leave the depth unchanged.
            if (depth < 1) return false;
            break;
        case ptg::MissArg:
        case ptg::Str:
        case ptg::Err:
        case ptg::Bool:
        case ptg::Int:
        case ptg::Num:
        case ptg::Ref:
        case ptg::Area: ++depth; break;
        case ptg::Ref3d:
        case ptg::Area3d:
            // The 2-byte sheet index follows the token byte.
            if (ptg::u16(p + 1) >= sheetCount) return false;
            ++depth;
            break;
        case ptg::Func:
        case ptg::FuncVar: {
            const bool variable = token == ptg::FuncVar;
            // ptgFuncVar has its argument count byte before the function number. ptgFunc takes its
            // count from the table and must name a fixed-count function. External function calls
            // are refused.
            const std::uint16_t number = ptg::u16(p + (variable ? 2 : 1));
            const TcxExcelFuncDefinition* def = findExcelFunction(number);
            if (!def || number == kExternalFunction) return false;
            const std::size_t argc = variable ? p[1] : def->argCount();
            if (variable ? (argc < def->minArgs || argc > def->maxArgs) : !def->fixed()) return false;
            if (depth < argc) return false;
            // The call pops its arguments and pushes its result, so a FuncVar with 0 arguments
            // still adds one.
            depth = depth - argc + 1;
            break;
        }
        default: return false;  // names, add-ins, error references, ptgAttr, unknown bytes
        }
        i += 1 + size;
    }
    // Exactly one result must remain. Int, Int, Add goes 1, 2, 1 and passes; two Ints alone end at
    // 2 and fail; empty code ends at 0 and fails.
    return depth == 1;
}

}  // namespace gridmont
