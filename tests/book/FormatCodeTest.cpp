// The number format engine: a table of codes and values checked against
// what LibreOffice Calc shows for them, the cases where the engine follows
// Excel instead, Excel's General in a cell and in TEXT(), and what a code
// says besides its text (colour, fill, kind).
#include "platform/book/NumberFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace gridmont {
namespace {

struct FormatCase {
    const char* code;
    Value value;
    const char* shown;
};

// The engine as a text export shows a value (no column: General with up
// to 15 significant digits).
std::string shown(const FormatCase& c) {
    return formatWithCode(c.value, c.code, Locale{'.', ','}, false, FormatOptions{0}).text;
}

// What LibreOffice Calc 7.4 shows (CSV "as shown", en-US), recorded once by
// tests/book/format_cases_libreoffice.py from a workbook with these codes.
const FormatCase kLibreOffice[] = {
    {R"(General)", Value{1234.5}, R"(1234.5)"},
    {R"(General)", Value{-0.25}, R"(-0.25)"},
    {R"(General)", Value{1.2e-05}, R"(0.000012)"},
    {R"(0)", Value{1234.5}, R"(1235)"},
    {R"(0)", Value{2.5}, R"(3)"},
    {R"(0.00)", Value{1.005}, R"(1.01)"},
    {R"(00000)", Value{123.0}, R"(00123)"},
    {R"(#)", Value{0.0}, R"()"},
    {R"(.00)", Value{12.5}, R"(12.50)"},
    {R"(#,##0)", Value{1234567.0}, R"(1,234,567)"},
    {R"(#,##0.00)", Value{-1234.5}, R"(-1,234.50)"},
    {R"(#,###)", Value{0.0}, R"()"},
    {R"(0,000)", Value{5.0}, R"(0,005)"},
    {R"(#,##0.000)", Value{0.0005}, R"(0.001)"},
    {R"(000-00-0000)", Value{123456789.0}, R"(123-45-6789)"},
    {R"(#,##0,)", Value{25051542.18}, R"(25,052)"},
    {R"(0.0,,)", Value{1234567890.0}, R"(1234.6)"},
    {R"(#,##0,"K")", Value{1234567.0}, R"(1,235K)"},
    {R"(0%)", Value{0.125}, R"(13%)"},
    {R"(0.000%)", Value{0.1234567}, R"(12.346%)"},
    {R"(0.0%)", Value{-0.05}, R"(-5.0%)"},
    {R"(0.00E+00)", Value{12345.0}, R"(1.23E+04)"},
    {R"(0.00E+00)", Value{0.00012}, R"(1.20E-04)"},
    {R"(0.00E+00)", Value{0.0}, R"(0.00E+00)"},
    {R"(##0.0E+0)", Value{12345.0}, R"(12.3E+3)"},
    {R"(##0.0E+0)", Value{0.0012345}, R"(1.2E-3)"},
    {R"(0.0E-00)", Value{12345.0}, R"(1.2E04)"},
    {R"(0.00e+00)", Value{1e+100}, R"(1.00e+100)"},
    {R"(00.00E+00)", Value{12345.0}, R"(01.23E+04)"},
    {R"(#E+0)", Value{0.0}, R"(0E+0)"},
    {R"(# ?/?)", Value{1.5}, R"(1 1/2)"},
    {R"(# ?/?)", Value{2.75}, R"(2 3/4)"},
    {R"(# ??/??)", Value{0.3333}, R"(  1/3 )"},
    {R"(# ??/??)", Value{3.14159}, R"(3 14/99)"},
    {R"(?/?)", Value{1.25}, R"(5/4)"},
    {R"(# ?/8)", Value{2.3}, R"(2 2/8)"},
    {R"(# ??/16)", Value{0.6}, R"( 10/16)"},
    {R"(# ?/?)", Value{3.0}, R"(3    )"},
    {R"(# ?/?)", Value{0.0}, R"(0    )"},
    {R"(0 ?/?)", Value{0.5}, R"(0 1/2)"},
    {R"(# ?/?)", Value{-1.5}, R"(-1 1/2)"},
    {R"(# ???/???)", Value{0.123}, R"( 100/813)"},
    {R"(# ?/10)", Value{1234.5678}, R"(1234 6/10)"},
    {R"(# ?/100)", Value{0.3}, R"( 30/100)"},
    {R"(?/10)", Value{2.675}, R"(27/10)"},
    {R"(# ??/20 "in")", Value{3.14159265358979}, R"(3  3/20 in)"},
    {R"(# ?/105)", Value{-1234.5678}, R"(-1234 60/105)"},
    {R"(0 0/0)", Value{7.0}, R"(7 0/1)"},
    {R"(0.00;[Red]-0.00)", Value{-12.3}, R"(-12.30)"},
    {R"(0.00;(0.00))", Value{-12.3}, R"((12.30))"},
    {R"(0;(0);"zero")", Value{0.0}, R"(zero)"},
    {R"(0;(0);"zero")", Value{-7.0}, R"((7))"},
    {R"([Red]0.00)", Value{3.0}, R"(3.00)"},
    {R"([Color10]0)", Value{3.0}, R"(3)"},
    {R"("Total: "0.00)", Value{12.5}, R"(Total: 12.50)"},
    {R"(0" kg")", Value{12.0}, R"(12 kg)"},
    {R"(\$#,##0)", Value{1234.0}, R"($1,234)"},
    {R"([>=1000]#,##0,"K";0)", Value{123456.0}, R"(123K)"},
    {R"([>=1000]#,##0,"K";0)", Value{999.0}, R"(999)"},
    {R"([<0]"neg";"pos")", Value{-5.0}, R"(neg)"},
    {R"([<0]"neg";"pos")", Value{5.0}, R"(pos)"},
    {R"([>100]0;[<-100]-0;0.0)", Value{50.0}, R"(50.0)"},
    {R"([>100]0;[<-100]0;0.0)", Value{-150.0}, R"(150)"},
    {R"([=1]"one";0)", Value{1.0}, R"(one)"},
    {R"(0;-0;;@)", Value{0.0}, R"()"},
    {R"(_(0_))", Value{5.0}, R"( 5 )"},
    {R"(_(0_);(0))", Value{-5.0}, R"((5))"},
    {R"(#,##0.00_);(#,##0.00))", Value{-1234.5}, R"((1,234.50))"},
    {R"(_("€"* #,##0.00_);_("€"* (#,##0.00);_("€"* "-"??_);_(@_))", Value{0.0}, R"( €-   )"},
    {R"(_("€"* #,##0.00_);_("€"* (#,##0.00);_("€"* "-"??_);_(@_))", Value{-1234.5}, R"( €(1,234.50))"},
    {R"(0*-)", Value{5.0}, R"(5)"},
    {R"([<0]0;0)", Value{-5.0}, R"(5)"},
    {R"([>=0]0;0)", Value{-5.0}, R"(5)"},
    {R"([<-10]0;[<0]0.0;0)", Value{-5.0}, R"(5.0)"},
    {R"([<-10]0;[<0]0.0;0)", Value{-20.0}, R"(-20)"},
    {R"([Blue][>=25]0;[Red][<=-25]0;0)", Value{-30.0}, R"(30)"},
    {R"([Blue][>=25]0;[Red][<=-25]0;0)", Value{-3.0}, R"(3)"},
    {R"(0.0,)", Value{1234.0}, R"(1.2)"},
    {R"([$€-407] #,##0.00)", Value{1234.5}, R"(€ 1,234.50)"},
    {R"(#,##0.00 [$€-407])", Value{-1234.5}, R"(-1,234.50 €)"},
    {R"([$$-409]#,##0.00)", Value{12.0}, R"($12.00)"},
    {R"([$-409]0.00)", Value{12.0}, R"(12.00)"},
    {R"([$-1010c0a]#,##0.00;-#,##0.00)", Value{1234.5678}, R"(1.234,57)"},
    {R"([$-C0A]#,##0.00)", Value{-1234567.5}, R"(-1.234.567,50)"},
    {R"([$-407]0.00%)", Value{0.12345}, R"(12,35%)"},
    {R"([$-40C]#,##0.00)", Value{1234567.891}, R"(1 234 567,89)"},
    {R"([$-807]#,##0.00)", Value{1234.5}, R"(1'234.50)"},
    {R"([$-80A]#,##0.00)", Value{1234.5}, R"(1,234.50)"},
    {R"([$-419]# ?/?)", Value{1234.5}, R"(1234 1/2)"},
    {R"([$-C0A]hh:mm:ss.00)", Value{0.5000123}, R"(12:00:01,06)"},
    {R"("$"General)", Value{12.5}, R"($12.5)"},
    {R"(General;General;"zero")", Value{0.0}, R"(zero)"},
    {R"(@)", Value{std::string(R"(abc)")}, R"(abc)"},
    {R"("Name: "@)", Value{std::string(R"(abc)")}, R"(Name: abc)"},
    {R"(0;0;0;"<"@">")", Value{std::string(R"(abc)")}, R"(<abc>)"},
    {R"(0.00)", Value{std::string(R"(abc)")}, R"(abc)"},
    {R"(d/m/yyyy)", Value{39448.75}, R"(1/1/2008)"},
    {R"(dd/mm/yy)", Value{39448.0}, R"(01/01/08)"},
    {R"(d-mmm-yy)", Value{39448.0}, R"(1-Jan-08)"},
    {R"(dddd, mmmm dd, yyyy)", Value{43101.0}, R"(Monday, January 01, 2018)"},
    {R"(ddd d mmm)", Value{43101.0}, R"(Mon 1 Jan)"},
    {R"(mmmmm yy)", Value{43101.0}, R"(J 18)"},
    {R"(yyyy-mm-dd)", Value{2958465.0}, R"(9999-12-31)"},
    {R"(mmm d, yyyy)", Value{44203.0}, R"(Jan 7, 2021)"},
    {R"(dd\.mm\.yyyy)", Value{44203.0}, R"(07.01.2021)"},
    {R"(m/d/yyyy h:mm)", Value{44203.5}, R"(1/7/2021 12:00)"},
    {R"(h:mm AM/PM)", Value{0.75}, R"(6:00 PM)"},
    {R"(h:mm a/p)", Value{0.25}, R"(6:00 a)"},
    {R"(h:mm)", Value{0.4999}, R"(11:59)"},
    {R"(hh:mm:ss.000)", Value{0.5000123}, R"(12:00:01.063)"},
    {R"(mm:ss.0)", Value{1e-05}, R"(00:00.9)"},
    {R"([h]:mm:ss)", Value{1.5}, R"(36:00:00)"},
    {R"([mm]:ss)", Value{0.0625}, R"(90:00)"},
    {R"([ss])", Value{0.01}, R"(864)"},
    {R"([h]:mm)", Value{2.25}, R"(54:00)"},
    {R"(yyyy-mm-dd hh:mm:ss)", Value{44203.99999}, R"(2021-01-07 23:59:59)"},
    {R"(mm/dd/yyyy)", Value{367.0}, R"(01/01/1901)"},
    {R"(d mmmm yyyy)", Value{73051.0}, R"(1 January 2100)"},
    {R"(0.00;-0.00;0.00;@)", Value{std::string(R"(text)")}, R"(text)"},
    {R"(0;-0)", Value{-0.4}, R"(-0)"},
};

TEST(FormatCode, ShowsWhatLibreOfficeShows) {
    for (const FormatCase& c : kLibreOffice) EXPECT_EQ(shown(c), c.shown) << "code " << c.code;
}

// Where the engine follows Excel rather than LibreOffice (same workbook).
struct ExcelCase {
    FormatCase excel;
    const char* libreOffice;
    const char* why;
};
const ExcelCase kExcelNotLibreOffice[] = {
    {{"General", Value{1e20}, "1E+20"}, "1E+020", "Excel writes a two-digit exponent"},
    {{"0", Value{-0.4}, "-0"}, "0", "Excel keeps the minus of a negative number that rounds to zero"},
    {{"0.00", Value{-0.001}, "-0.00"}, "0.00", "Excel keeps the minus of a negative number that rounds to zero"},
    {{"#.##", Value{5.0}, "5."}, "5", "Excel keeps the decimal point when no decimal digit shows"},
    {{"h:mm:ss AM/PM", Value{0.0006944444}, "12:01:00 AM"},
     "12:00:59 AM",
     "Excel rounds a time to the shown second; LibreOffice cuts it"},
    {{"hh:mm:ss", Value{0.999999}, "00:00:00"}, "23:59:59", "Excel rounds a time to the shown second"},
    {{"dd/mm/yyyy", Value{-1.0}, "########"}, "29/12/1899", "Excel has no dates before its day 0: the cell shows #"},
    {{"[h]:mm:ss", Value{-0.5}, "########"}, "-12:00:00", "Excel shows no negative times in the 1900 date system"},
    {{"General", Value{1e-7}, "1E-07"}, "0.0000001", "Excel's General is scientific below 1E-5"},
    {{R"([$-809]dd\ mmmm\ yyyy;@)", Value{0.0}, "00 January 1900"},
     "30 December 1899",
     "Excel's day 0 is 0 January 1900; LibreOffice counts from 30 December 1899"},
    {{R"("$"#,##0.00_);[Red]\("$"#,##0.00\))", Value{102.305}, "$102.31 "},
     "$102.30 ",
     "Excel (and Gnumeric) round the 15-digit decimal 102.305, LibreOffice the double 102.30499..."},
    {{"# ?/10", Value{61.25}, "61 3/10"}, "61 2/10", "a half rounds to the larger numerator (Gnumeric too)"},
};

TEST(FormatCode, FollowsExcelWhereLibreOfficeDiffers) {
    for (const ExcelCase& c : kExcelNotLibreOffice) {
        EXPECT_EQ(shown(c.excel), c.excel.shown) << "code " << c.excel.code << ": " << c.why;
        EXPECT_NE(shown(c.excel), c.libreOffice) << "code " << c.excel.code;
    }
}

// A code that names its locale shows that locale's separators whatever the
// user's are; codes without one, and the system's own date and time formats
// (0xF800, 0xF400), show the user's.
TEST(FormatCode, LocaleTagSetsTheSeparatorsOfItsCode) {
    const Locale comma{',', ';'};
    const auto shownUnder = [](const Locale& l, const char* code, double v) {
        return FormatCode(code).format(Value{v}, l, false).text;
    };
    EXPECT_EQ(shownUnder(comma, "#,##0.00", 1234.5), "1.234,50");
    EXPECT_EQ(shownUnder(comma, "[$-409]#,##0.00", 1234.5), "1,234.50");
    EXPECT_EQ(shownUnder(comma, "[$$-409]#,##0.00", 1234.5), "$1.234,50") << "a currency's tag names only the currency";
    EXPECT_EQ(shownUnder(Locale{}, "[$-C0A]0.00;[Red]-0.00", -2.5), "-2,50") << "the tag holds for every section";
    EXPECT_EQ(shownUnder(comma, "[$-F400]h:mm:ss.0", 0.5), "12:00:00,0");
}

// Excel's General in a cell of standard width and in TEXT(): at most 11
// characters (the sign not counted), scientific only where the decimal
// form does not fit or the number is below 1E-5.
TEST(FormatCode, GeneralTakesElevenCharactersAsExcel) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0 / 3, "0.333333333"},
        {-1.0 / 3, "-0.333333333"},
        {14.7543176023568, "14.7543176"},
        {12345678901.0, "12345678901"},
        {123456789012.0, "1.23457E+11"},
        {1234567890.12, "1234567890"},
        {99999999999.6, "1E+11"},
        {0.000123456789, "0.000123457"},
        {0.00001, "0.00001"},
        {0.0000012345, "1.2345E-06"},
        {1e-10, "1E-10"},
        {1.5e300, "1.5E+300"},
        {123456789.123, "123456789.1"},
        {0, "0"},
        {3350, "3350"},
        {42, "42"},
        {2.5e-320, "2.5E-320"},
        {-1.7976931348623157e308, "-1.7977E+308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatWithCode(Value{c.value}, "General", Locale{}, false).text, c.text) << c.value;
        EXPECT_EQ(generalNumberText(c.value, kGeneralWidth, '.'), c.text) << c.value;
    }
    // Narrower widths give up digits, then need the scientific form, then fail.
    EXPECT_EQ(generalNumberText(1.0 / 3, 5, '.'), "0.333");
    EXPECT_EQ(generalNumberText(123456.0, 5, '.'), "1E+05");
    EXPECT_EQ(generalNumberText(123456.0, 4, '.'), std::nullopt);
    // A column wide enough: 15 significant digits, as the dump shows them.
    EXPECT_EQ(generalNumberText(1.0 / 3, 0, ','), "0,333333333333333");
    EXPECT_EQ(generalNumberText(123456789012345.0, 0, '.'), "123456789012345");
    EXPECT_EQ(generalNumberText(1e15, 0, '.'), "1E+15");
}

