// What text typed into a cell becomes, through parseTypedInput and through
// the book's undoable setCellText.
#include "platform/book/Book.h"
#include "platform/book/NumberFormat.h"

#include <gtest/gtest.h>

namespace gridmont {
namespace {

struct TypedCase {
    const char* text;
    FormatKind cellFormat;
    Value expected;
    // The format index the typed text gives the cell, or empty when it gives none.
    std::optional<std::uint16_t> format;
    bool formula = false;
};

// gtest prints this in failure messages instead of the raw bytes of the struct.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << '"' << c.text << "\" format " << int(c.cellFormat); }

class TypedInputCases : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedInputCases, Becomes) {
    const TypedCase& c = GetParam();
    // The last argument chooses the 1904 date system.
    const TypedInput in = parseTypedInput(c.text, c.cellFormat, Locale{'.', ','}, false);
    EXPECT_EQ(in.formula, c.formula);
    // A formula's value depends on the workbook, so only non-formula cases compare values.
    if (!c.formula) {
        EXPECT_EQ(in.value, c.expected);
    }
    EXPECT_EQ(in.format, c.format);
}

// Builds a std::string so the expected Value holds text rather than taking the literal through
// another constructor.
const std::string s(const char* t) { return t; }
constexpr FormatKind G = FormatKind::General;
constexpr FormatKind T = FormatKind::Text;

// Grouping with ',' is accepted only in groups of three, so "12,34" stays text. "29/02/1900"
// becomes the phantom serial 60, while a 30 February and a 25th hour do not parse and stay text. A
// leading apostrophe forces text and is dropped from the value. The format index follows from the
// typed form: 9 for "15%", 10 for "12.5%", 14 for a date, 20 for a 24-hour time and 18 for one
// with AM/PM.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedInputCases,
    ::testing::Values(TypedCase{"42", G, Value{42.0}, {}}, TypedCase{" -12.5 ", G, Value{-12.5}, {}},
                      TypedCase{"1e3", G, Value{1000.0}, 11}, TypedCase{"1,234.5", G, Value{1234.5}, 4},
                      TypedCase{"1,234", G, Value{1234.0}, 3}, TypedCase{"12,34", G, Value{s("12,34")}, {}},
                      TypedCase{"(5)", G, Value{-5.0}, {}}, TypedCase{"$3.50", G, Value{3.5}, 7},
                      TypedCase{"15%", G, Value{0.15}, 9}, TypedCase{"12.5%", G, Value{0.125}, 10},
                      TypedCase{"TRUE", G, Value{true}, {}}, TypedCase{"false", G, Value{false}, {}},
                      TypedCase{"#DIV/0!", G, Value{ErrorValue::Div0}, {}},
                      TypedCase{"#N/A", G, Value{ErrorValue::NA}, {}}, TypedCase{"31/12/2007", G, Value{39447.0}, 14},
                      TypedCase{"1.1.2008", G, Value{39448.0}, 14}, TypedCase{"2008-01-01", G, Value{39448.0}, 14},
                      TypedCase{"1-Jan-08", G, Value{39448.0}, 14}, TypedCase{"29/02/1900", G, Value{60.0}, 14},
                      TypedCase{"30/02/2007", G, Value{s("30/02/2007")}, {}},
                      TypedCase{"13:30", G, Value{13.5 / 24}, 20}, TypedCase{"1:30 PM", G, Value{13.5 / 24}, 18},
                      TypedCase{"01/01/2008 12:00", G, Value{39448.5}, 22},
                      TypedCase{"25:00", G, Value{s("25:00")}, {}}, TypedCase{"=A1+1", G, Value{}, {}, true},
                      TypedCase{"=", G, Value{s("=")}, {}}, TypedCase{"'0012", G, Value{s("0012")}, {}},
                      TypedCase{"0012", G, Value{12.0}, {}}, TypedCase{"hello world", G, Value{s("hello world")}, {}},
                      TypedCase{"5e", G, Value{s("5e")}, {}},
                      // A text format keeps every text as text, formulas too.
                      TypedCase{"0012", T, Value{s("0012")}, {}}, TypedCase{"=A1", T, Value{s("=A1")}, {}},
                      TypedCase{"TRUE", T, Value{s("TRUE")}, {}}, TypedCase{"", G, Value{}, {}}));

