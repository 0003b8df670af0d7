/*
 * Turns formula text into the engine's compiled token form by recursive descent, appending postfix
 * tokens (operands first, then their operator) to a byte vector the caller owns. Each precedence
 * level calls the next tighter one, from comparison down through "&", "+"/"-", "*"/"/", "^",
 * signs, "%", union, intersection and ":" to primaries. Sheet and defined names are looked up
 * through the FormulaContext while parsing and stored as indices, and add-in function names are
 * added to a list shared across formulas. A parse error is thrown as a Failure; parseFormula
 * catches it and puts the output and that list back as they were. parseReference reads a single
 * reference in A1 or R1C1 notation.
 */
#include "platform/book/formula/FormulaParser.h"

#include <charconv>
#include <optional>

#include "platform/book/formula/FunctionTable.h"
#include "platform/book/formula/Tokens.h"

namespace gridmont {

namespace {

// Parse failure texts, one place for all of them.
enum class Fault {
    // Each fault maps to one message in faultText; the Failure that carries it also records where
    // parsing stopped.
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
    // Only reached for a value outside the enumeration.
    return "";
}

struct Failure {
    std::size_t position;
    Fault fault;
};

// ASCII only, so bytes of UTF-8 sequences pass through unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Bytes from 0x80 up count as word characters, so sheet, defined and function names may contain
// non-ASCII UTF-8 text.
bool isWordChar(char c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '$' || c == '\\' || c == '?' ||
           static_cast<unsigned char>(c) >= 0x80;
}
// Byte-wise comparison that ignores ASCII case only; used for sheet names, error texts, TRUE/FALSE
// and function names.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// One side of an A1 reference as lexPart reads it, before tryReference turns it into tokens.
struct CellPart {
    int col = -1;  // -1: no column (a whole-row part)
    int row = -1;  // -1: no row (a whole-column part)
    bool colRelative = true;
    bool rowRelative = true;
};

class Parser {
public:
    // The decimal and argument separators come from the locale, so "1,5" and ";" can play the
    // roles of "1.5" and "," in other locales.
    Parser(std::string_view text, const FormulaContext& ctx, const Locale& loc, std::vector<std::string>* externals,
           std::vector<std::uint8_t>& out)
        : s_(text),
          ctx_(ctx),
          decimal_(loc.decimalSeparator),
          separator_(loc.argumentSeparator()),
          externals_(externals),
          out_(out) {}

    // One reference and nothing else (INDIRECT's A1 texts).
    void parseSingleReference() {
        // No leading "=" is accepted here, and no operators around the reference.
        skipSpaces();
        parsePrimary();
        skipSpaces();
        if (pos_ < s_.size()) fail(Fault::Trailing);
    }

