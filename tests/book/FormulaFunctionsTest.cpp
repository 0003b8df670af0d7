// Evaluation of operators and of the 81 functions, each with its main
// behaviour and its error cases, against one small sheet.
#include <gtest/gtest.h>

#include "FormulaTestBook.h"
#include "platform/book/formula/FunctionTable.h"

namespace gridmont::test {
namespace {

// One formula and the result it must show; a table of these is run through check(), which puts
// each formula into the same cell in turn.
struct Case {
    const char* formula;
    // The printed form tells the types apart: a text result comes back inside double quotes, so
    // "\"5\"" is text while "5" is a number, and errors print with a trailing "!", as in "#N/A!".
    const char* expected;  // as show() prints it
};

// Shared fixture for the evaluator tests: SetUp fills a small sheet, a second sheet and a defined
// name, and check() compares printed results.
class FormulaFunctions : public ::testing::Test {
protected:
    // gtest runs SetUp before each TEST_F on a fresh fixture, so no test sees values or formulas
    // left by another.
    void SetUp() override {
        // A1:A3 hold 1, 2 and 3, so the SUM, AVERAGE and COUNT expectations below add up from
        // these, e.g. SUM(A1:A5) is 6 because the text in A4 and the boolean in A5 are skipped.
        book.set("A1", 1.0);
        book.set("A2", 2.0);
        book.set("A3", 3.0);
        // A4 is plain text: arithmetic on it gives #VALUE!, AVERAGEA counts it as 0, and AND finds
        // nothing logical in it.
        book.set("A4", std::string("abc"));
        book.set("A5", true);
        // A6 stays empty
        book.set("B1", -2.5);
        // B2 is text that reads as a number: A1+B2 gives 6, yet ISNUMBER(B2) is FALSE and INDEX or
        // an area met at B9 returns it quoted.
        book.set("B2", std::string("5"));
        // An empty string: ISBLANK(B3) is FALSE, COUNTA counts it, but COUNTBLANK treats it as
        // blank.
        book.set("B3", std::string(""));
        book.set("C1", 0.0);
        // D1 holds the #N/A error, the source for every case that checks how an error passes
        // through an operator or function.
        book.set("D1", ErrorValue::NA);
        book.set("E1", std::string("apple"));
        book.set("E2", std::string("banana"));
        // Mixed case on purpose: COUNTIF with "APP*" matches both E1 and E3, so criteria compare
        // without regard to case.
        book.set("E3", std::string("Apple pie"));
        book.set("E4", 10.0);
        book.set("E5", 20.0);
        // The third argument selects the sheet; sheet 1 is the one formulas address as 'My Data',
        // so 'My Data'!A1*2 is 200 and SUM('My Data'!A1:B2) is 100 + 7 = 107.
        book.set("A1", 100.0, 1);
        book.set("B2", 7.0, 1);
        // The rectangle's corners are column 0, rows 0 to 2 on sheet 0, i.e. A1:A3, so SUM(Total)
        // gives 1 + 2 + 3 = 6.
        book.names.push_back({"Total", {0, {0, 0, 0, 2}}});
        // A lookup table in G1:I4: numbers, their names, ten times them.
        const char* words[] = {"ten", "twenty", "thirty", "forty"};
        // Row i+1 gets G = 10(i+1), H = its word, I = 100(i+1); e.g. row 2 is 20, "twenty", 200,
        // which is why VLOOKUP(25,G1:I4,3) lands on 200 by approximate match.
        for (int i = 0; i < 4; ++i) {
            const std::string row = std::to_string(i + 1);
            book.set("G" + row, 10.0 * (i + 1));
            book.set("H" + row, std::string(words[i]));
            book.set("I" + row, 100.0 * (i + 1));
        }
    }

    // Each formula goes into Z100 of Sheet1, away from the data.
    void check(std::initializer_list<Case> cases) {
        // All cases share Z100, each replacing the formula before it, so a case never depends on
        // an earlier one; Z100 also fixes ROW() at 100 and COLUMN() at 26.
        for (const Case& c : cases) {
            book.formula("Z100", c.formula);
            // The formula text is streamed into the failure message, so a failing row names itself
            // among the many in one table.
            EXPECT_EQ(book.value("Z100"), c.expected) << c.formula;
        }
    }

