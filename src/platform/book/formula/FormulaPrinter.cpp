// Compiled tokens back to formula text. The layout follows the reader's
// token decoder (no spaces around operators, parentheses only where a
// ptgParen stands), so a formula read from a file prints as it was read.
#include <charconv>
#include <vector>

#include "platform/book/formula/FormulaParser.h"
#include "platform/book/formula/FunctionTable.h"
#include "platform/book/formula/Tokens.h"

namespace gridmont {

namespace {

std::string cellText(int row, std::uint16_t colWord) {
    std::string out;
    if (!(colWord & ptg::kColRelative)) out += '$';
    out += columnLetters(colWord & 0xFF);
    if (!(colWord & ptg::kRowRelative)) out += '$';
    out += std::to_string(row + 1);
    return out;
}

bool plainSheetName(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || static_cast<unsigned char>(c) >= 0x80;
        if (!ok) return false;
    }
    return true;
}

const char* operatorText(std::uint8_t t) {
    switch (t) {
    case ptg::Add: return "+";
    case ptg::Sub: return "-";
    case ptg::Mul: return "*";
    case ptg::Div: return "/";
    case ptg::Power: return "^";
    case ptg::Concat: return "&";
    case ptg::Lt: return "<";
    case ptg::Le: return "<=";
    case ptg::Eq: return "=";
    case ptg::Ge: return ">=";
    case ptg::Gt: return ">";
    case ptg::Ne: return "<>";
    case ptg::Isect: return " ";
    case ptg::Range: return ":";
    default: return nullptr;
    }
}

// a + b + c in one allocation (and without GCC 12's false -Wrestrict
// warning on operator+ chains).
std::string concat(std::string_view a, const std::string& b, std::string_view c) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size());
    out.append(a).append(b).append(c);
    return out;
}

// A number constant: the 15-digit general text when it reads back as the
// same double, else the shortest text that does, so that printing and
// parsing a formula never changes its constants.
std::string constantText(double v, char decimal) {
    std::string text = numberText(v, decimal);
    std::string plain = text;
    for (char& c : plain)
        if (c == decimal) c = '.';
    double back = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), back);
    if (ec == std::errc() && end == plain.data() + plain.size() && back == v) return text;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string out;
    for (const char* p = buf; p != r.ptr; ++p) {
        if (*p == '.') {
            out += decimal;
        } else if (*p == 'e') {
            out += 'E';
            if (p[1] == '+') ++p;
            const bool minus = p[1] == '-';
            if (minus) out += '-', ++p;
            while (p[1] == '0' && p + 2 != r.ptr) ++p;  // E-07 -> E-7
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

std::string sheetNameText(std::string_view name) {
    if (plainSheetName(name)) return std::string(name);
    std::string out = "'";
    for (char c : name) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string printFormula(std::span<const std::uint8_t> code, const FormulaContext& context, const Locale& locale,
                         const std::vector<std::string>& externals) {
    const std::string separator(1, locale.argumentSeparator());
    std::vector<std::string> stack;
    auto pop = [&stack]() {
        if (stack.empty()) return std::string();
        std::string s = std::move(stack.back());
        stack.pop_back();
        return s;
    };
    auto sheetPrefix = [&context](const std::uint8_t* p) {
        const int sheet = ptg::u16(p);
        const std::string name = sheet < context.sheetCount() ? sheetNameText(context.sheetName(sheet)) : "#REF";
        return name + "!";
    };
    std::size_t i = 0;
    while (i < code.size()) {
        const std::uint8_t t = code[i];
        const std::uint8_t* p = code.data() + i + 1;
        if (const char* op = operatorText(t)) {
            std::string right = pop();
            std::string left = pop();
            stack.push_back(std::move(left.append(op).append(right)));
        } else {
            switch (t) {
            case ptg::Union: {
                std::string right = pop();
                std::string left = pop();
                stack.push_back(std::move(left.append(separator).append(right)));
                break;
            }
            case ptg::Uplus: stack.push_back(concat("+", pop(), "")); break;
            case ptg::Uminus: stack.push_back(concat("-", pop(), "")); break;
            case ptg::Percent: stack.push_back(concat("", pop(), "%")); break;
            case ptg::Paren: stack.push_back(concat("(", pop(), ")")); break;
            case ptg::MissArg: stack.emplace_back(); break;
            case ptg::Str: {
                std::string s = "\"";
                for (std::size_t k = 0; k < ptg::u16(p); ++k) {
                    const char c = static_cast<char>(p[2 + k]);
                    if (c == '"') s += '"';
                    s += c;
                }
                stack.push_back(s + "\"");
                break;
            }
            case ptg::Err: {
                const auto e = errorFromCode(p[0]);
                stack.emplace_back(e ? errorText(*e) : "#VALUE!");
                break;
            }
            case ptg::Bool: stack.emplace_back(p[0] ? kTrueText : kFalseText); break;
            case ptg::Int: stack.push_back(std::to_string(ptg::u16(p))); break;
            case ptg::Num: stack.push_back(constantText(ptg::f64(p), locale.decimalSeparator)); break;
            case ptg::Func:
            case ptg::FuncVar: {
                const std::uint16_t number = ptg::u16(t == ptg::Func ? p : p + 1);
                const TcxExcelFuncDefinition* def = findExcelFunction(number);
                std::size_t argc = t == ptg::Func ? (def ? def->argCount() : 0) : (p[0] & 0x7F);
                argc = std::min(argc, stack.size());
                // An add-in call's first operand is the function's name.
                const bool external = number == kExternalFunction && argc > 0;
                const std::size_t first = stack.size() - argc + (external ? 1 : 0);
                std::string args;
                for (std::size_t k = first; k < stack.size(); ++k) {
                    if (k != first) args += separator;
                    args += stack[k];
                }
                std::string call = external ? stack[first - 1] : std::string(def ? def->name : "#NAME!");
                call.append("(").append(args).append(")");
                stack.resize(stack.size() - argc);
                stack.push_back(std::move(call));
                break;
            }
            case ptg::Name: {
                const int index = ptg::u16(p) - 1;
                stack.push_back(index >= 0 && index < context.nameCount() ? context.definedName(index)
                                                                          : std::string("#NAME!"));
                break;
            }
            case ptg::NameX: {
                const std::size_t index = ptg::u16(p);
                stack.push_back(index < externals.size() ? externals[index] : std::string("#NAME!"));
                break;
            }
            case ptg::Ref: stack.push_back(cellText(ptg::u16(p), ptg::u16(p + 2))); break;
            case ptg::Area:
                stack.push_back(cellText(ptg::u16(p), ptg::u16(p + 4)) + ":" +
                                cellText(ptg::u16(p + 2), ptg::u16(p + 6)));
                break;
            case ptg::Ref3d: stack.push_back(sheetPrefix(p) + cellText(ptg::u16(p + 2), ptg::u16(p + 4))); break;
            case ptg::Area3d:
                stack.push_back(sheetPrefix(p) + cellText(ptg::u16(p + 2), ptg::u16(p + 6)) + ":" +
                                cellText(ptg::u16(p + 4), ptg::u16(p + 8)));
                break;
            case ptg::RefErr:
            case ptg::AreaErr: stack.emplace_back("#REF!"); break;
            case ptg::RefErr3d:
            case ptg::AreaErr3d: stack.push_back(sheetPrefix(p) + "#REF!"); break;
            default: break;
            }
        }
        i += 1 + ptg::operandSize(code.data() + i);
    }
    return concat("=", stack.empty() ? std::string() : stack.back(), "");
}

}  // namespace gridmont
