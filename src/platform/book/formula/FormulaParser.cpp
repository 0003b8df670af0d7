#include "platform/book/formula/FormulaParser.h"

#include <charconv>
#include <optional>

#include "platform/book/formula/FunctionSpecs.h"
#include "platform/book/formula/FunctionTable.h"
#include "platform/book/formula/Tokens.h"

namespace gridmont {

namespace {

// Parse failure texts, one place for all of them.
enum class Fault {
    Empty,
    Trailing,
    Unexpected,
    CloseParen,
    Separator,
    String,
    LongString,
    ErrorConstant,
    UnknownFunction,
    ArgumentCount,
    UnknownSheet,
    ReferenceExpected,
    UnknownName,
    Number,
};

const char* faultText(Fault f) {
    switch (f) {
    case Fault::Empty: return "Empty formula";
    case Fault::Trailing: return "Unexpected text after the formula";
    case Fault::Unexpected: return "Unexpected character";
    case Fault::CloseParen: return "Missing closing parenthesis";
    case Fault::Separator: return "Missing argument separator or closing parenthesis";
    case Fault::String: return "Unterminated text constant";
    case Fault::LongString: return "Text constant longer than 255 characters";
    case Fault::ErrorConstant: return "Unknown error constant";
    case Fault::UnknownFunction: return "Unknown function";
    case Fault::ArgumentCount: return "Wrong number of arguments";
    case Fault::UnknownSheet: return "Unknown sheet";
    case Fault::ReferenceExpected: return "Cell reference expected";
    case Fault::UnknownName: return "Unknown name";
    case Fault::Number: return "Invalid number";
    }
    return "";
}

struct Failure {
    std::size_t position;
    Fault fault;
};

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isWordChar(char c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '$' || c == '\\' || c == '?' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

struct CellPart {
    int col = -1;  // -1: no column (a whole-row part)
    int row = -1;  // -1: no row (a whole-column part)
    bool colRelative = true;
    bool rowRelative = true;
};

class Parser {
public:
    Parser(std::string_view text, const FormulaContext& ctx, const Locale& loc,
           std::vector<std::uint8_t>& out)
        : s_(text), ctx_(ctx), decimal_(loc.decimalSeparator), separator_(loc.argumentSeparator()),
          out_(out) {}

    void parse() {
        skipSpaces();
        if (peek() == '=') ++pos_;
        skipSpaces();
        if (pos_ >= s_.size()) fail(Fault::Empty);
        parseComparison();
        skipSpaces();
        if (pos_ < s_.size()) fail(Fault::Trailing);
    }

private:
    [[noreturn]] void fail(Fault f) { throw Failure{pos_, f}; }
    char peek(std::size_t ahead = 0) const {
        return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0';
    }
    void skipSpaces() {
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
    }
    void emit(std::uint8_t b) { out_.push_back(b); }
    void emit16(int v) {
        out_.push_back(static_cast<std::uint8_t>(v));
        out_.push_back(static_cast<std::uint8_t>(v >> 8));
    }

    // = <> < > <= >= (lowest precedence)
    void parseComparison() {
        parseConcat();
        for (;;) {
            skipSpaces();
            std::uint8_t op = 0;
            std::size_t len = 1;
            const char c = peek(), d = peek(1);
            if (c == '<' && d == '=') op = ptg::Le, len = 2;
            else if (c == '>' && d == '=') op = ptg::Ge, len = 2;
            else if (c == '<' && d == '>') op = ptg::Ne, len = 2;
            else if (c == '<') op = ptg::Lt;
            else if (c == '>') op = ptg::Gt;
            else if (c == '=') op = ptg::Eq;
            else return;
            pos_ += len;
            parseConcat();
            emit(op);
        }
    }

    void parseConcat() {
        parseAdditive();
        for (;;) {
            skipSpaces();
            if (peek() != '&') return;
            ++pos_;
            parseAdditive();
            emit(ptg::Concat);
        }
    }

    void parseAdditive() {
        parseMultiplicative();
        for (;;) {
            skipSpaces();
            const char c = peek();
            if (c != '+' && c != '-') return;
            ++pos_;
            parseMultiplicative();
            emit(c == '+' ? ptg::Add : ptg::Sub);
        }
    }

    void parseMultiplicative() {
        parsePower();
        for (;;) {
            skipSpaces();
            const char c = peek();
            if (c != '*' && c != '/') return;
            ++pos_;
            parsePower();
            emit(c == '*' ? ptg::Mul : ptg::Div);
        }
    }

    // ^ binds looser than a sign: -2^2 is 4, as in Excel.
    void parsePower() {
        parseUnary();
        for (;;) {
            skipSpaces();
            if (peek() != '^') return;
            ++pos_;
            parseUnary();
            emit(ptg::Power);
        }
    }

    void parseUnary() {
        skipSpaces();
        const char c = peek();
        if (c == '-' || c == '+') {
            ++pos_;
            parseUnary();
            emit(c == '-' ? ptg::Uminus : ptg::Uplus);
            return;
        }
        parsePercent();
    }

    void parsePercent() {
        parseUnion();
        for (;;) {
            skipSpaces();
            if (peek() != '%') return;
            ++pos_;
            emit(ptg::Percent);
        }
    }

    // The list separator is the union operator outside function arguments.
    void parseUnion() {
        parseIntersection();
        while (unionAllowed_) {
            const std::size_t save = pos_;
            skipSpaces();
            if (peek() != separator_) {
                pos_ = save;
                return;
            }
            ++pos_;
            parseIntersection();
            emit(ptg::Union);
        }
    }

    // A space between two operands is the intersection operator.
    void parseIntersection() {
        parseRange();
        for (;;) {
            if (!isSpace(peek())) return;
            const std::size_t save = pos_;
            skipSpaces();
            const char c = peek();
            if (!(isLetter(c) || c == '$' || c == '\'' || c == '(' || c == '_' ||
                  static_cast<unsigned char>(c) >= 0x80)) {
                pos_ = save;
                return;
            }
            parseRange();
            emit(ptg::Isect);
        }
    }

    void parseRange() {
        parsePrimary();
        while (peek() == ':') {
            ++pos_;
            parsePrimary();
            emit(ptg::Range);
        }
    }

    void parsePrimary() {
        skipSpaces();
        const char c = peek();
        if (c == '(') {
            ++pos_;
            const bool saved = unionAllowed_;
            unionAllowed_ = true;
            parseComparison();
            unionAllowed_ = saved;
            skipSpaces();
            if (peek() != ')') fail(Fault::CloseParen);
            ++pos_;
            emit(ptg::Paren);
        } else if (c == '"') {
            parseString();
        } else if (c == '#') {
            parseErrorConstant();
        } else if (const int sheet = matchSheetPrefix(); sheet >= 0) {
            parseSheetReference(sheet);
        } else if (isDigit(c) || (c == decimal_ && isDigit(peek(1)))) {
            if (!tryReference(-1)) parseNumber();
        } else if (c == '\'') {
            parseQuotedSheet();
        } else if (isWordChar(c)) {
            parseWord();
        } else {
            fail(Fault::Unexpected);
        }
    }

    void parseString() {
        ++pos_;
        std::string text;
        for (;;) {
            if (pos_ >= s_.size()) fail(Fault::String);
            const char c = s_[pos_++];
            if (c == '"') {
                if (peek() != '"') break;
                ++pos_;
            }
            text += c;
        }
        std::size_t chars = 0;
        for (char c : text)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
        if (chars > 255) fail(Fault::LongString);
        emit(ptg::Str);
        emit16(static_cast<int>(text.size()));
        out_.insert(out_.end(), text.begin(), text.end());
    }

    void parseErrorConstant() {
        // The book's texts first, then Excel's spellings of #NAME? and #N/A.
        static constexpr std::pair<std::string_view, ErrorValue> kAliases[] = {
            {"#NAME?", ErrorValue::Name}, {"#N/A", ErrorValue::NA}};
        std::optional<ErrorValue> found;
        std::size_t length = 0;
        for (auto code : {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A}) {
            const ErrorValue e = *errorFromCode(static_cast<std::uint8_t>(code));
            const std::string_view t = errorText(e);
            if (t.size() > length && sameText(s_.substr(pos_, t.size()), t)) found = e, length = t.size();
        }
        for (const auto& [t, e] : kAliases)
            if (t.size() > length && sameText(s_.substr(pos_, t.size()), t)) found = e, length = t.size();
        if (!found) fail(Fault::ErrorConstant);
        pos_ += length;
        emit(ptg::Err);
        emit(static_cast<std::uint8_t>(*found));
    }

    void parseNumber() {
        const std::size_t start = pos_;
        std::string digits;
        while (isDigit(peek())) digits += s_[pos_++];
        if (peek() == decimal_) {
            ++pos_;
            digits += '.';
            while (isDigit(peek())) digits += s_[pos_++];
        }
        if ((peek() == 'E' || peek() == 'e') &&
            (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
            digits += 'e';
            ++pos_;
            if (peek() == '+' || peek() == '-') digits += s_[pos_++];
            while (isDigit(peek())) digits += s_[pos_++];
        }
        double value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc() || end != digits.data() + digits.size()) {
            pos_ = start;
            fail(Fault::Number);
        }
        if (value >= 0 && value <= 65535 && value == static_cast<double>(static_cast<int>(value))) {
            emit(ptg::Int);
            emit16(static_cast<int>(value));
        } else {
            emit(ptg::Num);
            std::uint8_t bytes[8];
            std::memcpy(bytes, &value, 8);
            out_.insert(out_.end(), bytes, bytes + 8);
        }
    }

    // 'Sheet name'!ref. Inner apostrophes may be doubled; an apostrophe not
    // followed by "!" is taken as part of the name, so the decoder's
    // unescaped names parse as well.
    void parseQuotedSheet() {
        const std::size_t start = pos_;
        ++pos_;
        std::string name;
        for (;;) {
            if (pos_ >= s_.size()) fail(Fault::UnknownSheet);
            const char c = s_[pos_++];
            if (c == '\'') {
                if (peek() == '!') break;
                if (peek() == '\'') ++pos_;
            }
            name += c;
        }
        const int sheet = ctx_.sheetIndex(name);
        if (sheet < 0) {
            pos_ = start;
            fail(Fault::UnknownSheet);
        }
        ++pos_;  // "!"
        parseSheetReference(sheet);
    }

    void parseSheetReference(int sheet) {
        if (sameText(s_.substr(pos_, 5), "#REF!")) {
            pos_ += 5;
            emit(ptg::RefErr3d);
            emit16(sheet);
            emit16(0);
            emit16(0);
            return;
        }
        if (!tryReference(sheet)) fail(Fault::ReferenceExpected);
    }

    // The longest sheet name of the book that the text continues with,
    // followed by "!", so that names such as "A-B" or "2024" parse unquoted
    // as the reader's decoder writes them. The decoder writes a deleted 3-D
    // reference as the sheet name directly followed by "#REF!"; that form
    // is taken too (the "!" is then left for parseSheetReference).
    int matchSheetPrefix() {
        if (s_.find('!', pos_) == std::string_view::npos) return -1;
        int best = -1;
        std::size_t bestLength = 0, bestSkip = 0;
        const int count = ctx_.sheetCount();
        for (int i = 0; i < count; ++i) {
            const std::string name = ctx_.sheetName(i);
            if (name.empty() || name.size() <= bestLength || pos_ + name.size() >= s_.size()) continue;
            if (!sameText(s_.substr(pos_, name.size()), name)) continue;
            const std::string_view rest = s_.substr(pos_ + name.size());
            if (rest[0] == '!') best = i, bestLength = name.size(), bestSkip = 1;
            else if (sameText(rest.substr(0, 5), "#REF!")) best = i, bestLength = name.size(), bestSkip = 0;
        }
        if (best >= 0) pos_ += bestLength + bestSkip;
        return best;
    }

    void parseWord() {
        if (tryReference(-1)) return;
        const std::size_t start = pos_;
        while (pos_ < s_.size() && isWordChar(s_[pos_])) ++pos_;
        const std::string_view word = s_.substr(start, pos_ - start);
        if (peek() == '(') {
            parseCall(word, start);
            return;
        }
        if (peek() == '!') {
            pos_ = start;
            fail(Fault::UnknownSheet);
        }
        if (sameText(word, "TRUE") || sameText(word, "FALSE")) {
            emit(ptg::Bool);
            emit(sameText(word, "TRUE") ? 1 : 0);
            return;
        }
        const int name = ctx_.nameIndex(word);
        if (name < 0) {
            pos_ = start;
            fail(Fault::UnknownName);
        }
        emit(ptg::Name);
        emit16(name + 1);
        emit16(0);
    }

    void parseCall(std::string_view word, std::size_t start) {
        const TcxExcelFuncDefinition* def = findExcelFunction(word);
        if (!def) {
            pos_ = start;
            fail(Fault::UnknownFunction);
        }
        const FunctionSpec* spec = functionSpec(def->number);
        ++pos_;  // "("
        int count = 0;
        skipSpaces();
        if (peek() == ')') {
            ++pos_;
        } else {
            for (;;) {
                skipSpaces();
                if (peek() == separator_ || peek() == ')') {
                    emit(ptg::MissArg);
                } else {
                    const bool saved = unionAllowed_;
                    unionAllowed_ = false;
                    parseComparison();
                    unionAllowed_ = saved;
                }
                ++count;
                skipSpaces();
                if (peek() == separator_) {
                    ++pos_;
                } else if (peek() == ')') {
                    ++pos_;
                    break;
                } else {
                    fail(Fault::Separator);
                }
            }
        }
        if (count < spec->minArgs || count > spec->maxArgs) {
            pos_ = start;
            fail(Fault::ArgumentCount);
        }
        if (spec->variable) {
            emit(ptg::FuncVar);
            emit(static_cast<std::uint8_t>(count));
        } else {
            emit(ptg::Func);
        }
        emit16(def->number);
    }

    // One side of a reference at `p`: [$]letters[$]digits, [$]letters (a
    // whole column) or [$]digits (a whole row). Advances p past it.
    std::optional<CellPart> lexPart(std::size_t& p) const {
        CellPart part;
        std::size_t q = p;
        bool colAbs = false;
        if (q < s_.size() && s_[q] == '$') colAbs = true, ++q;
        int col = 0, letters = 0;
        while (q < s_.size() && isLetter(s_[q]) && letters < 4) {
            col = col * 26 + (upper(s_[q]) - 'A' + 1);
            ++q, ++letters;
        }
        if (letters > 0) {
            if (letters > 3 || col > kSheetColumns) return std::nullopt;
            part.col = col - 1;
            part.colRelative = !colAbs;
        }
        bool rowAbs = false;
        std::size_t r = q;
        if (r < s_.size() && s_[r] == '$' && letters > 0) rowAbs = true, ++r;
        if (letters == 0) rowAbs = colAbs;
        long row = 0;
        int digits = 0;
        while (r < s_.size() && isDigit(s_[r]) && digits < 6) row = row * 10 + (s_[r] - '0'), ++r, ++digits;
        if (digits > 0) {
            if (row < 1 || row > kSheetRows) return std::nullopt;
            part.row = static_cast<int>(row - 1);
            part.rowRelative = !rowAbs;
            q = r;
        } else if (letters == 0 || rowAbs) {
            return std::nullopt;
        }
        if (q < s_.size() && (isWordChar(s_[q]) || s_[q] == '(')) return std::nullopt;
        p = q;
        return part;
    }

    // A cell, an area, a column range (A:C) or a row range (1:3) at the
    // current position; emits it (3-D when sheet >= 0) and returns true.
    bool tryReference(int sheet) {
        std::size_t p = pos_;
        auto first = lexPart(p);
        if (!first) return false;
        std::optional<CellPart> second;
        if (p < s_.size() && s_[p] == ':') {
            std::size_t q = p + 1;
            second = lexPart(q);
            if (second && (second->col < 0) == (first->col < 0) && (second->row < 0) == (first->row < 0))
                p = q;
            else
                second.reset();
        }
        const bool cell = first->col >= 0 && first->row >= 0;
        if (!cell && !second) return false;  // a lone "A" or "12" is no reference
        pos_ = p;
        if (!second) {
            emit(sheet >= 0 ? ptg::Ref3d : ptg::Ref);
            if (sheet >= 0) emit16(sheet);
            emit16(first->row);
            emit16(colWord(*first));
            return true;
        }
        CellPart a = *first, b = *second;
        if (a.col < 0) {  // whole rows
            a.col = 0, b.col = kSheetColumns - 1;
        }
        if (a.row < 0) {  // whole columns
            a.row = 0, b.row = kSheetRows - 1;
        }
        if (a.row > b.row) std::swap(a.row, b.row), std::swap(a.rowRelative, b.rowRelative);
        if (a.col > b.col) std::swap(a.col, b.col), std::swap(a.colRelative, b.colRelative);
        emit(sheet >= 0 ? ptg::Area3d : ptg::Area);
        if (sheet >= 0) emit16(sheet);
        emit16(a.row);
        emit16(b.row);
        emit16(colWord(a));
        emit16(colWord(b));
        return true;
    }

    static int colWord(const CellPart& p) {
        return p.col | (p.colRelative ? ptg::kColRelative : 0) | (p.rowRelative ? ptg::kRowRelative : 0);
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    const FormulaContext& ctx_;
    char decimal_;
    char separator_;
    bool unionAllowed_ = true;
    std::vector<std::uint8_t>& out_;
};

}  // namespace

bool parseFormula(std::string_view text, const FormulaContext& context, const Locale& locale,
                  std::vector<std::uint8_t>& out, FormulaParseError& error) {
    const std::size_t mark = out.size();
    try {
        Parser(text, context, locale, out).parse();
        return true;
    } catch (const Failure& f) {
        out.resize(mark);
        error.position = f.position;
        error.message = faultText(f.fault);
        return false;
    }
}

}  // namespace gridmont
