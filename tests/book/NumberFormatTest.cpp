// Display texts under the built-in formats, the writer's text-to-number test
// and serial dates in both date systems.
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

class NumberFormatCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormatCases, DisplayText) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatValue(Value{c.value}, c.format, Locale{'.', ','}, false), c.expected)
        << "value " << c.value << " format " << c.format;
}

INSTANTIATE_TEST_SUITE_P(
    Builtin, NumberFormatCases,
    ::testing::Values(
        FormatCase{1234.5, 0, "1234.5"}, FormatCase{0.1, 0, "0.1"}, FormatCase{1e20, 0, "1E20"},
        FormatCase{1234.5, 1, "1235"}, FormatCase{2.5, 1, "3"}, FormatCase{1.005, 2, "1.01"}, FormatCase{-0.4, 1, "0"}, FormatCase{1234.567, 2, "1234.57"},
        FormatCase{1234567, 3, "1,234,567"}, FormatCase{-1234.5, 4, "-1,234.50"}, FormatCase{0, 4, "0.00"},
        FormatCase{1234, 5, "$1,234 "}, FormatCase{-1234, 5, "($1,234)"}, FormatCase{-5.5, 8, "($5.50)"},
        FormatCase{0.125, 9, "13%"}, FormatCase{0.12345, 10, "12.35%"}, FormatCase{12345, 11, "1.23E+04"},
        FormatCase{0.00012, 11, "1.20E-04"}, FormatCase{1.5, 12, "1 1/2"}, FormatCase{0.3333, 13, "1/3"},
        FormatCase{2.75, 12, "2 3/4"}, FormatCase{39448, 14, "01/01/2008"}, FormatCase{39448, 15, "1-Jan-08"},
        FormatCase{39448, 16, "1-Jan"}, FormatCase{39448, 17, "Jan-08"}, FormatCase{0.75, 18, "6:00 PM"},
        FormatCase{0.0006944444, 19, "12:01:00 AM"}, FormatCase{0.5, 20, "12:00"},
        FormatCase{0.99998, 21, "23:59:58"}, FormatCase{0.999999, 21, "0:00:00"}, FormatCase{39448.5, 22, "01/01/2008 12:00"},
        FormatCase{1234, 37, "1,234 "}, FormatCase{-1234, 38, "(1,234)"}, FormatCase{-1.5, 39, "(1.50)"},
        FormatCase{1234, 41, " 1,234 "}, FormatCase{0, 41, " - "}, FormatCase{12.5, 44, " $12.50 "},
        FormatCase{0.0104166667, 45, "15:00"}, FormatCase{1.5, 46, "36:00:00"}, FormatCase{0.00001, 47, "00:00.9"},
        FormatCase{12345, 48, "12.3E+3"}, FormatCase{12.5, 49, "12.5"}, FormatCase{39448, 164, "01/01/08"},
        FormatCase{39448, 165, "01.January.08"}, FormatCase{1.5, 30, "1.5"}));

TEST(NumberFormat, DecimalSeparatorOfTheLocale) {
    const Locale comma{',', ';'};
    EXPECT_EQ(formatValue(Value{1234.5}, 0, comma, false), "1234,5");
    EXPECT_EQ(formatValue(Value{1234.5}, 4, comma, false), "1.234,50");
    EXPECT_EQ(formatValue(Value{0.125}, 10, comma, false), "12,50%");
}

TEST(NumberFormat, NonNumbersShowAsThemselves) {
    const Locale l{'.', ','};
    EXPECT_EQ(formatValue(Value{std::string("abc")}, 4, l, false), "abc");
    EXPECT_EQ(formatValue(Value{true}, 0, l, false), "TRUE");
    EXPECT_EQ(formatValue(Value{ErrorValue::NA}, 0, l, false), "#N/A!");
    EXPECT_EQ(formatValue(Value{}, 14, l, false), "");
    // A serial outside the calendar has no date: the plain number shows.
    EXPECT_EQ(formatValue(Value{-3.0}, 14, l, false), "-3");
}

TEST(SerialDates, PhantomLeapDayAnd1904) {
    struct Case {
        CivilDate date;
        bool date1904;
        double serial;
    } cases[] = {
        {{1900, 1, 1}, false, 1},   {{1900, 2, 28}, false, 59}, {{1900, 2, 29}, false, 60},
        {{1900, 3, 1}, false, 61},  {{2008, 1, 1}, false, 39448}, {{9999, 12, 31}, false, 2958465},
        {{1904, 1, 1}, true, 0},    {{1904, 1, 2}, true, 1},    {{2008, 1, 1}, true, 37986},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dateToSerial(c.date, c.date1904), c.serial) << c.date.year << "-" << c.date.month << "-" << c.date.day;
        EXPECT_EQ(serialToDate(c.serial, c.date1904), c.date) << c.serial;
    }
    EXPECT_FALSE(dateToSerial({1901, 2, 29}, false));
    EXPECT_FALSE(dateToSerial({2023, 13, 1}, false));
    EXPECT_FALSE(dateToSerial({1904, 2, 29}, true).value() == 60);
    EXPECT_EQ(formatValue(Value{60.0}, 15, Locale{}, false), "29-Feb-00");
    EXPECT_EQ(formatValue(Value{61.0}, 165, Locale{}, false), "01.March.00");
    EXPECT_EQ(formatValue(Value{0.0}, 14, Locale{}, true), "01/01/1904");
}

TEST(TextToNumber, TheWritersTest) {
    struct Case {
        const char* text;
        char sep;
        std::optional<double> expected;
    } cases[] = {
        {"12.5", '.', 12.5},    {" -12.5 ", '.', -12.5}, {"+3", '.', 3.0},      {"1e5", '.', 100000.0},
        {"1E-2", '.', 0.01},    {"12,5", ',', 12.5},     {"12,5", '.', {}},     {"12.5", ',', {}},
        {"5e", '.', {}},        {"1E", '.', {}},         {"", '.', {}},         {"abc", '.', {}},
        {"1.2.3", '.', {}},     {".5", '.', 0.5},        {"5.", '.', 5.0},      {"1e+", '.', {}},
        {"1.7e308", '.', 1.7e308}, {"1.8e308", '.', {}}, {"-", '.', {}},        {"1 000", '.', {}},
        {"0x10", '.', {}},      {"1e400", '.', {}},
    };
    for (const Case& c : cases) EXPECT_EQ(textToNumber(c.text, c.sep), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace gridmont
