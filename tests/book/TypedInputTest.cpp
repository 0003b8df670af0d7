// What text typed into a cell becomes, through parseTypedInput and through
// the book's undoable setCellText.
#include "platform/book/Book.h"
#include "platform/book/NumberFormat.h"

#include <gtest/gtest.h>

namespace gridmont {
namespace {

struct TypedCase {
    const char* text;
    std::uint16_t cellFormat;
    Value expected;
    std::optional<std::uint16_t> format;
    bool formula = false;
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << '"' << c.text << "\" format " << c.cellFormat; }

class TypedInputCases : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedInputCases, Becomes) {
    const TypedCase& c = GetParam();
    const TypedInput in = parseTypedInput(c.text, c.cellFormat, Locale{'.', ','}, false);
    EXPECT_EQ(in.formula, c.formula);
    if (!c.formula) {
        EXPECT_EQ(in.value, c.expected);
    }
    EXPECT_EQ(in.format, c.format);
}

const std::string s(const char* t) { return t; }

INSTANTIATE_TEST_SUITE_P(
    Table, TypedInputCases,
    ::testing::Values(
        TypedCase{"42", 0, Value{42.0}, {}}, TypedCase{" -12.5 ", 0, Value{-12.5}, {}},
        TypedCase{"1e3", 0, Value{1000.0}, 11}, TypedCase{"1,234.5", 0, Value{1234.5}, 4},
        TypedCase{"1,234", 0, Value{1234.0}, 3}, TypedCase{"12,34", 0, Value{s("12,34")}, {}},
        TypedCase{"(5)", 0, Value{-5.0}, {}}, TypedCase{"$3.50", 0, Value{3.5}, 7},
        TypedCase{"15%", 0, Value{0.15}, 9}, TypedCase{"12.5%", 0, Value{0.125}, 10},
        TypedCase{"TRUE", 0, Value{true}, {}}, TypedCase{"false", 0, Value{false}, {}},
        TypedCase{"#DIV/0!", 0, Value{ErrorValue::Div0}, {}}, TypedCase{"#N/A", 0, Value{ErrorValue::NA}, {}},
        TypedCase{"31/12/2007", 0, Value{39447.0}, 14}, TypedCase{"1.1.2008", 0, Value{39448.0}, 14},
        TypedCase{"2008-01-01", 0, Value{39448.0}, 14}, TypedCase{"1-Jan-08", 0, Value{39448.0}, 14},
        TypedCase{"29/02/1900", 0, Value{60.0}, 14}, TypedCase{"30/02/2007", 0, Value{s("30/02/2007")}, {}},
        TypedCase{"13:30", 0, Value{13.5 / 24}, 20}, TypedCase{"1:30 PM", 0, Value{13.5 / 24}, 18},
        TypedCase{"01/01/2008 12:00", 0, Value{39448.5}, 22}, TypedCase{"25:00", 0, Value{s("25:00")}, {}},
        TypedCase{"=A1+1", 0, Value{}, {}, true}, TypedCase{"=", 0, Value{s("=")}, {}},
        TypedCase{"'0012", 0, Value{s("0012")}, {}}, TypedCase{"0012", 0, Value{12.0}, {}},
        TypedCase{"hello world", 0, Value{s("hello world")}, {}}, TypedCase{"5e", 0, Value{s("5e")}, {}},
        // Format 49 keeps every text as text, formulas too.
        TypedCase{"0012", 49, Value{s("0012")}, {}}, TypedCase{"=A1", 49, Value{s("=A1")}, {}},
        TypedCase{"TRUE", 49, Value{s("TRUE")}, {}}, TypedCase{"", 0, Value{}, {}}));

TEST(TypedInput, CommaDecimalLocale) {
    const Locale l{',', ';'};
    EXPECT_EQ(parseTypedInput("12,5", 0, l, false).value, Value{12.5});
    EXPECT_EQ(parseTypedInput("1.234,5", 0, l, false).value, Value{1234.5});
    EXPECT_EQ(parseTypedInput("12.5", 0, l, false).value, Value{std::string("12.5")});
}

TEST(TypedInput, Dates1904) {
    EXPECT_EQ(parseTypedInput("02/01/1904", 0, Locale{}, true).value, Value{1.0});
}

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
    EXPECT_EQ(book.undoCount(), 3);
    // A cell formatted as text keeps what is typed.
    TcxCellFormatChange asText;
    asText.format = kFormatText;
    book.applyCellFormat(0, {3, 0, 3, 0}, asText);
    book.setCellText(0, 3, 0, "007");
    EXPECT_EQ(book.cellValue(0, 3, 0), Value{std::string("007")});
    // The typed format does not replace a format the cell already has.
    book.setCellText(0, 0, 0, "2");
    EXPECT_EQ(book.displayText(0, 0, 0), "200%");
}

}  // namespace
}  // namespace gridmont
