// Formula texts: what parses, how it prints back, what is refused and why.
#include <gtest/gtest.h>

#include <random>

#include "FormulaTestBook.h"

namespace gridmont::test {
namespace {

// Fixture that appends three sheets after the book's own three, so they sit at indices 3 to 5.
// Each name is one the printer must quote: a hyphen, an apostrophe, all digits. It also adds the
// one defined name the formulas below use.
class FormulaParse : public ::testing::Test {
protected:
    void SetUp() override {
        book.sheets.push_back("A-B");
        book.sheets.push_back("It's");
        book.sheets.push_back("2024");
        // "Total" is the book's only name, so its 1-based BIFF index is 1. Its target is sheet 0
        // with the range {0, 0, 0, 2}, which the engine reads as Sheet1 A1:A3.
        book.names.push_back({"Total", {0, {0, 0, 0, 2}}});
    }
    // Compiles the text into Z100 on sheet 0, replacing any formula there, and returns the
    // engine's print. A refused text is kept as typed, so the result then equals the input.
    std::string reprint(std::string_view text, FormulaParseError* error = nullptr) {
        const FormulaId id = book.formula("Z100", text, 0, error);
        return book.engine.text(id);
    }

    // Pins a '.' decimal separator and a ',' list separator. Declared before `book` so the locale
    // is in force while the book and engine are built, and is restored only after they are
    // destroyed.
    ScopedLocale locale{{'.', ','}};
    FormulaTestBook book;
};

TEST_F(FormulaParse, PrintsBackWhatItParsed) {
    // Every text here is already in the printer's own spelling, so a faithful parse must print it
    // back character for character.
    for (const char* text : {
             "=A1",
             "=$A$1",
             "=A$1",
             "=$A1",
             "=A1:B3",
             "=$A$1:B$3",
             "=IV65536",
             "=SUM(A1:B3)*2",
             "=Sheet1!A1",
             "='My Data'!A1:B2",
             "=Data2!$C$5",
             "=IF(A1>0,1)",
             "=IF(A1>0,\"yes\",\"no\")",
             "=\"say \"\"hi\"\"\"",
             "=-A1",
             "=+A1",
             "=A1%",
             "=(A1+B1)*C1",
             "=A1^2",
             "=A1&B1",
             "=A1<=B1",
             "=A1<>B1",
             "=A1>=B1",
             "=A1<B1",
             "=A1>B1",
             "=A1=B1",
             "=A1-B1/C1",
             "=SUM((A1,B1))",
             "=SUM(A1:B2 B1:C3)",
             "=SUM(A1:A3:B1)",
             "=#DIV/0!",
             "=#N/A!",
             "=#NULL!",
             "=TRUE",
             "=FALSE",
             "=1.5",
             "=0.001",
             "=1E20",
             "=1E-7",
             "=40000",
             "=70000",
             "=1.2345678901234567",
             "=1.2345678901234567E-20",
             "=0.30000000000000004",
             "=Total*2",
             "=ROUND(A1,)",
             "=PI()",
             "=-(-(1))",
             "=--1",
             "=CONCATENATE(\"a\",\"\",\"b\")",
             "=COUNTIF(A1:A9,\">=2\")",
         }) {
        FormulaParseError error;
        EXPECT_EQ(reprint(text, &error), text) << error.message;
        // Z100 is column index 25 and row index 99. This check matters because a refused text also
        // prints back unchanged, so the equality alone would not prove the text parsed.
        EXPECT_TRUE(book.engine.parsed(book.engine.formulaAt(0, 25, 99))) << text;
    }
}

// The parser normalises what it reads. Lower case becomes upper case, spaces are dropped, and
// range corners are reordered top-left first. Whole columns and rows grow to A..IV and rows
// 1..65536. Sheet names print in the book's spelling and are quoted when needed.
TEST_F(FormulaParse, NormalisesCaseSpacesAndSpellings) {
    struct {
        const char* input;
        const char* printed;
    } cases[] = {
        {"a1", "=A1"},
        {"= sum( a1 , b2 )", "=SUM(A1,B2)"},
        {"=B3:A1", "=A1:B3"},
        {"=$B3:A$1", "=A$1:$B3"},
        {"=A:A", "=A1:A65536"},
        {"=$2:3", "=A$2:IV3"},
        {"='my data'!a1", "='My Data'!A1"},
        {"=My Data!A1", "='My Data'!A1"},  // the reader's decoder writes names like this
        {"=A-B!A1", "='A-B'!A1"},
        {"=It's!A1", "='It''s'!A1"},
        {"='It''s'!A1", "='It''s'!A1"},
        {"=2024!A1+1", "='2024'!A1+1"},
        {"=Data2#REF!+1", "=Data2!#REF!+1"},  // the decoder's text of ptgRefErr3d
        {"=#NAME?", "=#NAME!"},
        {"=#N/A", "=#N/A!"},
        {"=1.50", "=1.5"},
        {"=3.0", "=3"},
        {"=1e3", "=1000"},
        {"=true", "=TRUE"},
        {"=total", "=Total"},
        {"=1 +\t2", "=1+2"},
    };
    // For example, "=$B3:A$1" prints as "=A$1:$B3". The corners swap as whole cells, each keeping
    // its own $ flags.
    for (const auto& c : cases) EXPECT_EQ(reprint(c.input), c.printed) << c.input;
}

// A refusal must leave a formula that is not parsed and keeps the typed text. It must show #NAME!
// and have no BIFF tokens, so a refused text never reaches the writer. "=A65537" and "=IW1" fall
// past row 65536 and column IV, so they are read as names.
TEST_F(FormulaParse, RefusesBrokenTextsAndKeepsThem) {
    struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"=", "Empty formula"},
        {"=1+", "Unexpected character"},
        {"=SUM(1", "Missing argument separator or closing parenthesis"},
        {"=(1", "Missing closing parenthesis"},
        {"=\"abc", "Unterminated text constant"},
        {"=#FOO!", "Unknown error constant"},
        {"=A$1(2)", "Unknown function"},
        {"=ROUND(1)", "Wrong number of arguments"},
        {"=PI(1)", "Wrong number of arguments"},
        {"=Nowhere!A1", "Unknown sheet"},
        {"='Nowhere'!A1", "Unknown sheet"},
        {"=Sheet1!", "Cell reference expected"},
        {"=foo", "Unknown name"},
        {"=A65537", "Unknown name"},
        {"=IW1", "Unknown name"},
        {"=1 2", "Unexpected text after the formula"},
        {"=1)", "Unexpected text after the formula"},
    };
    for (const auto& c : cases) {
        FormulaParseError error;
        const FormulaId id = book.formula("Z100", c.text, 0, &error);
        EXPECT_EQ(error.message, c.message) << c.text;
        EXPECT_FALSE(book.engine.parsed(id)) << c.text;
        EXPECT_EQ(book.engine.text(id), c.text) << "the text is kept as typed";
        EXPECT_EQ(show(book.engine.value(id)), "#NAME!") << c.text;
        EXPECT_TRUE(book.engine.biffTokens(id).empty()) << c.text;
    }
    FormulaParseError error;
    book.formula("Z100", "=1+SUM(2", 0, &error);
    // Position 8 is the length of "=1+SUM(2". The error is reported just past the last character,
    // where the closing parenthesis was expected.
    EXPECT_EQ(error.position, 8u);
    // 256 characters is one past the 255 allowed in a single text constant.
    book.formula("Z100", "=\"" + std::string(256, 'x') + "\"", 0, &error);
    EXPECT_EQ(error.message, "Text constant longer than 255 characters");
    // Excel's limit of 1800 bytes of tokens: 7 texts of 255 characters fit
    // (7 * 258 + 6 = 1812 is too long, 6 * 258 + 5 = 1553 is not).
    std::string longest = "=\"" + std::string(255, 'x') + "\"";
    // The texts are joined with "&". `substr(1)` drops the leading "=" from each added copy, so
    // the loop builds six texts and five concatenation tokens.
    std::string text = longest;
    for (int i = 1; i < 6; ++i) text += "&" + longest.substr(1);
    // Cleared so that a failure message printed next can only come from this parse, not from the
    // 256-character case above.
    error = {};
    EXPECT_TRUE(book.engine.parsed(book.formula("Z100", text, 0, &error))) << error.message;
    // A seventh text brings the tokens to 1812 bytes. Each text costs 258 bytes: 255 characters
    // plus three header bytes, as in the ptgStr bytes of the token tests.
    text += "&" + longest.substr(1);
    EXPECT_FALSE(book.engine.parsed(book.formula("Z100", text, 0, &error)));
    EXPECT_EQ(error.message, "Formula too long");
}

