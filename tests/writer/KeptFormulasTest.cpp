// Formulas the engine cannot calculate, and add-in functions: read from a
// file they keep the value the file stored, formulas using them calculate
// from it, recalculation leaves them alone, and a save writes them back as
// the same tokens and value.
#include "biff/reader/ExcelFileReader.h"
#include "biff/writer/BookWriter.h"
#include "support/Records.h"

#include <gtest/gtest.h>

#include <sstream>

namespace gridmont::biff {
namespace {

using test::Bytes;

constexpr unsigned kRel = 0xC000;  // relative row and column

class KeptFormulas : public ::testing::Test {
protected:
    ScopedLocale pinned{Locale{'.', ','}};
    TcxSpreadSheetBook book;
    TcxExcelFileFormat format;

    void load(const std::vector<std::uint8_t>& file) { book.loadFromBytes(file, format); }
    std::vector<std::uint8_t> save() {
        std::ostringstream out;
        WriteBook(book, out, {});
        const std::string s = out.str();
        return {s.begin(), s.end()};
    }
    std::string formula(int col, int row) { return std::string(book.sheet(0).cell(col, row)->Text); }
    Value value(int col, int row) { return book.sheet(0).cellValue(col, row); }

    // A1 = INFO("osversion") (no evaluator) cached 7.5, B1 = A1*2 cached 0,
    // C1 = EOMONTH(D1,1) through the add-in SUPBOOK, cached 45382, and
    // E1 = BETADIST(0.5,2,3) (no evaluator) with a text result.
    static std::vector<std::uint8_t> sample() {
        test::WorkbookBuilder wb;
        wb.globalsAfterSheets()
            .add(0x01AE, Bytes().u16(1).u16(0x0401))
            .add(0x01AE, Bytes().u16(1).u16(0x3A01))
            .add(0x0023, Bytes().u16(0).u32(0).shortString(u"EOMONTH").u16(2).u8(0x1C).u8(0x17))
            .add(0x0017, Bytes().u16(2).u16(0).u16(0).u16(0).u16(1).u16(0xFFFE).u16(0xFFFE));
        wb.addSheet(u"S")
            .add(0x0006,
                 test::formulaData(0, 0, 0, Bytes().u8(0x17).u8(9).u8(0).chars8("osversion").u8(0x41).u16(244), 7.5))
            .add(0x0006, test::formulaData(0, 1, 0, Bytes().u8(0x44).u16(0).u16(kRel).u8(0x1E).u16(2).u8(0x05)))
            .add(0x0006, test::formulaData(0, 2, 0,
                                           Bytes()
                                               .u8(0x39)
                                               .u16(1)
                                               .u16(1)
                                               .u16(0)
                                               .u8(0x44)
                                               .u16(0)
                                               .u16(kRel | 3)
                                               .u8(0x1E)
                                               .u16(1)
                                               .u8(0x42)
                                               .u8(3)
                                               .u16(255),
                                           45382))
            .add(0x0203, test::numberData(0, 3, 0, 45340))
            .add(0x0006,
                 test::formulaStringResultData(
                     0, 4, 0, Bytes().u8(0x1F).f64(0.5).u8(0x1E).u16(2).u8(0x1E).u16(3).u8(0x42).u8(3).u16(270)))
            .add(0x0207, Bytes().longString(u"kept text"));
        return test::workbookFile(wb.stream());
    }

    void expectSample() {
        EXPECT_EQ(formula(0, 0), "=INFO(\"osversion\")");
        EXPECT_EQ(value(0, 0), Value(7.5));
        EXPECT_EQ(value(1, 0), Value(15.0));  // calculated from the kept value
        EXPECT_EQ(formula(2, 0), "=EOMONTH(D1,1)");
        EXPECT_EQ(value(2, 0), Value(45382.0));
        EXPECT_EQ(formula(4, 0), "=BETADIST(0.5,2,3)");
        EXPECT_EQ(value(4, 0), Value(std::string("kept text")));
        ASSERT_EQ(book.externalFunctions().size(), 1u);
        EXPECT_EQ(book.externalFunctions()[0], "EOMONTH");
    }
};

TEST_F(KeptFormulas, KeepTheirValueThroughRecalculation) {
    load(sample());
    expectSample();
    book.recalculate();
    EXPECT_EQ(value(0, 0), Value(7.5));
    // Changing what the kept formula reads leaves it alone.
    book.setCellText(0, 3, 0, "1");
    EXPECT_EQ(value(2, 0), Value(45382.0));
    EXPECT_EQ(value(1, 0), Value(15.0));
    book.setCellText(0, 0, 0, "=INFO(\"osversion\")");  // typed anew: no value to keep
    EXPECT_EQ(value(0, 0), Value(ErrorValue::Name));
    EXPECT_EQ(value(1, 0), Value(ErrorValue::Name));
    book.undo();
    EXPECT_EQ(value(0, 0), Value(7.5));
    EXPECT_EQ(value(1, 0), Value(15.0));
}

TEST_F(KeptFormulas, SaveWritesTheSameTokensAndValues) {
    load(sample());
    const std::vector<std::uint8_t> tokens = book.sheet(0).formulaTokens(book.sheet(0).cell(2, 0)->FormulaId);
    // ptgNameX (EXTERNSHEET entry 1 after the one sheet, EXTERNNAME 1), the
    // reference as a value, 1, ptgFuncVar of 3 arguments calling 255.
    const std::vector<std::uint8_t> expected{0x39, 1, 0, 1, 0, 0, 0, 0x44, 0, 0, 3, 0xC0, 0x1E, 1, 0, 0x42, 3, 255, 0};
    EXPECT_EQ(tokens, expected);
    load(save());
    expectSample();
}

TEST_F(KeptFormulas, SurviveUndoOfTheirDeletion) {
    load(sample());
    book.deleteCells(0, {0, 0, 0, 0}, ShiftMode::Rows);
    EXPECT_EQ(value(1, 0), Value());
    book.undo();
    EXPECT_EQ(value(0, 0), Value(7.5));
    EXPECT_EQ(value(1, 0), Value(15.0));
    // Cleared and put back through the undo of a paste-like replacement.
    book.setCellText(0, 0, 0, "");
    book.undo();
    EXPECT_EQ(formula(0, 0), "=INFO(\"osversion\")");
    EXPECT_EQ(value(0, 0), Value(7.5));
}

TEST_F(KeptFormulas, TypedCallsOfAddInFunctionsAreFormulas) {
    book.setCellText(0, 0, 0, "=EOMONTH(B1,1)+networkdays(B1,B2)");
    EXPECT_EQ(book.editText(0, 0, 0), "=EOMONTH(B1,1)+networkdays(B1,B2)");
    EXPECT_EQ(book.cellValue(0, 0, 0), Value(ErrorValue::Name));  // nothing to calculate it with
    EXPECT_EQ(book.externalFunctions(), (std::vector<std::string>{"EOMONTH", "networkdays"}));
    load(save());
    EXPECT_EQ(formula(0, 0), "=EOMONTH(B1,1)+networkdays(B1,B2)");
    EXPECT_EQ(value(0, 0), Value(ErrorValue::Name));
}

}  // namespace
}  // namespace gridmont::biff