    void parse() {
        skipSpaces();
        // The "=" is optional, so "=A1" and "A1" parse the same way.
        if (peek() == '=') ++pos_;
        skipSpaces();
        // Only spaces, or only "=" and spaces, give the Empty fault.
        if (pos_ >= s_.size()) fail(Fault::Empty);
        parseComparison();
        skipSpaces();
        // Every level returns at the first character it does not handle, so anything left over
        // means the text is not one expression.
        if (pos_ < s_.size()) fail(Fault::Trailing);
    }

private:
    [[noreturn]] void fail(Fault f) { throw Failure{pos_, f}; }
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }
    void skipSpaces() {
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
    }
    void emit(std::uint8_t b) { out_.push_back(b); }
    // Little-endian; only the low 16 bits of v are kept.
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
            // The two-character operators are tested before "<" and ">", so "<=" is never read as
            // "<" followed by "=".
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
            // The operator comes after both operands and the loop keeps going, which makes the
            // level left-associative: 1=2=3 gives 1 2 Eq 3 Eq.
            emit(op);
        }
    }

    void parseConcat() {
        parseAdditive();
        for (;;) {
            skipSpaces();
            // Loop shape matches parseComparison: a&b&c becomes a b Concat c Concat.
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
            // The sign already read decides the operator, since the right operand may itself
            // contain "+" or "-".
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
            // Recursion lets signs stack: "--A1" gives A1 Uminus Uminus.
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
            // "%" can repeat and needs no second operand: 50%% gives 50 Percent Percent.
            emit(ptg::Percent);
        }
    }

    // The list separator is the union operator outside function arguments.
    void parseUnion() {
        parseIntersection();
        // Inside function arguments unionAllowed_ is false, so the separator ends the argument
        // instead; brackets switch it back on, so SUM((A1,B1)) passes one union.
        while (unionAllowed_) {
            const std::size_t save = pos_;
            skipSpaces();
            if (peek() != separator_) {
                // Moving back over the skipped spaces leaves them for parseIntersection and the
                // callers to read.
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
            // A space counts as an intersection only when it comes before something that can start
            // a reference (a letter, "$", a quote, "(", "_" or a non-ASCII byte); other spaces,
            // such as the ones before an operator, are given back.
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
        // A1:B2 already comes in as one area from tryReference, so this loop only joins operands
        // that tryReference did not take as one, such as a name and a reference.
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
            // A bracket starts a new expression where the separator means union again, even inside
            // a function argument.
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
            // A leading digit may still start a reference, such as the row range 1:3; only when
            // none is found is it read as a number.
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
            // Running out of text before the closing quote means the constant has no end.
            if (pos_ >= s_.size()) fail(Fault::String);
            const char c = s_[pos_++];
            if (c == '"') {
                // Two quotes in a row stand for one quote in the text: "ab""c" gives ab"c.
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
        static constexpr std::pair<std::string_view, ErrorValue> kAliases[] = {{"#NAME?", ErrorValue::Name},
                                                                               {"#N/A", ErrorValue::NA}};
        std::optional<ErrorValue> found;
        std::size_t length = 0;
        // The book's own error codes; each is turned into its text and compared.
        for (auto code : {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A}) {
            const ErrorValue e = *errorFromCode(static_cast<std::uint8_t>(code));
            const std::string_view t = errorText(e);
            // The longest text that matches wins, so a shorter text that happens to be a prefix of
            // a longer one never cuts it short.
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
        // An "E" is an exponent only when a digit follows, or a sign and then a digit, so "1E"
        // stops before the E.
        if ((peek() == 'E' || peek() == 'e') &&
            (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
            // The digits are rebuilt with "." and "e" so that from_chars reads them whatever the
            // locale's decimal separator.
            digits += 'e';
            ++pos_;
            if (peek() == '+' || peek() == '-') digits += s_[pos_++];
            while (isDigit(peek())) digits += s_[pos_++];
        }
        double value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc() || end != digits.data() + digits.size()) {
            // The error position is set back to where the number began.
            pos_ = start;
            fail(Fault::Number);
        }
        // Whole numbers from 0 to 65535 are stored as a two-byte integer token, others as an
        // eight-byte double: "3" gives Int 3, while "3.5" and "70000" give Num.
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
            // The loop ends only at an apostrophe followed directly by "!"; a doubled apostrophe
            // adds one, so 'O''Brien'!A1 names the sheet O'Brien.
            if (c == '\'') {
                if (peek() == '!') break;
                if (peek() == '\'') ++pos_;
            }
            name += c;
        }
        const int sheet = ctx_.sheetIndex(name);
        if (sheet < 0) {
            // Going back to the opening quote makes the error point at the sheet name, not past
            // it.
            pos_ = start;
            fail(Fault::UnknownSheet);
        }
        ++pos_;  // "!"
        parseSheetReference(sheet);
    }

    void parseSheetReference(int sheet) {
        // A deleted reference on a named sheet becomes a 3-D error reference with row and column
        // words of zero.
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
        // Fast exit: without a "!" further on, no sheet prefix can follow.
        if (s_.find('!', pos_) == std::string_view::npos) return -1;
        int best = -1;
        std::size_t bestLength = 0, bestSkip = 0;
        const int count = ctx_.sheetCount();
        for (int i = 0; i < count; ++i) {
            const std::string name = ctx_.sheetName(i);
            // Names no longer than the best match so far are skipped, so the longest matching
            // sheet name wins; a name must also leave at least one character after it, which makes
            // rest[0] valid.
            if (name.empty() || name.size() <= bestLength || pos_ + name.size() >= s_.size()) continue;
            if (!sameText(s_.substr(pos_, name.size()), name)) continue;
            const std::string_view rest = s_.substr(pos_ + name.size());
            // bestSkip 1 also moves past the "!"; 0 stops just before "#REF!", for
            // parseSheetReference.
            if (rest[0] == '!') best = i, bestLength = name.size(), bestSkip = 1;
            else if (sameText(rest.substr(0, 5), "#REF!")) best = i, bestLength = name.size(), bestSkip = 0;
        }
        if (best >= 0) pos_ += bestLength + bestSkip;
        return best;
    }

    void parseWord() {
        // A reference is tried first, so words such as "A1", "$B$2" or "AB:AD" never reach the
        // function and name lookups.
        if (tryReference(-1)) return;
        const std::size_t start = pos_;
        while (pos_ < s_.size() && isWordChar(s_[pos_])) ++pos_;
        const std::string_view word = s_.substr(start, pos_ - start);
        if (peek() == '(') {
            parseCall(word, start);
            return;
        }
        if (peek() == '!') {
            // A word followed by "!" is a sheet name that matchSheetPrefix did not find in the
            // book.
            pos_ = start;
            fail(Fault::UnknownSheet);
        }
        // TRUE and FALSE match in any case and are tested before defined names.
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
        // The name token holds the 1-based index of the defined name, followed by a zero word.
        emit16(name + 1);
        emit16(0);
    }

    // The index of an add-in or user function name, added when new.
    int externalIndex(std::string_view word) {
        // Linear, case-insensitive search; a name met once keeps its index for every later formula
        // that calls it.
        for (std::size_t i = 0; i < externals_->size(); ++i)
            if (sameText((*externals_)[i], word)) return static_cast<int>(i);
        externals_->emplace_back(word);
        return static_cast<int>(externals_->size() - 1);
    }

    void parseCall(std::string_view word, std::size_t start) {
        const TcxExcelFuncDefinition* def = findExcelFunction(word);
        // A name of letters, digits, "_" and "." that no built-in function
        // has calls an add-in or user function (function number 255).
        const bool external =
            !def && externals_ && word.find_first_of("$\\?") == std::string_view::npos && isLetter(word[0]);
        if (!def && !external) {
            pos_ = start;
            fail(Fault::UnknownFunction);
        }
        if (external) {
            // The add-in name token goes in before the arguments and counts as one of the
            // function's arguments in the FuncVar written at the end.
            emit(ptg::NameX);
            emit16(externalIndex(word));
            emit16(0);
        }
        ++pos_;  // "("
        int count = 0;
        skipSpaces();
        if (peek() == ')') {
            ++pos_;
        } else {
            for (;;) {
                skipSpaces();
                // A separator or ")" where an argument should start writes a missing-argument
                // token, so SUM(1,) has two arguments, the second one missing.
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
        if (external) {
            // One more than the argument count, because the name token is counted too.
            if (count + 1 > kMaxArguments) {
                pos_ = start;
                fail(Fault::ArgumentCount);
            }
            emit(ptg::FuncVar);
            emit(static_cast<std::uint8_t>(count + 1));
            emit16(kExternalFunction);
            return;
        }
        // The count includes missing arguments and is checked against the built-in's range before
        // any function token is written.
        if (count < def->minArgs || count > def->maxArgs) {
            pos_ = start;
            fail(Fault::ArgumentCount);
        }
        // A fixed-count function is stored without a count byte; one with a variable count carries
        // the count before its number.
        if (def->fixed()) {
            emit(ptg::Func);
        } else {
            emit(ptg::FuncVar);
            emit(static_cast<std::uint8_t>(count));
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
        // Up to four letters are read so that a fourth one is seen and rejected; "AB" gives 1*26+2
        // = 28, column index 27.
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
        // A "$" before the row counts only after column letters; with no letters a leading "$"
        // marks the row, as in $5.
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
        // A part directly followed by a word character or "(" is not a reference, so "A1X" or a
        // function call is left for other rules.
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
            // The second part is kept only when it is of the same kind as the first (both cells,
            // both columns, or both rows); otherwise the ":" is left unread.
            if (second && (second->col < 0) == (first->col < 0) && (second->row < 0) == (first->row < 0)) p = q;
            else second.reset();
        }
        const bool cell = first->col >= 0 && first->row >= 0;
        // A lone column or row part is not a reference, so the text falls through to number or
        // name parsing.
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
        // Whole rows span every column and whole columns span every row, so 1:3 is stored as an
        // area from the first to the last column.
        if (a.col < 0) {  // whole rows
            a.col = 0, b.col = kSheetColumns - 1;
        }
        if (a.row < 0) {  // whole columns
            a.row = 0, b.row = kSheetRows - 1;
        }
        // Coordinates are put in order and their relative flags swap with them: B5:A1 is stored as
        // A1:B5.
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

    // Packs the column index with the two relative flags into the column word the reference tokens
    // use.
    static int colWord(const CellPart& p) {
        return p.col | (p.colRelative ? ptg::kColRelative : 0) | (p.rowRelative ? ptg::kRowRelative : 0);
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    const FormulaContext& ctx_;
    char decimal_;
    char separator_;
    // The list of add-in names is shared by all formulas of the engine, not owned by the parser.
    std::vector<std::string>* externals_;  // null: no add-in calls (INDIRECT)
    // True outside function arguments; parsePrimary and parseCall save and put back this flag
    // around nested expressions.
    bool unionAllowed_ = true;
    // Tokens are appended to this vector; the caller owns it.
    std::vector<std::uint8_t>& out_;
};

}  // namespace

bool parseFormula(std::string_view text, const FormulaContext& context, const Locale& locale,
                  std::vector<std::string>& externals, std::vector<std::uint8_t>& out, FormulaParseError& error) {
    // The sizes before parsing are kept so that a failure leaves both the token vector and the
    // shared add-in list as they were.
    const std::size_t mark = out.size();
    const std::size_t knownExternals = externals.size();
    try {
        Parser(text, context, locale, &externals, out).parse();
        return true;
    } catch (const Failure& f) {
        out.resize(mark);
        externals.resize(knownExternals);
        error.position = f.position;
        // The position is wherever pos_ was when the fault was thrown; several faults first move
        // it back to the start of the offending word.
        error.message = faultText(f.fault);
        return false;
    }
}

namespace {

// One R1C1 part: R, R5, R[-2] (and the same for C). Advances i.
bool r1c1Part(std::string_view t, std::size_t& i, char letter, int base, int limit, int& value, bool& relative) {
    // The letter matches in either case; a bare R or C is relative with offset zero, so it names
    // the formula's own row or column.
    if (i >= t.size() || upper(t[i]) != letter) return false;
    ++i;
    relative = true;
    value = base;
    if (i < t.size() && t[i] == '[') {
        std::size_t j = i + 1;
        bool minus = false;
        if (j < t.size() && (t[j] == '-' || t[j] == '+')) minus = t[j++] == '-';
        long n = 0;
        const std::size_t digits = j;
        while (j < t.size() && isDigit(t[j]) && j - digits < 6) n = n * 10 + (t[j++] - '0');
        if (j == digits || j >= t.size() || t[j] != ']') return false;
        // A bracketed offset is added to the formula's position: with a base row of 10, R[-2]
        // gives 8.
        value = base + static_cast<int>(minus ? -n : n);
        i = j + 1;
    } else if (i < t.size() && isDigit(t[i])) {
        long n = 0;
        const std::size_t digits = i;
        while (i < t.size() && isDigit(t[i]) && i - digits < 6) n = n * 10 + (t[i++] - '0');
        // A plain number is an absolute 1-based index: R5 gives row 4.
        value = static_cast<int>(n) - 1;
        relative = false;
    }
    // The result must lie on the sheet; an offset that leads off it makes the reference fail.
    return value >= 0 && value < limit;
}

}  // namespace

bool parseReference(std::string_view text, bool a1, int col, int row, const FormulaContext& context,
                    std::vector<std::uint8_t>& out) {
    const Locale locale;
    if (a1) {
        try {
            Parser(text, context, locale, nullptr, out).parseSingleReference();
        } catch (const Failure&) {
            return false;
        }
        // The check on out[0] assumes out was empty on entry, so that the first byte is the
        // reference's own token.
        if (out.empty()) return false;
        const std::uint8_t t = out[0];
        // Only a single reference or name that fills the whole output is accepted, so an operator
        // or a second operand makes it fail.
        return (t == ptg::Ref || t == ptg::Area || t == ptg::Ref3d || t == ptg::Area3d || t == ptg::Name) &&
               out.size() == 1 + ptg::operandSize(out.data());
    }
    // [sheet!]RnCn[:RnCn]
    int sheet = -1;
    // The last "!" splits off the sheet, so a sheet name with a "!" in it still works.
    if (const auto bang = text.rfind('!'); bang != std::string_view::npos) {
        std::string name(text.substr(0, bang));
        if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
            std::string unquoted;
            for (std::size_t k = 1; k + 1 < name.size(); ++k) {
                unquoted += name[k];
                // Quoted sheet names are unquoted, with doubled apostrophes becoming one.
                if (name[k] == '\'' && name[k + 1] == '\'') ++k;
            }
            name = unquoted;
        }
        sheet = context.sheetIndex(name);
        if (sheet < 0) return false;
        text.remove_prefix(bang + 1);
    }
    std::size_t i = 0;
    int r1, c1, r2, c2;
    bool rr1, cr1, rr2, cr2;
    if (!r1c1Part(text, i, 'R', row, kSheetRows, r1, rr1) || !r1c1Part(text, i, 'C', col, kSheetColumns, c1, cr1))
        return false;
    r2 = r1, c2 = c1, rr2 = rr1, cr2 = cr1;
    const bool area = i < text.size() && text[i] == ':';
    if (area) {
        ++i;
        if (!r1c1Part(text, i, 'R', row, kSheetRows, r2, rr2) || !r1c1Part(text, i, 'C', col, kSheetColumns, c2, cr2))
            return false;
    }
    // Anything after the reference makes the text no reference at all.
    if (i != text.size()) return false;
    auto word = [](int c, bool colRel, bool rowRel) {
        return static_cast<std::uint16_t>(c | (colRel ? ptg::kColRelative : 0) | (rowRel ? ptg::kRowRelative : 0));
    };
    auto put16 = [&out](int v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    out.push_back(area ? (sheet >= 0 ? ptg::Area3d : ptg::Area) : (sheet >= 0 ? ptg::Ref3d : ptg::Ref));
    if (sheet >= 0) put16(sheet);
    if (area) {
        // Rows and columns are put in order; the first column word carries the first part's
        // relative flags and the second word the second part's.
        put16(std::min(r1, r2));
        put16(std::max(r1, r2));
        put16(word(std::min(c1, c2), cr1, rr1));
        put16(word(std::max(c1, c2), cr2, rr2));
    } else {
        put16(r1);
        put16(word(c1, cr1, rr1));
    }
    return true;
}

}  // namespace gridmont