TEST(FormatCode, ColourFillAndOverflow) {
    const Locale l{'.', ','};
    const FormattedText red = formatWithCode(Value{-2.0}, "0.00;[Red]-0.00", l, false);
    EXPECT_EQ(red.text, "-2.00");
    EXPECT_EQ(red.color, 2);
    EXPECT_EQ(formatWithCode(Value{2.0}, "0.00;[Red]-0.00", l, false).color, -1);
    EXPECT_EQ(formatWithCode(Value{2.0}, "[Color10]0", l, false).color, 9);
    EXPECT_EQ(formatWithCode(Value{2.0}, "[BLUE]0", l, false).color, 4);
    EXPECT_EQ(formatWithCode(Value{std::string("x")}, "0;0;0;[Green]@", l, false).color, 3);
    // "*x" repeats x where it stands; text output leaves it out.
    const FormattedText fill = formatWithCode(Value{1234.5}, "_(\"$\"* #,##0.00_)", l, false);
    EXPECT_EQ(fill.text, " $1,234.50 ");
    EXPECT_EQ(fill.fillAt, 2u);
    EXPECT_EQ(fill.fillChar, " ");
    EXPECT_EQ(formatWithCode(Value{-5.0}, "* 0", l, false).fillAt, 1u) << "the minus goes before the fill";
    // No section for the number, a date before day 0, a number too large
    // for any date: nothing to show.
    EXPECT_TRUE(formatWithCode(Value{5.0}, "[>10]0;[<-10]0", l, false).overflow);
    EXPECT_TRUE(formatWithCode(Value{-1.0}, "yyyy", l, false).overflow);
    EXPECT_TRUE(formatWithCode(Value{3e6}, "d/m/yyyy", l, false).overflow);
    EXPECT_FALSE(formatWithCode(Value{2958465.99}, "d/m/yyyy", l, false).overflow);
}