// Both locales use a decimal comma. The second also asks for ',' as its list separator, which
// argumentSeparator turns into ';'. So both read "=SUM(1,5;2)" as 1.5 + 2 = 3.5, and "(A1;B1)" as
// the union of 1 and 2.
TEST_F(FormulaParse, DecimalCommaLocaleSeparatesArgumentsWithSemicolons) {
    for (const Locale loc : {Locale{',', ';'}, Locale{',', ','}}) {
        // Restored at the end of each iteration, so the second locale starts from the fixture's
        // locale.
        ScopedLocale pinned(loc);
        book.set("A1", 1.0);
        book.set("B1", 2.0);
        for (const auto& [text, value] :
             {std::pair{"=SUM(1,5;2)", "3.5"}, std::pair{"=SUM((A1;B1))", "3"}, std::pair{"=ROUND(2,25;1)", "2.3"}}) {
            EXPECT_EQ(reprint(text), text);
            // `book.value` prints numbers with '.' whatever the locale, so the expected values are
            // written with '.'.
            EXPECT_EQ(book.value("Z100"), value) << text;
        }
    }
    // The same compiled formula prints with the locale current when printed.
    const FormulaId id = book.formula("Z100", "=ROUND(2.25,1)");
    {
        ScopedLocale pinned({',', ';'});
        EXPECT_EQ(book.engine.text(id), "=ROUND(2,25;1)");
    }
    EXPECT_EQ(book.engine.text(id), "=ROUND(2.25,1)");
}