    // Declared before book, so the locale is set before the book is built and restored only after
    // it is destroyed; results such as 0.5 and $1,234.57 assume these two separators.
    ScopedLocale locale{{'.', ','}};
    FormulaTestBook book;
};

// Precedence, associativity, coercion and error order of the operators: -2^2 is 4 because negation
// binds before ^, and 2^3^2 is 64 because ^ groups from the left, (2^3)^2.
TEST_F(FormulaFunctions, Operators) {
    check({
        {"=1+2*3", "7"},         {"=(1+2)*3", "9"},
        {"=-2^2", "4"},          {"=2^-1", "0.5"},
        {"=2^3^2", "64"},        {"=10%", "0.1"},
        {"=-A1%", "-0.01"},      {"=A1+B2", "6"},  // a text cell that reads as a number
        {"=A1+A4", "#VALUE!"},   {"=A1/C1", "#DIV/0!"},
        {"=D1+1", "#N/A!"},      {"=1/0+D1", "#DIV/0!"},  // the left error wins
        {"=A1&\"x\"", "\"1x\""}, {"=A5&1.5", "\"TRUE1.5\""},
        {"=A6&\"\"", "\"\""},    {"=\"3\"*2", "6"},
        {"=\" 2 \"+1", "3"},     {"=\"1e2\"+0", "100"},
        {"=-\"x\"", "#VALUE!"},  {"=0^0", "#NUM!"},
        {"=0^-1", "#DIV/0!"},    {"=(-8)^(1/3)", "#NUM!"},
        {"=1E308*10", "#NUM!"},  {"=A6", "0"},  // an empty cell shows as 0
        {"=#N/A", "#N/A!"},      {"=#DIV/0!", "#DIV/0!"},
    });
}

// Case-insensitive text comparison, ordering across types, and an empty cell that equals 0, "" and
// FALSE alike.
TEST_F(FormulaFunctions, Comparisons) {
    check({
        {"=1<2", "TRUE"},
        {"=2<=2", "TRUE"},
        {"=3>=4", "FALSE"},
        {"=1<>1", "FALSE"},
        {"=\"a\"<\"B\"", "TRUE"},
        {"=\"abc\"=\"ABC\"", "TRUE"},
        {"=1<\"a\"", "TRUE"},     // numbers sort before texts
        {"=TRUE>\"z\"", "TRUE"},  // and texts before booleans
        {"=A6=0", "TRUE"},
        {"=A6=\"\"", "TRUE"},
        {"=A6=FALSE", "TRUE"},
        {"=D1=1", "#N/A!"},
        {"=0.1+0.2=0.3", "TRUE"},  // equal to 15 digits
        {"=1=1.00000000001", "FALSE"},
    });
}

// Intersection (space), union (comma) and range (colon) operators: SUM((A1:A2,A2:A3)) is 8 because
// the shared A2 is counted twice, 1 + 2 + 2 + 3.
TEST_F(FormulaFunctions, ReferenceOperators) {
    check({
        {"=SUM(A1:A3 A2:C2)", "2"},
        {"=SUM((A1,A3))", "4"},
        {"=SUM((A1:A2,A2:A3))", "8"},
        {"=SUM(A1:A2:A3)", "6"},
        {"=A1:A2 C1:C2", "#NULL!"},
        {"=A1:A3", "#VALUE!"},  // Z100 shares no row or column with it
        {"=SUM('My Data'!A1:B2)", "107"},
        {"='My Data'!A1*2", "200"},
        {"=Data2!A1", "0"},
        {"=SUM(Total)", "6"},
        {"=SUM(A:A)", "6"},
        {"=SUM(2:3)", "555"},  // A2, A3, G2, G3, I2, I3; the texts of rows 2 and 3 do not count
    });
    // An area used as a value takes the cell in the formula's row or column.
    book.formula("C2", "=A1:A3*10");
    // C2 meets A1:A3 in row 2, so A2's 2 is used and times 10 gives 20.
    EXPECT_EQ(book.value("C2"), "20");
    // B9 lies in column B, so A2:E2 yields B2, the text "5", which prints quoted.
    book.formula("B9", "=A2:E2");
    EXPECT_EQ(book.value("B9"), "\"5\"");
}

TEST_F(FormulaFunctions, Aggregates) {
    check({
        {"=SUM(A1:A5)", "6"},         // text and booleans in ranges do not count
        {"=SUM(1,\"2\",TRUE)", "4"},  // typed arguments are coerced
        {"=SUM(\"x\")", "#VALUE!"},     {"=SUM(A1:D1)", "#N/A!"},
        {"=SUM(A1:A65536)", "6"},       {"=AVERAGE(A1:A4)", "2"},
        {"=AVERAGE(A4:A6)", "#DIV/0!"}, {"=AVERAGE(1,)", "0.5"},
        {"=AVERAGEA(A1:A5)", "1.4"},    {"=AVERAGEA(A6)", "#DIV/0!"},
        {"=MIN(A1:A3,B1)", "-2.5"},     {"=MAX(A1:A3)", "3"},
        {"=MAX(A4:A6)", "0"},           {"=MIN(D1,1)", "#N/A!"},
        {"=SUMSQ(A1:A3)", "14"},        {"=SUMSQ(3,\"4\")", "25"},
        {"=COUNT(A1:A6)", "3"},         {"=COUNT(1,\"2\",\"x\",TRUE)", "3"},
        {"=COUNT(D1,A1)", "1"},  // errors are not counted, not raised
        {"=COUNTA(A1:A6)", "5"},        {"=COUNTA(D1,B3)", "2"},
        {"=COUNTA(A6)", "0"},
    });
}

// IF returns FALSE when its third argument is absent but 0 when it is present and empty;
// IF(FALSE,1/0,2) gives 2, so the branch not taken raises no error.
TEST_F(FormulaFunctions, Logical) {
    check({
        {"=IF(A1>0,\"pos\",\"neg\")", "\"pos\""},
        {"=IF(A1>5,\"big\")", "FALSE"},
        {"=IF(A1>5,\"big\",)", "0"},
        {"=IF(\"x\",1,2)", "#VALUE!"},
        {"=IF(\"true\",1,2)", "1"},
        {"=IF(D1,1,2)", "#N/A!"},
        {"=IF(C1,1,2)", "2"},
        {"=IF(TRUE,1/0,2)", "#DIV/0!"},
        {"=IF(FALSE,1/0,2)", "2"},
        {"=SUM(IF(A1>0,A1:A3,B1))", "6"},
        {"=AND(TRUE,1)", "TRUE"},
        {"=AND(A1:A5)", "TRUE"},
        {"=AND(A4)", "#VALUE!"},  // nothing logical in the range
        {"=AND(TRUE,\"x\")", "#VALUE!"},
        {"=AND(TRUE,D1)", "#N/A!"},
        {"=OR(FALSE,0)", "FALSE"},
        {"=OR(C1,A1)", "TRUE"},
        {"=NOT(0)", "TRUE"},
        {"=NOT(\"x\")", "#VALUE!"},
        {"=TRUE()", "TRUE"},
        {"=FALSE()", "FALSE"},
        {"=ISNA(D1)", "TRUE"},
        {"=ISNA(1/0)", "FALSE"},
        {"=ISERR(D1)", "FALSE"},
        {"=ISERR(1/0)", "TRUE"},
        {"=ISERROR(D1)", "TRUE"},
        {"=ISERROR(1)", "FALSE"},
        {"=ISTEXT(A4)", "TRUE"},
        {"=ISTEXT(A1)", "FALSE"},
        {"=ISNUMBER(B2)", "FALSE"},
        {"=ISNUMBER(A1)", "TRUE"},
        {"=ISBLANK(A6)", "TRUE"},
        {"=ISBLANK(B3)", "FALSE"},
        {"=ISNONTEXT(A1)", "TRUE"},
        {"=ISNONTEXT(A4)", "FALSE"},
        {"=ISLOGICAL(A5)", "TRUE"},
        {"=ISLOGICAL(1)", "FALSE"},
    });
}

// LEN's argument is six bytes yet the expected length is 5, so LEN counts characters rather than
// bytes; DOLLAR and FIXED round with negative places to the left of the point.
TEST_F(FormulaFunctions, Text) {
    check({
        {"=MID(\"abcdef\",2,3)", "\"bcd\""},
        {"=MID(\"abc\",5,1)", "\"\""},
        {"=MID(\"abc\",0,1)", "#VALUE!"},
        {"=MID(\"abc\",1,-1)", "#VALUE!"},
        {"=LEN(\"h\xC3\xA9llo\")", "5"},
        {"=LEN(A1)", "1"},
        {"=LEN(D1)", "#N/A!"},
        {"=LEFT(\"abc\")", "\"a\""},
        {"=LEFT(\"abc\",2)", "\"ab\""},
        {"=LEFT(\"abc\",-1)", "#VALUE!"},
        {"=RIGHT(\"abc\",2)", "\"bc\""},
        {"=RIGHT(\"abc\",9)", "\"abc\""},
        {"=TRIM(\"  a   b  \")", "\"a b\""},
        {"=LOWER(\"AbC\")", "\"abc\""},
        {"=UPPER(\"AbC\")", "\"ABC\""},
        {"=CONCATENATE(\"a\",1,TRUE)", "\"a1TRUE\""},
        {"=CONCATENATE(\"a\",D1)", "#N/A!"},
        {"=DOLLAR(1234.567)", "\"$1,234.57\""},
        {"=DOLLAR(-1234.567,1)", "\"($1,234.6)\""},
        {"=DOLLAR(1234.567,-2)", "\"$1,200\""},
        {"=FIXED(1234.567)", "\"1,234.57\""},
        {"=FIXED(1234.567,1,TRUE)", "\"1234.6\""},
        {"=FIXED(-0.5,0)", "\"-1\""},
        {"=FIXED(\"x\")", "#VALUE!"},
    });
}

// The sign of MOD follows the divisor: MOD(-7,3) is 2 and MOD(7,-3) is -2; FACT truncates, so
// FACT(5.9) is 120, and FACT(171) overflows to #NUM!.
TEST_F(FormulaFunctions, Math) {
    check({
        {"=SIN(0)", "0"},
        {"=COS(0)", "1"},
        {"=TAN(0)", "0"},
        {"=ATAN(1)", "0.785398163397448"},
        {"=PI()", "3.14159265358979"},
        {"=SQRT(16)", "4"},
        {"=SQRT(-1)", "#NUM!"},
        {"=EXP(1)", "2.71828182845905"},
        {"=EXP(1000)", "#NUM!"},
        {"=LN(1)", "0"},
        {"=LN(0)", "#NUM!"},
        {"=LOG10(1000)", "3"},
        {"=LOG10(-1)", "#NUM!"},
        {"=LOG(100)", "2"},
        {"=LOG(8,2)", "3"},
        {"=LOG(8,1)", "#DIV/0!"},
        {"=LOG(0)", "#NUM!"},
        {"=ABS(-3)", "3"},
        {"=INT(-2.5)", "-3"},
        {"=INT(2.5)", "2"},
        {"=SIGN(-4)", "-1"},
        {"=SIGN(0)", "0"},
        {"=ROUND(2.675,2)", "2.68"},
        {"=ROUND(-2.5,0)", "-3"},
        {"=ROUND(1234.5,-2)", "1200"},
        {"=ROUND(\"x\",1)", "#VALUE!"},
        {"=ROUNDUP(1.01,1)", "1.1"},
        {"=ROUNDUP(-1.01,1)", "-1.1"},
        {"=ROUNDDOWN(1.99,1)", "1.9"},
        {"=ROUNDDOWN(-1.99,0)", "-1"},
        {"=TRUNC(-1.99)", "-1"},
        {"=TRUNC(1.2345,2)", "1.23"},
        {"=MOD(7,3)", "1"},
        {"=MOD(-7,3)", "2"},
        {"=MOD(7,-3)", "-2"},
        {"=MOD(1,0)", "#DIV/0!"},
        {"=ATAN2(1,1)", "0.785398163397448"},
        {"=ATAN2(0,0)", "#DIV/0!"},
        {"=ASIN(2)", "#NUM!"},
        {"=ACOS(1)", "0"},
        {"=FACT(5)", "120"},
        {"=FACT(5.9)", "120"},
        {"=FACT(-1)", "#NUM!"},
        {"=FACT(171)", "#NUM!"},
        {"=SINH(0)", "0"},
        {"=COSH(0)", "1"},
        {"=TANH(0)", "0"},
        {"=ASINH(0)", "0"},
        {"=ACOSH(1)", "0"},
        {"=ACOSH(0.5)", "#NUM!"},
        {"=ATANH(0)", "0"},
        {"=ATANH(1)", "#NUM!"},
        {"=EVEN(1.5)", "2"},
        {"=EVEN(3)", "4"},
        {"=EVEN(-1)", "-2"},
        {"=EVEN(0)", "0"},
        {"=ODD(1.5)", "3"},
        {"=ODD(2)", "3"},
        {"=ODD(-2)", "-3"},
        {"=ODD(0)", "1"},
        {"=FLOOR(2.5,1)", "2"},
        {"=FLOOR(-2.5,-2)", "-2"},
        {"=FLOOR(2.5,-1)", "#NUM!"},
        {"=FLOOR(2.5,0)", "#DIV/0!"},
        {"=CEILING(2.5,1)", "3"},
        {"=CEILING(-2.5,-2)", "-4"},
        {"=CEILING(0.234,0.01)", "0.24"},
        {"=POWER(2,10)", "1024"},
        {"=POWER(0,-1)", "#DIV/0!"},
        {"=RADIANS(180)", "3.14159265358979"},
        {"=DEGREES(PI())", "180"},
        {"=AND(RAND()>=0,RAND()<1)", "TRUE"},
    });
}

// Serial numbers in the 1900 system, including rollover: DATE(2024,13,1) moves into the next year
// and DATE(2024,1,0) steps back to the last day of the year before.
TEST_F(FormulaFunctions, Dates1900) {
    check({
        {"=DATE(2024,3,15)", "45366"},
        {"=DATE(1900,2,29)", "60"},  // the day Excel counts although it never was
        {"=DATE(1900,3,1)", "61"},
        {"=DATE(1900,1,1)", "1"},
        {"=DATE(2024,13,1)", "45658"},
        {"=DATE(2024,1,0)", "45291"},
        {"=DATE(99,1,1)", "36161"},
        {"=DATE(-1,1,1)", "#NUM!"},
        {"=DATE(10000,1,1)", "#NUM!"},
        {"=TIME(12,0,0)", "0.5"},
        {"=TIME(25,0,0)", "0.0416666666666667"},
        {"=TIME(-1,0,0)", "#NUM!"},
        {"=DAY(60)", "29"},
        {"=MONTH(60)", "2"},
        {"=MONTH(61)", "3"},
        {"=DAY(0)", "0"},
        {"=YEAR(45366)", "2024"},
        {"=DAY(45366.75)", "15"},
        {"=YEAR(-1)", "#NUM!"},
        {"=YEAR(\"x\")", "#VALUE!"},
        {"=WEEKDAY(45366)", "6"},  // 15 March 2024, a Friday
        {"=WEEKDAY(45366,2)", "5"},
        {"=WEEKDAY(45366,3)", "4"},
        {"=WEEKDAY(1)", "1"},
        {"=WEEKDAY(45366,4)", "#NUM!"},
        {"=HOUR(0.75)", "18"},
        {"=MINUTE(TIME(12,15,0))", "15"},
        {"=SECOND(TIME(1,2,3))", "3"},
        {"=HOUR(0.99999999)", "0"},
        {"=HOUR(-1)", "#NUM!"},
        {"=NOW()", "45366.5625"},
        {"=TODAY()", "45366"},
    });
}

// Both settings must change before check(), since every NOW and TODAY case reads book.clock under
// book.system.
TEST_F(FormulaFunctions, Dates1904) {
    book.system = DateSystem::Date1904;
    // Day 1 after the 0 of 1 January 1904, plus six hours as a quarter day, so NOW() is 1.25 and
    // TODAY() is 1.
    book.clock = {1904, 1, 2, 6, 0, 0};
    check({
        {"=DATE(1904,1,1)", "0"},
        {"=DATE(2024,3,15)", "43904"},
        {"=DATE(1903,12,31)", "#NUM!"},
        {"=YEAR(43904)", "2024"},
        {"=DAY(0)", "1"},
        {"=WEEKDAY(43904)", "6"},
        {"=TODAY()", "1"},
        {"=NOW()", "1.25"},
    });
}

// Criteria as text operators, wildcards, plain values and booleans; COUNTBLANK(A1:B65536) is
// 131065: of 2 × 65536 = 131072 cells, A1:A5, B1 and B2 hold something (7), and B3's "" still
// counts as blank.
TEST_F(FormulaFunctions, CountIf) {
    check({
        {"=COUNTIF(A1:A6,\">1\")", "2"},
        {"=COUNTIF(E1:E5,\"apple\")", "1"},
        {"=COUNTIF(E1:E5,\"APP*\")", "2"},
        {"=COUNTIF(E1:E5,\"?anana\")", "1"},
        {"=COUNTIF(E1:E5,10)", "1"},
        {"=COUNTIF(E1:E5,\">=10\")", "2"},
        {"=COUNTIF(E1:E5,\"<b\")", "2"},
        {"=COUNTIF(A1:A6,\"\")", "1"},
        {"=COUNTIF(A1:A6,\"<>1\")", "5"},
        {"=COUNTIF(A1:A6,TRUE)", "1"},
        {"=COUNTIF(A1:A6,D1)", "#N/A!"},
        {"=COUNTIF(1,1)", "#VALUE!"},
        {"=COUNTBLANK(A1:A6)", "1"},
        {"=COUNTBLANK(B1:B6)", "4"},  // "" counts as blank
        {"=COUNTBLANK(A1:B65536)", "131065"},
    });
}

// Every function the engine calculates beyond the first 81, with ordinary,
// edge and error arguments. The expected values are Gnumeric's for the same
// formulas over the same cells (tests/tools/function_cases.py writes the
// workbook with xlwt, recalculates it with ssconvert and compares), except
// where Excel's documented behaviour differs: those rows say so.
TEST_F(FormulaFunctions, WorkbookFunctionCases) {
    // Worked examples: SUMIF(G1:G4,">15",I1:I4) adds I2:I4, 200 + 300 + 400 = 900;
    // SUMPRODUCT(G1:G4,I1:I4) is 1000 + 4000 + 9000 + 16000 = 30000; OFFSET(G1,1,2,2,1) is I2:I3,
    // summing to 500; SUM(INDEX(G1:I4,2,0)) adds row 2, 20 + 200 = 220, skipping the text.
    check({
        {"=VLOOKUP(20,G1:I4,2,FALSE)", "\"twenty\""},
        {"=VLOOKUP(25,G1:I4,3)", "200"},
        {"=VLOOKUP(5,G1:I4,2)", "#N/A!"},
        {"=VLOOKUP(25,G1:I4,2,FALSE)", "#N/A!"},
        {"=VLOOKUP(20,G1:I4,4,FALSE)", "#REF!"},
        {"=VLOOKUP(20,G1:I4,0,FALSE)", "#VALUE!"},
        {"=VLOOKUP(\"TW*\",H1:I4,2,FALSE)", "200"},
        {"=HLOOKUP(2,A1:C3,2,FALSE)", "#N/A!"},
        {"=HLOOKUP(\"x\",E1:E2,1,FALSE)", "#N/A!"},
        {"=LOOKUP(35,G1:G4,H1:H4)", "\"thirty\""},
        {"=LOOKUP(35,G1:I4)", "300"},
        {"=LOOKUP(1,G1:G4)", "#N/A!"},
        {"=MATCH(30,G1:G4,0)", "3"},
        {"=MATCH(35,G1:G4)", "3"},
        {"=MATCH(35,G1:G4,0)", "#N/A!"},
        {"=MATCH(\"b*\",E1:E3,0)", "2"},
        {"=MATCH(25,G1:G4,-1)", "#N/A!"},
        {"=INDEX(G1:I4,2,3)", "200"},
        // Excel: the whole row G3:I3, met at column Z: #VALUE! (Gnumeric: 30)
        {"=INDEX(G1:I4,3)", "#VALUE!"},
        {"=INDEX(H1:H4,2)", "\"twenty\""},
        // Excel: a one-row table takes one index along it (Gnumeric: #REF!)
        {"=INDEX(G1:I1,3)", "100"},
        {"=INDEX(G1:I4,5,1)", "#REF!"},
        // Excel: index 0 is the whole column (Gnumeric: #REF!)
        {"=SUM(INDEX(G1:I4,0,3))", "1000"},
        // Excel: index 0 is the whole row (Gnumeric: #REF!)
        {"=SUM(INDEX(G1:I4,2,0))", "220"},
        // CHOOSE is not in xlwt's writer: these three were checked by hand
        {"=CHOOSE(2,\"a\",\"b\",\"c\")", "\"b\""},
        {"=CHOOSE(4,\"a\",\"b\",\"c\")", "#VALUE!"},
        {"=SUM(CHOOSE(1,G1:G4,I1:I4))", "100"},
        {"=ROW(G3)", "3"},
        {"=ROW()", "100"},
        {"=ROWS(G1:I4)", "4"},
        {"=COLUMN(H1)", "8"},
        {"=COLUMN()", "26"},
        {"=COLUMNS(G1:I4)", "3"},
        {"=SUM(OFFSET(G1,1,2,2,1))", "500"},
        {"=OFFSET(G1,3,1)", "\"forty\""},
        {"=OFFSET(G1,-1,0)", "#REF!"},
        {"=INDIRECT(\"G2\")", "20"},
        {"=INDIRECT(\"R3C9\",FALSE)", "300"},
        {"=SUM(INDIRECT(\"G1:G4\"))", "100"},
        {"=INDIRECT(\"nowhere\")", "#REF!"},
        {"=SUMIF(G1:G4,\">15\",I1:I4)", "900"},
        {"=SUMIF(G1:G4,\">=20\")", "90"},
        {"=SUMIF(E1:E5,\"apple*\",G1:G5)", "40"},
        {"=COUNTIF(E1:E5,\">5\")", "2"},
        {"=COUNTA(A1:A6)", "5"},
        {"=COUNTBLANK(A1:A6)", "1"},
        {"=SUBTOTAL(9,G1:G4)", "100"},
        {"=SUBTOTAL(1,G1:G4)", "25"},
        {"=SUBTOTAL(2,A1:A6)", "3"},
        {"=SUBTOTAL(3,A1:A6)", "5"},
        {"=SUBTOTAL(4,G1:G4)", "40"},
        {"=SUBTOTAL(7,G1:G4)", "12.9099444873581"},
        // Excel: #VALUE! for a function number outside 1-11, 101-111 (Gnumeric: #NUM!)
        {"=SUBTOTAL(12,G1:G4)", "#VALUE!"},
        {"=SUMPRODUCT(G1:G4,I1:I4)", "30000"},
        {"=SUMPRODUCT(G1:G4)", "100"},
        {"=SUMPRODUCT(G1:G4,I1:I3)", "#VALUE!"},
        {"=PRODUCT(G1:G2,2)", "400"},
        {"=PRODUCT(A4)", "0"},
        {"=MEDIAN(G1:G4)", "25"},
        {"=MEDIAN(1,5,3)", "3"},
        {"=STDEV(G1:G4)", "12.9099444873581"},
        {"=STDEV(1)", "#DIV/0!"},
        {"=STDEVP(G1:G4)", "11.1803398874989"},
        {"=VAR(G1:G4)", "166.666666666667"},
        {"=VARP(G1:G4)", "125"},
        {"=RANK(30,G1:G4)", "2"},
        {"=RANK(30,G1:G4,1)", "3"},
        // Excel: #N/A when the number is not in the list (Gnumeric: 2)
        {"=RANK(35,G1:G4)", "#N/A!"},
        {"=LARGE(G1:G4,1)", "40"},
        {"=LARGE(G1:G4,5)", "#NUM!"},
        {"=SMALL(G1:G4,2)", "20"},
        {"=ROUNDUP(3.14159,3)", "3.142"},
        {"=ROUNDUP(-3.14159,1)", "-3.2"},
        {"=ROUNDUP(31415.92654,-2)", "31500"},
        {"=ROUNDDOWN(3.14159,3)", "3.141"},
        {"=ROUNDDOWN(-3.14159,1)", "-3.1"},
        {"=CEILING(2.5,1)", "3"},
        {"=CEILING(-2.5,-2)", "-4"},
        {"=CEILING(1.5,0.1)", "1.5"},
        {"=FLOOR(2.5,1)", "2"},
        {"=FLOOR(-2.5,-2)", "-2"},
        {"=FLOOR(1.58,0.1)", "1.5"},
        {"=TRUNC(8.9)", "8"},
        {"=TRUNC(-8.9)", "-8"},
        {"=TRUNC(3.14159,2)", "3.14"},
        {"=EVEN(1.5)", "2"},
        {"=EVEN(-1)", "-2"},
        {"=ODD(1.5)", "3"},
        {"=ODD(-2)", "-3"},
        {"=SIGN(-0.5)", "-1"},
        {"=FACT(5)", "120"},
        {"=FACT(0)", "1"},
        {"=FACT(-1)", "#NUM!"},
        {"=COMBIN(8,2)", "28"},
        {"=COMBIN(8,9)", "#NUM!"},
        {"=COMBIN(10,0)", "1"},
        {"=CHAR(65)", "\"A\""},
        {"=CHAR(0)", "#VALUE!"},
        {"=CODE(\"A\")", "65"},
        {"=CODE(\"\")", "#VALUE!"},
        {"=REPT(\"ab\",3)", "\"ababab\""},
        {"=REPT(\"ab\",-1)", "#VALUE!"},
        {"=VALUE(\"123.5\")", "123.5"},
        {"=VALUE(\"1e3\")", "1000"},
        {"=VALUE(\"abc\")", "#VALUE!"},
        {"=FIND(\"b\",\"abcb\")", "2"},
        {"=FIND(\"b\",\"abcb\",3)", "4"},
        {"=FIND(\"B\",\"abc\")", "#VALUE!"},
        {"=FIND(\"\",\"abc\")", "1"},
        {"=SEARCH(\"B\",\"abcb\")", "2"},
        {"=SEARCH(\"c*\",\"abcd\")", "3"},
        {"=SEARCH(\"?c\",\"abcd\")", "2"},
        {"=SEARCH(\"x\",\"abc\")", "#VALUE!"},
        {"=SUBSTITUTE(\"aaa\",\"a\",\"b\")", "\"bbb\""},
        {"=SUBSTITUTE(\"aaa\",\"a\",\"b\",2)", "\"aba\""},
        {"=SUBSTITUTE(\"abc\",\"\",\"x\")", "\"abc\""},
        {"=REPLACE(\"abcdef\",2,3,\"X\")", "\"aXef\""},
        {"=REPLACE(\"abc\",5,1,\"X\")", "\"abcX\""},
        {"=TRIM(\"  a   b  \")", "\"a b\""},
        {"=CLEAN(\"a\"&CHAR(9)&\"b\")", "\"ab\""},
        {"=CONCATENATE(\"a\",1,TRUE)", "\"a1TRUE\""},
        {"=EXACT(\"abc\",\"ABC\")", "FALSE"},
        {"=EXACT(\"abc\",\"abc\")", "TRUE"},
        {"=PROPER(\"hello wORLD 2nd\")", "\"Hello World 2Nd\""},
        {"=NA()", "#N/A!"},
        {"=ISBLANK(A6)", "TRUE"},
        {"=ISBLANK(B3)", "FALSE"},
        {"=ISNUMBER(B2)", "FALSE"},
        {"=ISTEXT(A4)", "TRUE"},
        {"=ISLOGICAL(A5)", "TRUE"},
        {"=ISERR(D1)", "FALSE"},
        {"=ISERR(1/0)", "TRUE"},
        {"=ISREF(A1)", "TRUE"},
        {"=ISREF(1)", "FALSE"},
        {"=TYPE(1)", "1"},
        {"=TYPE(\"a\")", "2"},
        {"=TYPE(TRUE)", "4"},
        {"=TYPE(D1)", "16"},
        {"=N(A1)", "1"},
        {"=N(A4)", "0"},
        {"=N(A5)", "1"},
        {"=T(A4)", "\"abc\""},
        {"=T(A1)", "\"\""},
        {"=DATE(2024,2,30)", "45352"},
        {"=DATE(2024,14,1)", "45689"},
        {"=TIME(25,30,0)", "0.0625"},
        {"=YEAR(45366)", "2024"},
        {"=MONTH(45366)", "3"},
        {"=DAY(45366)", "15"},
        {"=HOUR(0.75)", "18"},
        {"=MINUTE(0.7550)", "7"},
        {"=SECOND(0.123456)", "47"},
        {"=WEEKDAY(45366)", "6"},
        {"=WEEKDAY(45366,2)", "5"},
        {"=WEEKDAY(45366,3)", "4"},
        {"=DAYS360(DATE(2024,1,31),DATE(2024,3,31))", "60"},
        // Excel's US method moves the last day of February to the 30th (Gnumeric: 31)
        {"=DAYS360(DATE(2024,2,29),DATE(2024,3,31))", "30"},
        {"=DAYS360(DATE(2024,1,31),DATE(2024,3,31),TRUE)", "60"},
        {"=DAYS360(DATE(2024,3,1),DATE(2024,1,1))", "-60"},
        {"=PMT(0.08/12,10,10000)", "-1037.03208935915"},
        {"=PMT(0,10,1000)", "-100"},
        {"=PMT(0.1,5,-1000,0,1)", "239.815891631587"},
        {"=PV(0.08/12,240,500)", "-59777.145851188"},
        {"=PV(0,10,100)", "-1000"},
        {"=FV(0.06/12,10,-200,-500,1)", "2581.40337406018"},
        {"=FV(0,10,-100)", "1000"},
        {"=NPV(0.1,-10000,3000,4200,6800)", "1188.44341233522"},
        {"=NPV(0.08,G1:G4)", "79.6221970077581"},
        {"=RATE(48,-200,8000)", "0.00770147248820204"},
        {"=RATE(10,-100,1000)", "0"},
        {"=NPER(0.12/12,-100,-1000,10000,1)", "59.6738656742946"},
        {"=NPER(0,-100,1000)", "10"},
        {"=IRR(I1:I4)", "#NUM!"},
        {"=NPV(0,1,2)", "3"},
    });
}

// A parse failure such as the unclosed "=SUM(1" gives the same #NAME! as an unknown name or
// function.
TEST_F(FormulaFunctions, UnknownNamesAndFunctionsGiveNameError) {
    check({
        {"=nosuchname+1", "#NAME!"},
        {"=NOSUCH(1)", "#NAME!"},
        {"=SUM(1", "#NAME!"},
    });
}

// The one function table: rows in ascending number, found by number and by
// name, argument counts within BIFF8's 30, classes of known letters. The
// functions Excel 97-2003 writes are all there, with or without evaluator.
TEST(FormulaFunctionTable, RowsAreConsistent) {
    // Lists every row of the function table, expected in ascending function number.
    const auto all = excelFunctions();
    ASSERT_GT(all.size(), 360u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& f = all[i];
        SCOPED_TRACE(std::string(f.name));
        if (i > 0) {
            // Strictly less, so no two rows share a number; the lookup by number below depends on
            // this order.
            EXPECT_LT(all[i - 1].number, f.number);
        }
        // Both lookups must return the address of this very row, so name and number lead to one
        // entry and no copy.
        EXPECT_EQ(findExcelFunction(f.number), &f);
        EXPECT_EQ(findExcelFunction(f.name), &f);
        EXPECT_LE(f.minArgs, f.maxArgs);
        // kMaxArguments bounds the count; the header comment ties it to BIFF8's 30.
        EXPECT_LE(f.maxArgs, kMaxArguments);
        // Each class is one letter from "VRA", checked for the result and for every declared
        // argument.
        EXPECT_NE(std::string_view("VRA").find(f.returnClass), std::string_view::npos);
        for (char c : f.argClasses) EXPECT_NE(std::string_view("VRA").find(c), std::string_view::npos);
    }
    // Lowercase input still finds the row, so lookup by name ignores case.
    EXPECT_EQ(findExcelFunction("countif")->number, 346);
    EXPECT_EQ(findExcelFunction("VLOOKUP")->number, 102);
    // Both an unused number and the add-in call marker give nullptr instead of a row.
    EXPECT_EQ(findExcelFunction(std::uint16_t{9999}), nullptr);
    EXPECT_EQ(findExcelFunction(kExternalFunction), nullptr);  // the add-in call is no row
    EXPECT_EQ(findExcelFunction("EOMONTH"), nullptr);          // an add-in function
    // A ptgFunc call carries no count: fixed rows take exactly theirs.
    EXPECT_TRUE(findExcelFunction("ROUND")->fixed());
    EXPECT_FALSE(findExcelFunction("VLOOKUP")->fixed());
    EXPECT_EQ(findExcelFunction("OFFSET")->returnClass, 'R');
    EXPECT_TRUE(findExcelFunction("INDIRECT")->isVolatile());
    // SUMPRODUCT declares fewer argument classes than it accepts, so argClass(3) must still return
    // 'A' for a position past that list.
    EXPECT_EQ(findExcelFunction("SUMPRODUCT")->argClass(3), 'A');
}

}  // namespace
}  // namespace gridmont::test
