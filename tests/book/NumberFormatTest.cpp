// Display texts under the built-in formats, the writer's text-to-number test
// and serial dates in both date systems.
#include "platform/book/Book.h"
#include "platform/book/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gridmont {
namespace {

struct FormatCase {
    double value;
    std::uint16_t format;
    const char* expected;
};

// A value under a built-in format, as a book shows it.
std::string shown(const Value& v, std::uint16_t format, const Locale& l, bool date1904 = false) {
    // A fresh table on each call, so only the built-in codes apply and nothing defined by an
    // earlier test can change the result.
    const NumberFormatTable table;
    // Only the text of the result is compared; the colour it may carry is tested in
    // BookShowsCellsWithTheirCodes.
    return table.display(format).format(v, l, date1904, FormatOptions{0}).text;
}

class NumberFormatCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormatCases, DisplayText) {
    const FormatCase& c = GetParam();
    // The streamed value and index name the failing row of the table below, since all cases share
    // one test name.
    EXPECT_EQ(shown(Value{c.value}, c.format, Locale{'.', ','}), c.expected)
        << "value " << c.value << " format " << c.format;
}

// Rounding cases: 2.5 under index 1 gives 3, so halves go away from zero; 1.005 under index 2
// gives 1.01 although the double lies just below 1.005; -0.4 keeps its sign as -0. Time cases:
// 0.99998 days is 86398.27 s, shown as 23:59:58, while 0.999999 days is 86399.91 s, which rounds
// up to 86400 s and wraps to 0:00:00. Under index 47, 0.00001 days is 0.864 s and shows as
// 00:00.9.
INSTANTIATE_TEST_SUITE_P(
    Builtin, NumberFormatCases,
    ::testing::Values(
        FormatCase{1234.5, 0, "1234.5"}, FormatCase{0.1, 0, "0.1"}, FormatCase{1e20, 0, "1E+20"},
        FormatCase{1234.5, 1, "1235"}, FormatCase{2.5, 1, "3"}, FormatCase{1.005, 2, "1.01"}, FormatCase{-0.4, 1, "-0"},
        FormatCase{1234.567, 2, "1234.57"}, FormatCase{1234567, 3, "1,234,567"}, FormatCase{-1234.5, 4, "-1,234.50"},
        FormatCase{0, 4, "0.00"}, FormatCase{1234, 5, "$1,234 "}, FormatCase{-1234, 5, "($1,234)"},
        FormatCase{-5.5, 8, "($5.50)"}, FormatCase{0.125, 9, "13%"}, FormatCase{0.12345, 10, "12.35%"},
        FormatCase{12345, 11, "1.23E+04"}, FormatCase{0.00012, 11, "1.20E-04"}, FormatCase{1.5, 12, "1 1/2"},
        FormatCase{0.3333, 13, "  1/3 "}, FormatCase{2.75, 12, "2 3/4"}, FormatCase{39448, 14, "01/01/2008"},
        FormatCase{39448, 15, "1-Jan-08"}, FormatCase{39448, 16, "1-Jan"}, FormatCase{39448, 17, "Jan-08"},
        FormatCase{0.75, 18, "6:00 PM"}, FormatCase{0.0006944444, 19, "12:01:00 AM"}, FormatCase{0.5, 20, "12:00"},
        FormatCase{0.99998, 21, "23:59:58"}, FormatCase{0.999999, 21, "0:00:00"},
        FormatCase{39448.5, 22, "01/01/2008 12:00"}, FormatCase{1234, 37, "1,234 "}, FormatCase{-1234, 38, "(1,234)"},
        FormatCase{-1.5, 39, "(1.50)"}, FormatCase{1234, 41, " 1,234 "}, FormatCase{0, 41, " - "},
        FormatCase{12.5, 44, " $12.50 "}, FormatCase{0.0104166667, 45, "15:00"}, FormatCase{1.5, 46, "36:00:00"},
        FormatCase{0.00001, 47, "00:00.9"}, FormatCase{12345, 48, "12.3E+3"}, FormatCase{12.5, 49, "12.5"},
        FormatCase{39448, 164, "01/01/08"}, FormatCase{39448, 165, "01.January.08"}, FormatCase{1.5, 30, "1.5"}));

// The first Locale field sets the decimal mark; with a comma there the thousands grouping becomes
// '.', as the second expectation shows.
TEST(NumberFormat, DecimalSeparatorOfTheLocale) {
    const Locale comma{',', ';'};
    EXPECT_EQ(shown(Value{1234.5}, 0, comma, false), "1234,5");
    EXPECT_EQ(shown(Value{1234.5}, 4, comma, false), "1.234,50");
    EXPECT_EQ(shown(Value{0.125}, 10, comma, false), "12,50%");
}