TEST(FormatCode, KindsOfCodes) {
    const struct {
        const char* code;
        FormatKind kind;
    } cases[] = {
        {"General", FormatKind::General},
        {"", FormatKind::General},
        {"0.00", FormatKind::Number},
        {"#,##0,", FormatKind::Number},
        {"[Red]\"$\"#,##0.00", FormatKind::Currency},
        {"#,##0.00 [$\xE2\x82\xAC-407]", FormatKind::Currency},
        {"\"$\"General", FormatKind::Currency},
        {"0.000%", FormatKind::Percent},
        {"0.00E+00", FormatKind::Scientific},
        {"# ?/?", FormatKind::Fraction},
        {"mmm d, yyyy", FormatKind::Date},
        {"dd/mm/yyyy hh:mm", FormatKind::Date},
        {"hh:mm", FormatKind::Time},
        {"h:mm:ss AM/PM", FormatKind::Time},
        {"[h]:mm:ss", FormatKind::Elapsed},
        {"@", FormatKind::Text},
        {"\"Name: \"@", FormatKind::Text},
        {"\"n/a\"", FormatKind::Literal},
        {"0 \"kg\"", FormatKind::Number},
        {"0.0 \"m\"", FormatKind::Number},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatCode(c.code).kind(), c.kind) << c.code;
}