// Compiled formulas refer to sheets by index, so renaming entries 1 and 2 changes the print. "With
// Space" is quoted; "Renamed" needs no quotes.
TEST_F(FormulaParse, TextFollowsSheetRenames) {
    const FormulaId id = book.formula("Z100", "='My Data'!A1+Data2!B2");
    book.sheets[1] = "Renamed";
    book.sheets[2] = "With Space";
    EXPECT_EQ(book.engine.text(id), "=Renamed!A1+'With Space'!B2");
}

// numberText keeps 15 significant digits. 1E14 prints in full because it has 15 digits; 1E15 would
// need 16, so it switches to an exponent. Small numbers switch below 0.00001, so 0.000001 prints
// as 1E-6. 123456789012345678 rounds to 1.23456789012346E17.
TEST(FormulaNumberText, GeneralFormatWith15Digits) {
    struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {0.1, "0.1"},
        {1e20, "1E20"},
        {1e15, "1E15"},
        {1e14, "100000000000000"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {-2.5, "-2.5"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {9.9999999999999999e14, "1E15"},
        {1234.5, "1234.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberText(c.value, '.'), c.text) << c.value;
    EXPECT_EQ(numberText(-1234.5, ','), "-1234,5");
    // Column indices are 0-based and the letters count A..Z, then AA. So 26 gives AA, and 255
    // gives IV, the last column.
    EXPECT_EQ(columnLetters(0), "A");
    EXPECT_EQ(columnLetters(25), "Z");
    EXPECT_EQ(columnLetters(26), "AA");
    EXPECT_EQ(columnLetters(255), "IV");
}

TEST(FormulaLocale, ArgumentSeparatorAvoidsTheDecimalSeparator) {
    EXPECT_EQ((Locale{'.', ','}.argumentSeparator()), ',');
    EXPECT_EQ((Locale{',', ';'}.argumentSeparator()), ';');
    // A list separator equal to the decimal separator would make "1,5" ambiguous, so this pair
    // yields ';'.
    EXPECT_EQ((Locale{',', ','}.argumentSeparator()), ';');
    // Snapshotting the locale first shows that ScopedLocale restores exactly what was current, not
    // a default.
    const Locale before = currentLocale();
    {
        ScopedLocale pinned({',', ';'});
        EXPECT_EQ(currentLocale().decimalSeparator, ',');
    }
    EXPECT_EQ(currentLocale(), before);
}

}  // namespace
}  // namespace gridmont::test

namespace gridmont::test {
namespace {

// Random texts built from formula fragments: nothing crashes, and whatever
// parses prints as a text that parses back to the same print (so the
// printer never writes what the parser would read differently).
TEST(FormulaParseRandom, PrintedFormulasReparseToThemselves) {
    ScopedLocale locale({'.', ','});
    FormulaTestBook book;
    book.names.push_back({"Total", {0, {0, 0, 0, 2}}});
    book.set("A1", 2.0);
    book.set("B2", std::string("x"));
    // Lone quotes, '!', ':' and unbalanced parentheses are included so that many texts are
    // refused. This exercises the error paths too.
    const char* fragments[] = {
        "A1",   "$B$2",       "C3:D4",  "A:A",   "2:3",   "SUM(",       "IF(", "ROUND(", "COUNTIF(", "PI()",
        ")",    "(",          ",",      "+",     "-",     "*",          "/",   "^",      "&",        "=",
        "<>",   "<=",         "%",      " ",     "\"x\"", "\"a\"\"b\"", "1",   "2.5",    "1E5",      "TRUE",
        "#N/A", "'My Data'!", "Data2!", "Total", ":",     "!",          "'",   "\"",     "B2",       "70000",
    };
    // A fixed seed makes every run build the same 20000 texts, so a failing text can be
    // reproduced.
    std::mt19937 rng(20261215);
    int parsedCount = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = "=";
        const int n = 1 + static_cast<int>(rng() % 10);
        for (int k = 0; k < n; ++k) text += fragments[rng() % std::size(fragments)];
        const FormulaId id = book.formula("Z100", text);
        // Evaluated even when refused, so evaluating any text at all must not crash.
        book.engine.value(id);
        if (!book.engine.parsed(id)) continue;
        ++parsedCount;
        // A parsed formula must always carry tokens; refused ones have none.
        ASSERT_FALSE(book.engine.biffTokens(id).empty()) << text;
        const std::string printed = book.engine.text(id);
        FormulaParseError error;
        // Written to Z101 so the original formula in Z100 stays alive for the comparison.
        const FormulaId again = book.formula("Z101", printed, 0, &error);
        ASSERT_TRUE(book.engine.parsed(again)) << text << " printed as " << printed << ": " << error.message;
        ASSERT_EQ(book.engine.text(again), printed) << text;
        // Equal tokens show that printing and re-reading lose nothing the writer would emit.
        ASSERT_EQ(book.engine.biffTokens(again), book.engine.biffTokens(id)) << text;
    }
    // Guards against the test passing trivially because almost no text parsed.
    EXPECT_GT(parsedCount, 1000) << parsedCount;  // the fragments make enough valid formulas
}

}  // namespace
}  // namespace gridmont::test