TEST(TypedInput, CommaDecimalLocale) {
    const Locale l{',', ';'};
    // With ',' as the decimal mark, '.' groups thousands and "12.5" is no longer a number.
    EXPECT_EQ(parseTypedInput("12,5", G, l, false).value, Value{12.5});
    EXPECT_EQ(parseTypedInput("1.234,5", G, l, false).value, Value{1234.5});
    EXPECT_EQ(parseTypedInput("12.5", G, l, false).value, Value{std::string("12.5")});
}

// Dates are read day first, so 02/01/1904 is 2 January, one day after serial 0 of the 1904 system.
TEST(TypedInput, Dates1904) { EXPECT_EQ(parseTypedInput("02/01/1904", G, Locale{}, true).value, Value{1.0}); }

TEST(TypedInput, BookSetsValueAndFormat) {
    ScopedLocale pin({'.', ','});
    TcxSpreadSheetBook book;
    book.setCellText(0, 0, 0, "15%");
    book.setCellText(0, 1, 0, "31/12/2007");
    book.setCellText(0, 2, 0, "abc");
    EXPECT_EQ(book.cellValue(0, 0, 0), Value{0.15});
    EXPECT_EQ(book.displayText(0, 0, 0), "15%");
    EXPECT_EQ(book.displayText(0, 1, 0), "31/12/2007");
    EXPECT_EQ(book.editText(0, 1, 0), "31/12/2007");
    EXPECT_EQ(book.displayText(0, 2, 0), "abc");
    // Each typed entry is its own undo step.
    EXPECT_EQ(book.undoCount(), 3);
    // A cell formatted as text keeps what is typed.
    TcxCellFormatChange asText;
    // A text format must be in place before typing, or "007" would be read as 7.
    asText.format = kFormatText;
    book.applyCellFormat(0, {3, 0, 3, 0}, asText);
    book.setCellText(0, 3, 0, "007");
    EXPECT_EQ(book.cellValue(0, 3, 0), Value{std::string("007")});
    // The typed format does not replace a format the cell already has.
    book.setCellText(0, 0, 0, "2");
    // The cell keeps the percent format it got from "15%", so the number 2 shows as 200%.
    EXPECT_EQ(book.displayText(0, 0, 0), "200%");
}

}  // namespace
}  // namespace gridmont

namespace gridmont {
namespace {

// A long text is looked at once, not once per blank in it: a million
// characters of "a a a ..." (half a million blanks) took hours when every
// prefix before a blank was tried as a date.
TEST(TypedInput, LongTextsAreNotSplitAtEveryBlank) {
    std::string text;
    // 500000 repetitions of "a " make a million characters with half a million blanks.
    for (int i = 0; i < 500000; ++i) text += "a ";
    EXPECT_EQ(parseTypedInput(text, FormatKind::General, Locale{}, false).value, Value{text});
    // A date or time is short: padded past the limit it is a text.
    std::string padded = "01/01/2008" + std::string(kMaxDateTimeText, ' ') + "12:00";
    // Blanks beyond kMaxDateTimeText between the date and the time make the whole input text.
    EXPECT_EQ(parseTypedInput(padded, FormatKind::General, Locale{}, false).value, Value{padded});
    // Blanks at either end are trimmed before the date and time are read, giving 39448 + 0.5.
    EXPECT_EQ(parseTypedInput("   01/01/2008 12:00   ", FormatKind::General, Locale{}, false).value, Value{39448.5});
}

TEST(TypedInput, EditTextReadsBackAsTheSameValue) {
    const Locale l{'.', ','};
    const struct {
        double value;
        FormatKind kind;
        const char* text;
    } cases[] = {
        {39447.0, FormatKind::Date, "31/12/2007"},
        {39447.5625, FormatKind::Date, "31/12/2007 13:30:00"},
        {0.5625, FormatKind::Time, "13:30:00"},
        {0.5625, FormatKind::Date, "13:30:00"},
        {1.5, FormatKind::Elapsed, "1.5"},
        {1.5, FormatKind::Time, "1.5"},
        {-3.0, FormatKind::Date, "-3"},
        {1234.5, FormatKind::Currency, "1234.5"},
    };
    for (const auto& c : cases) {
        // The edit text of each value, typed back under General, must give the same number. 0.5625
        // days is 13.5 hours, shown as 13:30:00; a negative serial has no date and is shown as a
        // plain number; elapsed and currency kinds use plain numbers too.
        EXPECT_EQ(numberEditText(c.value, c.kind, l, false), c.text) << c.value;
        EXPECT_EQ(parseTypedInput(c.text, FormatKind::General, l, false).value, Value{c.value}) << c.text;
    }
}

}  // namespace
}  // namespace gridmont