TEST(FormatCode, LocaleAndDateSystem) {
    const Locale comma{',', ';'};
    EXPECT_EQ(formatWithCode(Value{1234.5}, "#,##0.00", comma, false).text, "1.234,50");
    EXPECT_EQ(formatWithCode(Value{0.5000123}, "hh:mm:ss.00", comma, false).text, "12:00:01,06");
    EXPECT_EQ(formatWithCode(Value{1234.5}, "General", comma, false).text, "1234,5");
    // Serial 0 is 1 January 1904 (a Friday) in the 1904 system, 0 January
    // 1900 (a Saturday) in the 1900 system, whose 29 February 1900 exists.
    EXPECT_EQ(formatWithCode(Value{0.0}, "dddd d mmmm yyyy", Locale{}, true).text, "Friday 1 January 1904");
    EXPECT_EQ(formatWithCode(Value{0.0}, "dddd d mmmm yyyy", Locale{}, false).text, "Saturday 0 January 1900");
    EXPECT_EQ(formatWithCode(Value{60.0}, "d mmm yyyy", Locale{}, false).text, "29 Feb 1900");
    EXPECT_EQ(formatWithCode(Value{61.0}, "dddd", Locale{}, false).text, "Thursday");
}

// Codes no program writes must still show something, never crash.
TEST(FormatCode, OddCodesShowSomething) {
    const char* codes[] = {"[",
                           "\"open",
                           "0.0.0",
                           "E+",
                           "[>=abc]0",
                           "*",
                           "_",
                           "\\",
                           "[hhhhhhhh]",
                           "[<1e400]0",
                           "0;1;2;3;4;5",
                           ";;;",
                           "#,##0.00,,,,,,,,,,,,,,,,,,,,,,,,",
                           "0/0/0",
                           "?/",
                           "/?",
                           "@@@",
                           "[$-F800]dddd, mmmm dd, yyyy",
                           "[DBNum1]0",
                           "\xE2\x82",
                           "0.000000000000000000000000000"};
    for (const char* code : codes) {
        for (const Value& v : {Value{1234.5678}, Value{-0.5}, Value{0.0}, Value{std::string("t")}})
            EXPECT_NO_THROW(formatWithCode(v, code, Locale{}, false)) << code;
    }
    EXPECT_EQ(formatWithCode(Value{1.5}, std::string(10000, '0'), Locale{}, false).text.size(), 10000u);
    EXPECT_EQ(formatWithCode(Value{1.5}, "0." + std::string(400, '0'), Locale{}, false).text.size(), 402u);
}

}  // namespace
}  // namespace gridmont
