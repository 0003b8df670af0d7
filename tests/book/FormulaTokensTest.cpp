// BIFF8 tokens for the writer: exact bytes for the forms Excel insists on,
// and a round trip through a small decoder written after the reader's
// token-decoding rules (reverse Polish stack of texts, no spaces, parentheses
// only from ptgParen, IF with two arguments gains ",0").
#include <gtest/gtest.h>

#include <cstring>

#include "FormulaTestBook.h"
#include "platform/book/formula/FunctionTable.h"

namespace gridmont::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian 16-bit word. `at` throws if either byte lies past the end.
std::uint16_t u16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }

// In the column word, bit 0x4000 marks a relative column and 0x8000 a relative row; the low 14
// bits are the column. A '$' is written where a bit is clear. So 0xC001 on row 0 gives "B1", and
// 0x0001 gives "$B$1".
std::string cellText(int row, std::uint16_t colWord) {
    std::string out;
    if (!(colWord & 0x4000)) out += '$';
    out += columnLetters(colWord & 0x3FFF);
    if (!(colWord & 0x8000)) out += '$';
    return out + std::to_string(row + 1);
}

// The reader's decoding rules, reduced to the tokens a writer may produce.
std::string decode(const Bytes& t, const FormulaTestBook& book, char sep, char decimal = '.') {
    // Stack of partial texts. Each operand token pushes a text, and each operator or function pops
    // its operands and pushes the joined text.
    std::vector<std::string> stack;
    auto pop = [&] {
        std::string s = stack.at(stack.size() - 1);
        stack.pop_back();
        return s;
    };
    auto sheet = [&](std::size_t at) {
        const std::uint16_t i = u16(t, at);
        // A sheet index past the book's sheets decodes to a fixed #REF! form.
        if (i >= book.sheets.size()) return std::string("#REF!3D!");
        const std::string& n = book.sheets[i];
        // Quotes a sheet name only when it contains a space.
        return (n.find(' ') != std::string::npos ? "'" + n + "'" : n) + "!";
    };
    static const char* kOps[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " "};
    std::size_t i = 0;
    while (i < t.size()) {
        const std::uint8_t b = t[i++];
        // Binary operators 0x03..0x11 pop the right operand first. Union (0x10) prints the given
        // separator, range (0x11) prints ':', and intersection (0x0F) maps to " " in kOps.
        if (b >= 0x03 && b <= 0x11) {
            std::string r = pop(), l = pop();
            const std::string op = b == 0x10 ? std::string(1, sep) : b == 0x11 ? ":" : kOps[b - 3];
            stack.push_back(l + op + r);
        } else if (b == 0x12) {
        } else if (b == 0x13) {
            // Unary plus (0x12) leaves its operand's text unchanged; unary minus and percent wrap
            // it.
            stack.push_back("-" + pop());
        } else if (b == 0x14) {
            stack.push_back(pop() + "%");
        } else if (b == 0x15) {
            stack.push_back("(" + pop() + ")");
        } else if (b == 0x16) {
            stack.push_back("0");
        } else if (b == 0x17) {
            // ptgStr: a count byte, then a flag byte that is non-zero for 16-bit characters.
            // `"a""b"` arrives as {0x17, 3, 0, 'a', '"', 'b'} and is printed with its inner quote
            // doubled again.
            const std::size_t n = t.at(i);
            const bool wide = t.at(i + 1) != 0;
            std::string s;
            for (std::size_t k = 0; k < n; ++k) {
                const unsigned ch = wide ? u16(t, i + 2 + 2 * k) : t.at(i + 2 + k);
                if (ch == '"') s += '"';
                // Characters outside ASCII print as '?'.
                s += ch < 0x80 ? static_cast<char>(ch) : '?';
            }
            stack.push_back("\"" + s + "\"");
            i += 2 + n * (wide ? 2 : 1);
        } else if (b == 0x1C) {
            stack.emplace_back(errorText(*errorFromCode(t.at(i))));
            break;  // an error constant ends decoding
        } else if (b == 0x1D) {
            stack.emplace_back(t.at(i++) ? "TRUE" : "FALSE");
        } else if (b == 0x1E) {
            // ptgInt holds an unsigned 16-bit value, so 40000 fits but 70000 cannot be written
            // with it.
            stack.push_back(std::to_string(u16(t, i)));
            i += 2;
        } else if (b == 0x1F) {
            // ptgNum is an 8-byte IEEE double, copied byte for byte.
            double d;
            std::memcpy(&d, t.data() + i, 8);
            stack.push_back(numberText(d, decimal));
            i += 8;
        } else if (b == 0x21 || b == 0x41 || b == 0x22 || b == 0x42) {
            const bool var = b == 0x22 || b == 0x42;
            // Only the variable-count forms carry an argument-count byte, masked to 7 bits. The
            // fixed forms take their count from the function table.
            const std::size_t argc = var ? (t.at(i) & 0x7F) : 0;
            const std::uint16_t number = static_cast<std::uint16_t>(u16(t, var ? i + 1 : i) & 0x7FFF);
            i += var ? 3 : 2;
            const TcxExcelFuncDefinition* f = findExcelFunction(number);
            if (!f) return "Unknown function";
            const std::size_t n = var ? argc : f->argCount();
            std::string args;
            // The top n stack entries are the arguments in order, joined with the separator and
            // then removed. This relies on the stack holding at least n entries.
            for (std::size_t k = stack.size() - n; k < stack.size(); ++k)
                args += (k == stack.size() - n ? "" : std::string(1, sep)) + stack[k];
            stack.resize(stack.size() - n);
            // Function number 1 is IF (the exact bytes of "=IF(A1,1)" end 0x42, 2, 1, 0). With two
            // arguments it gains ",0".
            if (number == 1 && var && n == 2) args += std::string(1, sep) + "0";
            stack.push_back(std::string(f->name) + "(" + args + ")");
        } else if (b == 0x23 || b == 0x43) {
            // 1-based index into the book's names. Four bytes are skipped, of which only the first
            // word is read.
            stack.push_back(book.names.at(u16(t, i) - 1).name);
            i += 4;
        } else if (b == 0x24 || b == 0x44) {
            stack.push_back(cellText(u16(t, i), u16(t, i + 2)));
            i += 4;
        } else if (b == 0x25 || b == 0x45) {
            // ptgArea stores both rows before both column words.
            stack.push_back(cellText(u16(t, i), u16(t, i + 4)) + ":" + cellText(u16(t, i + 2), u16(t, i + 6)));
            i += 8;
        } else if (b == 0x3A || b == 0x5A) {
            stack.push_back(sheet(i) + cellText(u16(t, i + 2), u16(t, i + 4)));
            i += 6;
        } else if (b == 0x3B || b == 0x5B) {
            // ptgArea3d: sheet word, first row, last row, first column word, last column word.
            stack.push_back(sheet(i) + cellText(u16(t, i + 2), u16(t, i + 6)) + ":" +
                            cellText(u16(t, i + 4), u16(t, i + 8)));
            i += 10;
        } else {
            break;  // unsupported: decoding stops
        }
    }
    // The answer is the last text on the stack. An empty stack gives a fixed message.
    return stack.empty() ? "Formula not construct" : "=" + stack.back();
}