TEST(NumberFormat, NonNumbersShowAsThemselves) {
    const Locale l{'.', ','};
    EXPECT_EQ(shown(Value{std::string("abc")}, 4, l, false), "abc");
    EXPECT_EQ(shown(Value{true}, 0, l, false), "TRUE");
    EXPECT_EQ(shown(Value{ErrorValue::NA}, 0, l, false), "#N/A!");
    EXPECT_EQ(shown(Value{}, 14, l, false), "");
    // A serial outside the calendar has no date: the cell shows #.
    EXPECT_EQ(shown(Value{-3.0}, 14, l, false), "########");
}

// The 1900 system counts 1900-02-29, a day that never existed, as serial 60, so 1900-03-01 is 61.
// The 1904 system starts at 0 on 1904-01-01, which puts 2008-01-01 at 39448 - 1462 = 37986.
TEST(SerialDates, PhantomLeapDayAnd1904) {
    struct Case {
        CivilDate date;
        bool date1904;
        double serial;
    } cases[] = {
        {{1900, 1, 1}, false, 1},  {{1900, 2, 28}, false, 59},   {{1900, 2, 29}, false, 60},
        {{1900, 3, 1}, false, 61}, {{2008, 1, 1}, false, 39448}, {{9999, 12, 31}, false, 2958465},
        {{1904, 1, 1}, true, 0},   {{1904, 1, 2}, true, 1},      {{2008, 1, 1}, true, 37986},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dateToSerial(c.date, c.date1904), c.serial)
            << c.date.year << "-" << c.date.month << "-" << c.date.day;
        // Each row is checked both ways, so a date and its serial must map onto each other
        // exactly.
        EXPECT_EQ(serialToDate(c.serial, c.date1904), c.date) << c.serial;
    }
    // Dates that do not exist, here a 29 February in a common year and a thirteenth month, give an
    // empty optional rather than a serial.
    EXPECT_FALSE(dateToSerial({1901, 2, 29}, false));
    EXPECT_FALSE(dateToSerial({2023, 13, 1}, false));
    // In the 1904 system 1904-02-29 is a real leap day counted from 0, so it must not land on the
    // 1900 system's phantom serial 60.
    EXPECT_FALSE(dateToSerial({1904, 2, 29}, true).value() == 60);
    // The phantom day can still be shown: serial 60 formats as 29 February 1900.
    EXPECT_EQ(shown(Value{60.0}, 15, Locale{}, false), "29-Feb-00");
    EXPECT_EQ(shown(Value{61.0}, 165, Locale{}, false), "01.March.00");
    EXPECT_EQ(shown(Value{0.0}, 14, Locale{}, true), "01/01/1904");
}

