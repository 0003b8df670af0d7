/*
 * Turns a BIFF8 token array into formula text by evaluating it as reverse Polish notation over a
 * stack of strings: each operand token pushes its printed form, and each operator or function pops
 * its operands and pushes the joined text. The single entry left at the end, prefixed with '=', is
 * the formula. DecodeFormula drives the loop and resets the stack, base cell and #REF! flag on
 * each call, while warnings collect across calls. A token it cannot print raises the local
 * Undecodable marker, which ends decoding with that outcome; a short stack or a token cut short
 * becomes a ReaderError instead.
 */
#include "biff/reader/FormulaReader.h"

#include "biff/records/ExcelString.h"
#include "biff/records/ReaderErrors.h"
#include "common/ByteReader.h"
#include "platform/book/formula/FunctionTable.h"
#include "platform/book/formula/Value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace gridmont::biff {

namespace {

// Token bytes ([MS-XLS] 2.5.198.25 Ptg). Tokens from 0x20 up come in three
// classes (reference 0x20, value 0x40, array 0x60) that read and print alike.
enum Ptg : std::uint8_t {
    ptgExp = 0x01,
    ptgTbl = 0x02,
    ptgAdd = 0x03,
    ptgRange = 0x11,
    ptgUplus = 0x12,
    ptgUminus = 0x13,
    ptgPercent = 0x14,
    ptgParen = 0x15,
    ptgMissArg = 0x16,
    ptgStr = 0x17,
    ptgExtend = 0x18,
    ptgAttr = 0x19,
    ptgErr = 0x1C,
    ptgBool = 0x1D,
    ptgInt = 0x1E,
    ptgNum = 0x1F,
    ptgArray = 0x20,
    ptgFunc = 0x21,
    ptgFuncVar = 0x22,
    ptgName = 0x23,
    ptgRef = 0x24,
    ptgArea = 0x25,
    ptgMemArea = 0x26,
    ptgMemErr = 0x27,
    ptgMemNoMem = 0x28,
    ptgMemFunc = 0x29,
    ptgRefErr = 0x2A,
    ptgAreaErr = 0x2B,
    ptgRefN = 0x2C,
    ptgAreaN = 0x2D,
    ptgMemAreaN = 0x2E,
    ptgMemNoMemN = 0x2F,
    ptgNameX = 0x39,
    ptgRef3d = 0x3A,
    ptgArea3d = 0x3B,
    ptgRefErr3d = 0x3C,
    ptgAreaErr3d = 0x3D,
};

// Printed operators indexed by token minus ptgAdd, so 0x03 gives "+" and ptgRange (0x11, index 14)
// gives ":". Index 12 is a space, the intersection operator. Index 13 is null because that token,
// the union, prints as the locale's argument separator instead.
constexpr const char* kBinaryOps[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", nullptr, ":"};

// ptgAttr option bits ([MS-XLS] 2.5.198.31 and following).
constexpr std::uint8_t kAttrChoose = 0x04;
constexpr std::uint8_t kAttrSum = 0x10;

// A token the decoder cannot print: decoding ends and the cell keeps its value.
struct Undecodable {};

// Marks a name that reads as nothing but may name the function of a
// ptgFuncVar 255 call; left anywhere else it makes the formula undecodable.
constexpr char kCalledName = '\x01';

// Bytes from 0x80 up count as name characters, so UTF-8 names with non-ASCII letters stay
// unquoted; '.' may follow but not start a name.
bool isIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool isIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '.' || c >= 0x80; }

// "A1", "XFD65536", "R1C1": names a parser would take for a cell.
bool looksLikeCell(const std::string& s) {
    // True for one to three letters followed by at least one digit and nothing else: "XFD65536"
    // and "AB12" match, while "Sheet1" (five letters) and "ABC" (no digits) do not.
    std::size_t i = 0;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    if (i == 0 || i > 3 || i == s.size()) return false;
    for (std::size_t j = i; j < s.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(s[j]))) return false;
    return true;
}

}  // namespace