class FormulaTokens : public ::testing::Test {
protected:
    void SetUp() override { book.names.push_back({"Total", {0, {0, 0, 0, 2}}}); }
    // Every compile goes into Z100. A refused text fails the test without stopping it.
    Bytes tokens(std::string_view text) {
        FormulaParseError error;
        const FormulaId id = book.formula("Z100", text, 0, &error);
        EXPECT_TRUE(book.engine.parsed(id)) << text << ": " << error.message;
        return book.engine.biffTokens(id);
    }
    // Declared before `book` so the locale is in force while the book and engine are built.
    ScopedLocale locale{{'.', ','}};
    FormulaTestBook book;
};

// "=B1*2" traces as ptgRefV (0x44), row 0 (0, 0), and column word 0xC001: column B, both relative.
// Then ptgInt 2 and ptgMul. "=1.5" is the double 0x3FF8000000000000 in little-endian order. In
// "=-1%" the percent token comes before the minus, so percent binds tighter.
TEST_F(FormulaTokens, ExactBytes) {
    struct {
        const char* text;
        Bytes bytes;
    } cases[] = {
        // ptgRefV with both relative bits, ptgInt, ptgMul
        {"=B1*2", {0x44, 0, 0, 0x01, 0xC0, 0x1E, 2, 0, 0x05}},
        {"=$B$1*2", {0x44, 0, 0, 0x01, 0x00, 0x1E, 2, 0, 0x05}},
        {"=B$1+$B1", {0x44, 0, 0, 0x01, 0x40, 0x44, 0, 0, 0x01, 0x80, 0x03}},
        // an area argument of SUM keeps the reference class; SUM is ptgFuncVar
        {"=SUM(A1:B3)", {0x25, 0, 0, 2, 0, 0x00, 0xC0, 0x01, 0xC0, 0x42, 1, 4, 0}},
        {"=SUM(A1)", {0x24, 0, 0, 0x00, 0xC0, 0x42, 1, 4, 0}},
        // ROUND has a fixed count: ptgFunc, its argument a value
        {"=ROUND(A1,2)", {0x44, 0, 0, 0x00, 0xC0, 0x1E, 2, 0, 0x41, 27, 0}},
        {"=IF(A1,1)", {0x44, 0, 0, 0x00, 0xC0, 0x1E, 1, 0, 0x42, 2, 1, 0}},
        {"=PI()", {0x41, 19, 0}},
        // EXTERNSHEET index = sheet index
        {"='My Data'!A1", {0x5A, 1, 0, 0, 0, 0x00, 0xC0}},
        {"=SUM('My Data'!A1:B2)", {0x3B, 1, 0, 0, 0, 1, 0, 0x00, 0xC0, 0x01, 0xC0, 0x42, 1, 4, 0}},
        // ptgName with the 1-based index of the book's names
        {"=Total", {0x43, 1, 0, 0, 0}},
        {"=SUM(Total)", {0x23, 1, 0, 0, 0, 0x42, 1, 4, 0}},
        {"=\"a\"\"b\"", {0x17, 3, 0, 'a', '"', 'b'}},
        {"=\"\xC3\xA9\"", {0x17, 1, 0, 0xE9}},            // é fits 8 bits
        {"=\"\xE2\x82\xAC\"", {0x17, 1, 1, 0xAC, 0x20}},  // € needs 16
        {"=#DIV/0!", {0x1C, 0x07}},
        {"=TRUE", {0x1D, 1}},
        {"=(1)", {0x1E, 1, 0, 0x15}},
        {"=-1%", {0x1E, 1, 0, 0x14, 0x13}},
        {"=1.5", {0x1F, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {"=SUM((A1,B1))", {0x24, 0, 0, 0, 0xC0, 0x24, 0, 0, 1, 0xC0, 0x10, 0x15, 0x42, 1, 4, 0}},
        {"=A1:B2 B2", {0x25, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0, 0x24, 1, 0, 1, 0xC0, 0x0F}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.bytes) << c.text;
}

TEST_F(FormulaTokens, DecodeGivesBackTheSameText) {
    for (const char* text : {
             "=A1",
             "=$A$1+B$2*$C3",
             "=SUM(A1:B3)*2",
             "=SUM(A1:B3,C4,5)",
             "=AVERAGE(A1:A9)/COUNT(A1:A9)",
             "='My Data'!A1:B2",
             "=Data2!$C$5+'My Data'!B2",
             "=IF(A1>0,\"yes\",\"no\")",
             "=\"say \"\"hi\"\"\"",
             "=-A1",
             "=A1%",
             "=(A1+B1)*C1",
             "=A1^2&\"x\"",
             "=A1<=B1",
             "=A1<>B1",
             "=SUM((A1,B1))",
             "=SUM(A1:B2 B1:C3)",
             "=TRUE",
             "=FALSE",
             "=1.5",
             "=1E20",
             "=40000",
             "=70000",
             "=Total*2",
             "=ROUND(A1,2)",
             "=MID(\"abc\",2,1)",
             "=DATE(2024,1,1)",
             "=PI()",
             "=COUNTIF(A1:A9,\">=2\")",
             "=CONCATENATE(\"a\",B1,C1)",
             "=LEFT(A1)",
             "=LEFT(A1,2)",
             "=LOG(8,2)",
             "=WEEKDAY(A1,2)",
             "=FIXED(A1,1,TRUE)",
             "=TRUNC(A1)",
             "=NOW()-TODAY()",
             "=AND(A1,OR(B1,NOT(C1)))",
             "=IV65536",
             "=SUM(A1:A3:B1)",
             "=A1=B1",
         }) {
        const Bytes t = tokens(text);
        // The decoder's text must match the engine's own print of the same cell, and that print
        // must match the input. This ties tokens, decoder and printer together.
        EXPECT_EQ(decode(t, book, ','), book.text("Z100")) << text;
        EXPECT_EQ(book.text("Z100"), text);
    }
}

TEST_F(FormulaTokens, DecoderDifferencesAreTheDecodersOwn) {
    // IF with two arguments decodes with a third "0" argument; an error
    // constant ends decoding; a missing argument decodes as "0".
    EXPECT_EQ(decode(tokens("=IF(A1>0,1)"), book, ','), "=IF(A1>0,1,0)");
    EXPECT_EQ(decode(tokens("=#N/A!"), book, ','), "=#N/A!");
    EXPECT_EQ(decode(tokens("=ROUND(A1,)"), book, ','), "=ROUND(A1,0)");
}

// Tokens do not depend on the locale; only the printed text does. Compiled under ',' and ';', the
// same bytes decode to the locale's spelling.
TEST_F(FormulaTokens, UsesTheLocaleSeparatorOnlyInText) {
    const Bytes dot = tokens("=SUM(1.5,A1)");
    ScopedLocale pinned({',', ';'});
    EXPECT_EQ(tokens("=SUM(1,5;A1)"), dot);
    EXPECT_EQ(decode(dot, book, ';', ','), "=SUM(1,5;A1)");
}

TEST_F(FormulaTokens, DeletedReferencesBecomeRefErrorTokens) {
    book.formula("C5", "=A2+'My Data'!A2+SUM(A2:A3)");
    // Deletes rows 2 and 3. A2 and all of A2:A3 vanish, while the formula moves up two rows from
    // C5 to C3.
    book.engine.adjust({0, {0, 1, 0, 2}, ShiftMode::Rows, false});
    const FormulaId id = book.engine.formulaAt(0, 2, 2);
    ASSERT_NE(id, kNoFormula);
    const Bytes t = book.engine.biffTokens(id);
    ASSERT_FALSE(t.empty());
    // Offsets add up as: ptgRefErr is 5 bytes, so the 3-D reference starts at 5. It takes 7 bytes,
    // then ptgAdd takes 1, so the area error sits at 13.
    EXPECT_EQ(t[0], 0x4A);   // ptgRefErr, value class
    EXPECT_EQ(t[5], 0x5A);   // the other sheet's reference is untouched
    EXPECT_EQ(t[13], 0x2B);  // ptgAreaErr, reference class for SUM
    EXPECT_EQ(book.engine.text(id), "=#REF!+'My Data'!A2+SUM(#REF!)");
}

}  // namespace
}  // namespace gridmont::test