// The second field is the only decimal mark accepted: "12,5" parses with ',' but not with '.', and
// the reverse holds for "12.5". Blanks are allowed only at the ends, an exponent needs digits, and
// a result beyond the range of double ("1.8e308", "1e400") is refused rather than becoming
// infinity.
TEST(TextToNumber, TheWritersTest) {
    struct Case {
        const char* text;
        char sep;
        std::optional<double> expected;
    } cases[] = {
        {"12.5", '.', 12.5},       {" -12.5 ", '.', -12.5}, {"+3", '.', 3.0},  {"1e5", '.', 100000.0},
        {"1E-2", '.', 0.01},       {"12,5", ',', 12.5},     {"12,5", '.', {}}, {"12.5", ',', {}},
        {"5e", '.', {}},           {"1E", '.', {}},         {"", '.', {}},     {"abc", '.', {}},
        {"1.2.3", '.', {}},        {".5", '.', 0.5},        {"5.", '.', 5.0},  {"1e+", '.', {}},
        {"1.7e308", '.', 1.7e308}, {"1.8e308", '.', {}},    {"-", '.', {}},    {"1 000", '.', {}},
        {"0x10", '.', {}},         {"1e400", '.', {}},
    };
    for (const Case& c : cases) EXPECT_EQ(textToNumber(c.text, c.sep), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace gridmont

namespace gridmont {
namespace {

TEST(NumberFormatTable, IndexesAndCodes) {
    // A new table fills in the built-in codes, and an index with no code reads back as "General".
    NumberFormatTable t;
    // A new book knows 164 and 165; a load starts empty.
    EXPECT_EQ(t.code(164), "dd/mm/yy");
    EXPECT_EQ(t.code(2), "0.00");
    EXPECT_EQ(t.code(200), "General");
    // Loading a file starts from clear(), after which no index counts as defined.
    t.clear();
    EXPECT_TRUE(t.defined().empty());
    // A file's codes, built-in indexes included; a later record wins.
    t.define(170, "0.000%");
    t.define(5, "#,##0 \"DM\";-#,##0 \"DM\"");
    t.define(14, "m/d/yyyy");
    t.define(170, "0.0000%");
    // Index 170 was defined twice but is counted once; index 5 comes first although 170 was
    // defined before it, so the list is not kept in definition order.
    ASSERT_EQ(t.defined().size(), 3u);
    EXPECT_EQ(t.defined()[0].index, 5);
    EXPECT_EQ(t.code(170), "0.0000%");
    EXPECT_EQ(t.display(170).format(Value{0.5}, Locale{}, false).text, "50.0000%");
    // The code's second section applies to negatives and supplies the minus sign, giving "-3 DM".
    EXPECT_EQ(t.display(5).format(Value{-3.0}, Locale{}, false).text, "-3 DM");
    // The locale's short date keeps the program's day-first code.
    EXPECT_EQ(t.code(14), "m/d/yyyy");
    // code() returns the stored code, while displayCode() returns the day-first code the cells are
    // shown with.
    EXPECT_EQ(t.displayCode(14), "dd/mm/yyyy");
    // indexOf: a built-in index, a defined one, else the first free from 164.
    EXPECT_EQ(t.indexOf("0.00"), 2);
    EXPECT_EQ(t.indexOf("0.0000%"), 170);
    // After clear() no custom index is taken, so a new code gets 164, the first free index.
    EXPECT_EQ(t.indexOf("#,##0.0 \"m\""), 164);
    EXPECT_EQ(t.indexOf("[Red]0"), 165);
    // Asking again for a known code returns its existing index and takes no new one.
    EXPECT_EQ(t.indexOf("#,##0.0 \"m\""), 164);
    // A defined code hides the built-in one of its index.
    EXPECT_EQ(t.indexOf("\"$\"#,##0_);(\"$\"#,##0)"), 166);
}

TEST(NumberFormatTable, BookShowsCellsWithTheirCodes) {
    // The book reads the process locale, so it is pinned to a '.' decimal mark for the expected
    // texts.
    ScopedLocale pin({'.', ','});
    TcxSpreadSheetBook book;
    book.setCellText(0, 0, 0, "3350");
    book.setCellText(0, 1, 0, "25051542.18");
    TcxCellFormatChange general;
    general.formatCode = "General";  // as many writers store it
    book.applyCellFormat(0, {0, 0, 0, 0}, general);
    EXPECT_EQ(book.displayText(0, 0, 0), "3350");
    TcxCellFormatChange thousands;
    thousands.formatCode = "#,##0,";
    book.applyCellFormat(0, {1, 0, 1, 0}, thousands);
    // A trailing comma in the code divides by 1000: 25051542.18 becomes 25051.54, shown rounded
    // and grouped as 25,052.
    EXPECT_EQ(book.displayText(0, 1, 0), "25,052");
    // Typing into a cell with a custom General code still takes a format.
    book.setCellText(0, 0, 0, "15%");
    EXPECT_EQ(book.displayText(0, 0, 0), "15%");
    // Colour and General width of the cell view.
    TcxCellFormatChange red;
    red.formatCode = "[Red]General";
    book.applyCellFormat(0, {2, 0, 2, 0}, red);
    book.setCellText(0, 2, 0, "=1/3");
    // Under kGeneralWidth, General cuts 1/3 to the 11 characters of 0.333333333; displayText below
    // shows 15 significant digits instead.
    const FormattedText cell = book.displayValue(0, 2, 0, kGeneralWidth);
    EXPECT_EQ(cell.text, "0.333333333");
    // The colour index comes from the code's [Red] section.
    EXPECT_EQ(cell.color, 2);
    EXPECT_EQ(book.displayText(0, 2, 0), "0.333333333333333");
    // The first undo removes the formula and the second removes the format, leaving the cell
    // empty.
    book.undo();
    book.undo();
    EXPECT_EQ(book.displayText(0, 2, 0), "");
}

// TEXT() shows a value as a cell of standard width would under any code.
TEST(NumberFormatTable, TextFunctionUsesTheEngine) {
    ScopedLocale pin({'.', ','});
    TcxSpreadSheetBook book;
    const struct {
        const char* formula;
        Value value;
    } cases[] = {
        {"=TEXT(1234.5,\"#,##0.00\")", Value{std::string("1,234.50")}},
        {"=TEXT(-0.05,\"0.0%;[Red](0.0%)\")", Value{std::string("(5.0%)")}},
        {"=TEXT(44203.75,\"dddd d mmm yyyy h:mm AM/PM\")", Value{std::string("Thursday 7 Jan 2021 6:00 PM")}},
        {"=TEXT(1/3,\"General\")", Value{std::string("0.333333333")}},
        {"=TEXT(25051542.18,\"#,##0,\")", Value{std::string("25,052")}},
        {"=TEXT(\"12.5\",\"0.00\")", Value{std::string("12.50")}},
        {"=TEXT(-1,\"dd/mm/yyyy\")", Value{ErrorValue::Value}},
    };
    for (const auto& c : cases) {
        book.setCellText(0, 0, 0, c.formula);
        // All formulas go into the same cell; each setCellText replaces the last one and
        // recalculates it. A text argument such as "12.5" is read as a number, and a negative
        // serial under a date code gives #VALUE!.
        EXPECT_EQ(book.cellValue(0, 0, 0), c.value) << c.formula;
    }
}

}  // namespace
}  // namespace gridmont