std::string columnLetters(unsigned column) {
    char buf[8];
    int n = 0;
    // Works on column + 1 and takes the last letter first, then reverses. For column 27, c = 28
    // gives 'B' from 27 % 26; then c = 1 gives 'A'; the result is "AB".
    unsigned c = column + 1;
    while (c > 0) {
        buf[n++] = static_cast<char>('A' + (c - 1) % 26);
        c = (c - 1) / 26;
    }
    std::string out;
    while (n > 0) out.push_back(buf[--n]);
    return out;
}

std::string formulaNumberText(double value, char decimal) {
    char buf[40];
    auto shortest = [&](int precision) {
        auto r = precision > 0 ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision)
                               : std::to_chars(buf, buf + sizeof buf, value);
        return std::string(buf, r.ptr);
    };
    // Fifteen significant digits come first; if that text does not parse back to the identical
    // double, precision 0 selects the shortest round-trip text. For example, 0.30000000000000004
    // gives "0.3" at 15 digits, which reads back as a different double, so the full text is used.
    std::string text = shortest(15);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    if (back != value) text = shortest(0);
    // Excel writes exponents as E20 and E-5.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.') {
            out.push_back(decimal);
        } else if (c == 'e') {
            out.push_back('E');
            std::size_t j = i + 1;
            if (j < text.size() && text[j] == '-') out.push_back(text[j++]);
            else if (j < text.size() && text[j] == '+') ++j;
            while (j + 1 < text.size() && text[j] == '0') ++j;
            out.append(text, j);
            break;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string quoteSheetName(const std::string& name) {
    // A name stays bare only if it is non-empty, starts like an identifier, holds only identifier
    // characters and would not parse as a cell. So "Sheet1" stays bare, "AB12" and "My Sheet" are
    // quoted, and "O'Brien" becomes "'O''Brien'".
    bool plain = !name.empty() && isIdentStart(static_cast<unsigned char>(name[0])) && !looksLikeCell(name);
    for (unsigned char c : name) plain = plain && isIdentChar(c);
    if (plain) return name;
    std::string out = "'";
    for (char c : name) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

TcxFormulaReader::TcxFormulaReader(const FormulaContext& context, const Locale& locale)
    : context_(context), decimal_(locale.decimalSeparator), argSep_(locale.argumentSeparator()) {
    stack_.reserve(16);
}

std::string& TcxFormulaReader::top() {
    // Unary operators and the SUM attribute rewrite the top entry in place. An empty stack here is
    // reported as a malformed stream (ReaderError), not as Undecodable.
    if (stack_.empty()) throw ReaderError(ReaderFault::FormulaStack, "formula: operator on an empty stack");
    return stack_.back();
}

void TcxFormulaReader::binary(const char* op) {
    if (stack_.size() < 2) throw ReaderError(ReaderFault::FormulaStack, "formula: operator lacks an operand");
    // Pops the right operand and appends the operator and the right text to the left operand, with
    // no spaces or parentheses: "A1" and "2" with "*" give "A1*2". Grouping comes only from
    // explicit ptgParen tokens.
    std::string right = std::move(stack_.back());
    stack_.pop_back();
    stack_.back().append(op).append(right);
}

// A two-argument IF stays two-argument: the engine gives FALSE, not 0.
// Function number 255 calls the add-in or user function its first operand
// names.
void TcxFormulaReader::function(std::uint16_t number, std::size_t argc, bool variable) {
    const TcxExcelFuncDefinition* f = findExcelFunction(number);
    // A missing table entry is accepted only for the external form: a ptgFuncVar of
    // kExternalFunction with at least one operand to supply the name.
    const bool external = number == kExternalFunction && variable && argc > 0;
    if (!f && !external) {
        // No Excel writes it: a damaged formula, whose cell keeps its value.
        warnings_.push_back("Unknown function number " + std::to_string(number));
        throw Undecodable{};
    }
    // ptgFunc carries no count, so the table's fixed count is used. f is non-null here because a
    // fixed call is never external.
    if (!variable) argc = f->argCount();
    // A count the function does not take would not read back as a formula.
    if (f && (argc < f->minArgs || argc > f->maxArgs)) {
        warnings_.push_back("Function " + std::string(f->name) + " with " + std::to_string(argc) + " arguments");
        throw Undecodable{};
    }
    if (stack_.size() < argc) throw ReaderError(ReaderFault::FormulaStack, "formula: function lacks arguments");
    std::string call;
    if (external) {
        // The deepest of the argc operands is the function name. The kCalledName marker added by
        // ptgName is stripped, so a name pushed by ptgNameX without the marker works too.
        call = std::move(stack_[stack_.size() - argc]);
        if (!call.empty() && call[0] == kCalledName) call.erase(0, 1);
        // The name must read back as one: a plain identifier.
        if (call.empty() || !isIdentStart(static_cast<unsigned char>(call[0])) || looksLikeCell(call))
            throw Undecodable{};
        for (unsigned char c : call)
            if (!isIdentChar(c)) throw Undecodable{};
    } else {
        call = std::string(f->name);
    }
    call.push_back('(');
    // Arguments start after the name for an external call. Stack ["MYFUNC","1","2"] with argc 3
    // yields "MYFUNC(1,2)" when the separator is ','. The resize then drops all argc entries, name
    // included.
    const std::size_t first = stack_.size() - argc + (external ? 1 : 0);
    for (std::size_t i = first; i < stack_.size(); ++i) {
        if (i > first) call.push_back(argSep_);
        call += stack_[i];
    }
    call.push_back(')');
    stack_.resize(stack_.size() - argc);
    stack_.push_back(std::move(call));
}

std::string TcxFormulaReader::cellText(std::uint16_t row, std::uint16_t colWord, bool relative) const {
    // Bit 14 marks a relative column, bit 15 a relative row, and the low 14 bits hold the column.
    // Relative parts print without '$' and absolute ones with it, so column 0, row 0, both
    // absolute, prints "$A$1".
    const bool relCol = colWord & 0x4000;
    const bool relRow = colWord & 0x8000;
    unsigned col = colWord & 0x3FFF;
    unsigned r = row;
    if (relative) {
        // ptgRefN/ptgAreaN: offsets from the cell being decoded, wrapping as Excel does.
        if (relCol) col = static_cast<unsigned>(baseColumn_ + static_cast<std::int8_t>(colWord & 0xFF)) & 0xFF;
        else col = colWord & 0xFF;
        if (relRow) r = static_cast<unsigned>(baseRow_ + static_cast<std::int16_t>(row)) & 0xFFFF;
    }
    std::string out;
    if (!relCol) out.push_back('$');
    out += columnLetters(col);
    if (!relRow) out.push_back('$');
    char buf[12];
    // Rows are 0-based in the tokens and 1-based in the text.
    auto res = std::to_chars(buf, buf + sizeof buf, r + 1);
    out.append(buf, res.ptr);
    return out;
}

// A deleted sheet prints "#REF!" in place of the prefix and flags the result, as in "#REF!$A$1".
// Another workbook or a sheet range has no text form and makes the whole formula undecodable.
std::string TcxFormulaReader::sheetPrefix(std::uint16_t refIndex) {
    const std::string* name = nullptr;
    switch (context_.sheetForRef(refIndex, name)) {
    case FormulaContext::RefTarget::Sheet: return quoteSheetName(*name) + "!";
    case FormulaContext::RefTarget::Deleted: refError_ = true; return "#REF!";
    case FormulaContext::RefTarget::Elsewhere: break;
    }
    throw Undecodable{};
}

DecodedFormula TcxFormulaReader::DecodeFormula(int baseColumn, int baseRow, std::span<const std::uint8_t> tokens) {
    DecodedFormula result;
    // Every call resets the stack, base cell and #REF! flag, so one reader can decode each cell of
    // a load in turn. warnings_ is not cleared and collects for the whole load.
    stack_.clear();
    baseColumn_ = baseColumn;
    baseRow_ = baseRow;
    refError_ = false;
    ByteReader r(tokens);
    try {
        while (r.remaining() > 0) {
            const std::uint8_t token = r.u8();
            // Folds the value (0x40) and array (0x60) classes onto the reference class: 0x44 and
            // 0x64 both become ptgRef 0x24. Tokens below 0x20 have no class and are used as they
            // are.
            const std::uint8_t ptg = token < 0x20 ? token : static_cast<std::uint8_t>((token & 0x1F) | 0x20);
            switch (ptg) {
            case ptgExp:
                // A ptgExp cut short names no anchor: the cell keeps its value.
                if (r.remaining() < 4) throw Undecodable{};
                // The anchor is read row first, then column. Any tokens after ptgExp are ignored.
                result.outcome = FormulaOutcome::SharedReference;
                result.anchorRow = r.u16();
                result.anchorColumn = r.u16();
                return result;
            // A unary plus leaves no trace in the text.
            case ptgUplus: break;
            case ptgUminus: top().insert(0, 1, '-'); break;
            case ptgPercent: top().push_back('%'); break;
            // insert returns the string itself, so the ')' goes onto the same top entry.
            case ptgParen: top().insert(0, 1, '(').push_back(')'); break;
            case ptgMissArg: stack_.emplace_back("0"); break;
            case ptgStr: {
                const std::size_t count = r.u8();
                std::string raw = readShortString(r, count);
                std::string quoted = "\"";
                // Quotes inside the string are doubled, so the text He said "hi" appears in the
                // formula as "He said ""hi""".
                for (char c : raw) {
                    if (c == '"') quoted.push_back('"');
                    quoted.push_back(c);
                }
                quoted.push_back('"');
                stack_.push_back(std::move(quoted));
                break;
            }
            case ptgAttr: {
                const std::uint8_t options = r.u8();
                const std::uint16_t value = r.u16();
                // A choose attribute is followed by value + 1 16-bit jump offsets, which have no
                // text form and are skipped. A SUM attribute wraps the single operand on the
                // stack, turning "A1:A3" into "SUM(A1:A3)". Other attributes print nothing.
                if (options & kAttrChoose) r.skip(2u * (value + 1u));
                else if (options & kAttrSum) top() = "SUM(" + top() + ")";
                break;
            }
            case ptgErr: {
                auto e = errorFromCode(r.u8());
                // An error code that errorFromCode does not map still prints a fixed error text
                // rather than ending the decode.
                stack_.emplace_back(e ? errorText(*e) : std::string_view("#N/A!"));
                break;
            }
            case ptgBool: stack_.emplace_back(r.u8() ? "TRUE" : "FALSE"); break;
            // ptgInt holds an unsigned 16-bit value, 0 to 65535; a negative constant arrives as
            // ptgInt followed by ptgUminus.
            case ptgInt: stack_.push_back(std::to_string(r.u16())); break;
            case ptgNum: stack_.push_back(formulaNumberText(r.f64(), decimal_)); break;
            case ptgFunc: function(r.u16(), 0, false); break;
            case ptgFuncVar: {
                // Only the low seven bits of the count byte are the argument count. The function
                // number's top bit is tested separately.
                const std::size_t argc = r.u8() & 0x7F;
                const std::uint16_t tab = r.u16();
                // fCeFunc: a command of macro sheets (Cetab), not a function.
                if (tab & 0x8000) throw Undecodable{};
                function(tab, argc, true);
                break;
            }
            case ptgName: {
                // NAME indices are 1-based in the token and 0-based for nameText, so index 0 is
                // treated as missing. Two further bytes follow and are skipped.
                const std::uint16_t index = r.u16();
                r.skip(2);
                std::string text;
                const auto use = index > 0 ? context_.nameText(index - 1u, baseColumn_, baseRow_, text)
                                           : FormulaContext::NameUse::Missing;
                if (use == FormulaContext::NameUse::Undecodable) {
                    if (text.empty()) throw Undecodable{};
                    // The name is pushed behind the kCalledName marker so that a following
                    // external call can use it as its function. If nothing consumes it, the final
                    // check finds the marker and the formula is undecodable.
                    stack_.push_back(kCalledName + text);
                    break;
                }
                if (use == FormulaContext::NameUse::Text) stack_.push_back(std::move(text));
                else warnings_.push_back("Invalid name reference: " + std::to_string(static_cast<int>(index) - 1));
                break;
            }
            case ptgRef: {
                // Row and column are read in separate statements so the row word is taken first;
                // inside one call expression their order would be unspecified.
                const std::uint16_t row = r.u16();
                stack_.push_back(cellText(row, r.u16(), false));
                break;
            }
            case ptgArea: {
                // Declarators are initialised in order, so the reads follow the token's layout:
                // first row, last row, first column, last column.
                const std::uint16_t r1 = r.u16(), r2 = r.u16(), c1 = r.u16(), c2 = r.u16();
                stack_.push_back(cellText(r1, c1, false) + ":" + cellText(r2, c2, false));
                break;
            }
            // The ptgMem tokens only announce a sub-expression; its tokens
            // follow and decode like any others.
            case ptgMemArea:
            case ptgMemErr:
            // Only their fixed 6- or 2-byte bodies are skipped.
            case ptgMemNoMem: r.skip(6); break;
            case ptgMemFunc:
            case ptgMemAreaN:
            case ptgMemNoMemN: r.skip(2); break;
            case ptgRefErr:
                // The body of an erroneous reference is skipped; it prints as #REF! and sets
                // hasRefError.
                r.skip(4);
                refError_ = true;
                stack_.emplace_back("#REF!");
                break;
            case ptgAreaErr:
                r.skip(8);
                refError_ = true;
                stack_.emplace_back("#REF!");
                break;
            case ptgRefN: {
                const std::uint16_t row = r.u16();
                stack_.push_back(cellText(row, r.u16(), true));
                break;
            }
            case ptgAreaN: {
                const std::uint16_t r1 = r.u16(), r2 = r.u16(), c1 = r.u16(), c2 = r.u16();
                stack_.push_back(cellText(r1, c1, true) + ":" + cellText(r2, c2, true));
                break;
            }
            case ptgRef3d: {
                const std::uint16_t ixti = r.u16(), row = r.u16(), col = r.u16();
                stack_.push_back(sheetPrefix(ixti) + cellText(row, col, false));
                break;
            }
            case ptgArea3d: {
                const std::uint16_t ixti = r.u16();
                const std::uint16_t r1 = r.u16(), r2 = r.u16(), c1 = r.u16(), c2 = r.u16();
                stack_.push_back(sheetPrefix(ixti) + cellText(r1, c1, false) + ":" + cellText(r2, c2, false));
                break;
            }
            case ptgRefErr3d:
            case ptgAreaErr3d:
                // The 3-D forms carry a 2-byte sheet reference before the 4- or 8-byte cell body,
                // hence 6 and 10.
                r.skip(ptg == ptgRefErr3d ? 6 : 10);
                refError_ = true;
                stack_.emplace_back("#REF!");
                break;
            default:
                // Covers 0x03 to 0x11. The null union slot fails the table test and falls to the
                // next branch, which joins two operands with the argument separator, as in
                // "A1,B1".
                if (ptg >= ptgAdd && ptg <= ptgRange && kBinaryOps[ptg - ptgAdd]) {
                    binary(kBinaryOps[ptg - ptgAdd]);
                } else if (ptg == ptgAdd + 13) {  // ptgUnion: the argument separator
                    const char sep[2] = {argSep_, 0};
                    binary(sep);
                } else if (ptg == ptgNameX) {
                    // Reads the EXTERNSHEET index and the 1-based EXTERNNAME index, then skips two
                    // more bytes. Only add-in functions print, as plain names that a following
                    // external call can use.
                    const std::uint16_t ixti = r.u16(), index = r.u16();
                    r.skip(2);
                    std::string name;
                    if (!context_.addInFunction(ixti, index, name)) throw Undecodable{};
                    stack_.push_back(std::move(name));
                } else {
                    // ptgTbl, ptgExtend, ptgArray and unassigned bytes.
                    throw Undecodable{};
                }
            }
        }
    } catch (Undecodable) {
        result.outcome = FormulaOutcome::Undecodable;
        return result;
    } catch (const ReadPastEnd& e) {
        // A token whose body is cut short surfaces as ReadPastEnd from ByteReader and becomes an
        // InvalidStream error. The cut-short ptgExp above, by contrast, only makes the formula
        // undecodable.
        throw ReaderError(ReaderFault::InvalidStream, std::string("formula: token runs past its end: ") + e.what());
    }
    // Only the top entry is printed. A kCalledName marker anywhere in it means a name that only a
    // user-function call could use ended up as an ordinary operand.
    if (stack_.empty() || stack_.back().find(kCalledName) != std::string::npos) {
        result.outcome = FormulaOutcome::Undecodable;
        return result;
    }
    result.text.reserve(stack_.back().size() + 1);
    // The stack text has no leading '='; it is added here, with room reserved for it.
    result.text.push_back('=');
    result.text += stack_.back();
    result.hasRefError = refError_;
    return result;
}

}  // namespace gridmont::biff
