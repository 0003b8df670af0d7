/*
 * Rewrites the engine's compiled tokens in BIFF8 form, copying most tokens as they are. Strings
 * and add-in names get their file layout, and function call tokens are written in value class.
 * While walking the tokens, it keeps a symbolic stack recording which reference tokens each
 * operand carries. When a function argument, an operator or the end of the formula consumes an
 * operand, the class bits of those references are rewritten in the output.
 */
#include "platform/book/formula/BiffExport.h"

#include "common/Utf8.h"
#include "platform/book/formula/FunctionTable.h"
#include "platform/book/formula/Tokens.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace gridmont {

std::vector<std::uint8_t> exportBiffTokens(std::span<const std::uint8_t> c, int sheetCount) {
    std::vector<std::uint8_t> out;
    // Per operand on the (symbolic) stack: the offsets in `out` of the
    // reference tokens whose class its consumer decides, and whether an
    // operator stands between them (its operands are never references).
    struct Pending {
        std::vector<std::size_t> refs;
        bool viaOperator = false;
    };
    std::vector<Pending> operands;
    // Settles the top operand's references. Taken directly as 'R', they keep the class they were
    // copied with. Otherwise the low five bits are kept and the class becomes array for 'A' and
    // value for any other class.
    auto consume = [&](char cls) {
        if (operands.empty()) return;
        const Pending top = std::move(operands.back());
        operands.pop_back();
        if (cls == 'R' && !top.viaOperator) return;
        for (std::size_t at : top.refs) {
            std::uint8_t& b = out[at];
            b = static_cast<std::uint8_t>((b & 0x1F) | (cls == 'A' ? 0x60 : ptg::kValueClass));
        }
    };
    // An operator hands its operands' references on to its own consumer.
    auto passOn = [&](std::size_t n, bool viaOperator) {
        // The merged operand counts as passing through an operator when this step is one or any
        // merged operand already was, so a parenthesis keeps what its content had.
        Pending merged;
        merged.viaOperator = viaOperator;
        for (std::size_t k = 0; k < n && !operands.empty(); ++k) {
            merged.refs.insert(merged.refs.end(), operands.back().refs.begin(), operands.back().refs.end());
            merged.viaOperator = merged.viaOperator || operands.back().viaOperator;
            operands.pop_back();
        }
        operands.push_back(std::move(merged));
    };
    const auto sheets = static_cast<std::uint16_t>(sheetCount);
    for (std::size_t i = 0; i < c.size(); i += 1 + ptg::operandSize(c.data() + i)) {
        const std::uint8_t t = c[i];
        const std::uint8_t* p = c.data() + i + 1;
        const std::size_t start = out.size();
        switch (t) {
        case ptg::Str: {
            // The engine stores a 16-bit byte length followed by UTF-8 bytes. BIFF8 wants a
            // character count byte, a flag byte (1 for two bytes per character) and at most 255
            // characters.
            const std::u16string u = utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p + 2), ptg::u16(p)));
            const bool wide = std::any_of(u.begin(), u.end(), [](char16_t ch) { return ch > 0xFF; });
            const std::size_t n = std::min<std::size_t>(u.size(), 255);
            out.push_back(ptg::Str);
            out.push_back(static_cast<std::uint8_t>(n));
            out.push_back(wide ? 1 : 0);
            for (std::size_t k = 0; k < n; ++k) {
                out.push_back(static_cast<std::uint8_t>(u[k]));
                if (wide) out.push_back(static_cast<std::uint8_t>(u[k] >> 8));
            }
            operands.emplace_back();
            continue;
        }
        case ptg::NameX:
            // [MS-XLS] 2.5.198.76 PtgNameX: the EXTERNSHEET entry after the
            // sheets' names the add-in SUPBOOK; its EXTERNNAMEs follow the
            // engine's order.
            out.push_back(ptg::NameX);
            out.resize(out.size() + 6, 0);
            ptg::putU16(out.data() + start + 1, sheets);
            // The name index is one-based in the file, so the engine's index 0 is written as 1;
            // the last two bytes stay zero.
            ptg::putU16(out.data() + start + 3, static_cast<std::uint16_t>(ptg::u16(p) + 1));
            operands.emplace_back();
            continue;
        case ptg::Func:
        case ptg::FuncVar: {
            const std::uint16_t number = ptg::u16(t == ptg::Func ? p : p + 1);
            const TcxExcelFuncDefinition* def = findExcelFunction(number);
            const std::size_t argc = t == ptg::Func ? def->argCount() : (p[0] & 0x7F);
            // Arguments lie on the stack last first, so k counts down from argc - 1 to 0 to pair
            // each operand with its argument's class.
            for (std::size_t k = argc; k-- > 0;) {
                // The name of an add-in call keeps the reference class.
                const char cls = number == kExternalFunction ? (k == 0 ? 'R' : 'V') : def->argClass(k);
                consume(cls);
            }
            out.push_back(static_cast<std::uint8_t>((t & 0x1F) | ptg::kValueClass));
            out.insert(out.end(), p, p + ptg::operandSize(c.data() + i));
            operands.emplace_back();
            continue;
        }
        default: break;
        }
        out.insert(out.end(), c.begin() + static_cast<std::ptrdiff_t>(i),
                   c.begin() + static_cast<std::ptrdiff_t>(i + 1 + ptg::operandSize(c.data() + i)));
        if (t >= ptg::Add && t <= ptg::Ne) {
            passOn(2, true);
        } else if (t >= ptg::Isect && t <= ptg::Range) {
            // Intersection, union and range take references: their operands' classes are settled
            // here, and the result carries none, so no later consumer touches them.
            consume('R'), consume('R');
            operands.emplace_back();
        } else if (t == ptg::Uplus || t == ptg::Uminus || t == ptg::Percent) {
            passOn(1, true);
        } else if (t == ptg::Paren) {
            passOn(1, false);
        } else if (t == ptg::Ref || t == ptg::Area || t == ptg::Ref3d || t == ptg::Area3d || t == ptg::Name ||
                   t == ptg::RefErr || t == ptg::AreaErr || t == ptg::RefErr3d || t == ptg::AreaErr3d) {
            operands.push_back({{start}, false});
        } else {
            operands.emplace_back();
        }
    }
    consume('V');  // a cell formula's result is a value
    return out;
}

}  // namespace gridmont
