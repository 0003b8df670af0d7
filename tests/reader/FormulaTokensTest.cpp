// The token builder: a file's formula tokens straight into the engine's
// compiled form. What the book then holds must read exactly as the text
// path's formula (the decoder prints it, the engine parses it back) and
// calculate the same; what the compiled form does not take goes the text
// way.
#include "biff/reader/FormulaReader.h"
#include "biff/reader/FormulaTokens.h"
#include "platform/book/Book.h"
#include "support/Records.h"

#include <gtest/gtest.h>

namespace gridmont::biff {
namespace {

using test::Bytes;

// Sheets 0 and 1 of the book; reference index 2 names another workbook.
class Context : public FormulaContext {
public:
    // sheetForRef hands out a pointer into this vector and SetUp names the book's sheets from it,
    // so ref indexes 0 and 1 match book sheets 0 and 1 by name.
    std::vector<std::string> sheets{"Sheet1", "My Data"};
    // Index 2 is tested first: with two sheets it would otherwise fall to Deleted. Any index from
    // 3 up, such as 7, reads as Deleted.
    RefTarget sheetForRef(std::uint16_t i, const std::string*& name) const override {
        if (i == 2) return RefTarget::Elsewhere;
        if (i >= sheets.size()) return RefTarget::Deleted;
        // name is written only for a real sheet; on the other outcomes the caller's pointer is
        // left as it was.
        name = &sheets[i];
        return RefTarget::Sheet;
    }
    // No defined name or add-in function ever resolves in this context, so ptgName and add-in
    // tokens cannot be completed from it.
    NameUse nameText(std::size_t, int, int, std::string&) const override { return NameUse::Missing; }
    bool addInFunction(std::uint16_t, std::uint16_t, std::string&) const override { return false; }
    // Unlike sheetForRef, index 2 maps to -1 here, the same as any index past the two sheets.
    int bookSheetForRef(std::uint16_t i) const override { return i < sheets.size() ? i : -1; }
};

// kRel | 1 is 0xC001: column index 1 (B) with both relative bits set.
constexpr unsigned kRel = 0xC000;  // column word: relative column and row

class FormulaTokens : public ::testing::Test {
protected:
    // Renaming and adding the sheet makes the book's names match ctx.sheets, so a 3-D reference's
    // text names a sheet the engine can find.
    void SetUp() override {
        book.renameSheet(0, ctx.sheets[0]);
        book.addSheet(ctx.sheets[1], false);
        // Values the formulas read: A1=2, B1=3, A2=4 on Sheet1; A1=10 on My Data.
        book.sheet(0).setCellNumber(0, 0, 2);
        // The column comes first: (1, 0) is B1 and (0, 1) is A2.
        book.sheet(0).setCellNumber(1, 0, 3);
        book.sheet(0).setCellNumber(0, 1, 4);
        book.sheet(1).setCellNumber(0, 0, 10);
    }
    Context ctx;
    TcxSpreadSheetBook book;
    // The text path's decoder, given the same context that compiledFormula receives.
    TcxFormulaReader reader{ctx, Locale{'.', ','}};
};

struct Case {
    const char* what;
    Bytes tokens;
    // F6 by default. The shared-formula cases move it so that their relative offsets land on cells
    // holding values.
    int col = 5, row = 5;  // the formula's cell
};

// For the first case, ptgRef B1 times ptgInt 2 should give 3 * 2 = 6 on both paths, and show the
// same text.
TEST_F(FormulaTokens, CompiledFormReadsAndCalculatesAsTheTextPath) {
    const Case cases[] = {
        {"relative ref times int", Bytes().u8(0x24).u16(0).u16(kRel | 1).u8(0x1E).u16(2).u8(0x05)},
        {"absolute area in SUM (value-class FuncVar)",
         Bytes().u8(0x25).u16(0).u16(1).u16(0).u16(1).u8(0x42).u8(1).u16(4)},
        {"SUM of one argument as ptgAttr",
         Bytes().u8(0x25).u16(0).u16(0).u16(kRel).u16(kRel | 1).u8(0x19).u8(0x10).u16(0)},
        {"IF with its jumps", Bytes()
                                  .u8(0x44)
                                  .u16(0)
                                  .u16(kRel)  // A1 (value class)
                                  .u8(0x1E)
                                  .u16(1)
                                  .u8(0x0D)  // > 1
                                  .u8(0x19)
                                  .u8(0x02)
                                  .u16(7)  // attrIf
                                  .u8(0x17)
                                  .u8(3)
                                  .u8(0)
                                  .raw(Bytes{'b', 'i', 'g'})
                                  .u8(0x19)
                                  .u8(0x08)
                                  .u16(9)  // attrSkip
                                  .u8(0x17)
                                  .u8(2)
                                  .u8(1)
                                  .u16(u'é')
                                  .u16(u'"')  // a 16-bit string
                                  .u8(0x19)
                                  .u8(0x08)
                                  .u16(3)
                                  .u8(0x42)
                                  .u8(3)
                                  .u16(1)},
        {"CHOOSE past its jump table", Bytes()
                                           .u8(0x1E)
                                           .u16(2)
                                           .u8(0x19)
                                           .u8(0x04)
                                           .u16(2)
                                           .u16(0)
                                           .u16(0)
                                           .u16(0)  // two choices: three offsets
                                           .u8(0x1E)
                                           .u16(7)
                                           .u8(0x19)
                                           .u8(0x08)
                                           .u16(0)
                                           .u8(0x1E)
                                           .u16(8)
                                           .u8(0x19)
                                           .u8(0x08)
                                           .u16(0)
                                           .u8(0x42)
                                           .u8(3)
                                           .u16(100)},
        {"3-D reference to a sheet with a space", Bytes().u8(0x3A).u16(1).u16(0).u16(0).u8(0x1E).u16(1).u8(0x03)},
        {"3-D area in MIN", Bytes().u8(0x3B).u16(0).u16(0).u16(1).u16(0).u16(1).u8(0x42).u8(1).u16(6)},
        {"number, percent, unary minus, parentheses",
         Bytes().u8(0x1F).f64(0.1).u8(0x14).u8(0x13).u8(0x15).u8(0x1E).u16(3).u8(0x07)},
        {"booleans", Bytes().u8(0x1D).u8(1).u8(0x1D).u8(0).u8(0x42).u8(2).u16(36)},  // AND
        {"shared formula: ptgRefN one row up",
         Bytes().u8(0x2C).u16(0xFFFF).u16(0x8000 | 0x4000 | 0xFF).u8(0x1E).u16(1).u8(0x03), 1, 1},
        {"shared formula: ptgAreaN", Bytes().u8(0x2D).u16(0xFFFF).u16(0).u16(kRel).u16(kRel | 1).u8(0x42).u8(1).u16(4),
         0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedFormula text;
        // The decoder must not throw on any case; its text is then both the expected edit text and
        // the formula given to J10.
        ASSERT_NO_THROW(text = reader.DecodeFormula(c.col, c.row, c.tokens.vec()));
        const auto code = compiledFormula(ctx, c.col, c.row, c.tokens.vec());
        // Only cases that the text path turns into a formula are compared. Both paths must accept
        // each case.
        ASSERT_EQ(text.outcome, FormulaOutcome::Formula);
        ASSERT_TRUE(code);
        // Every case overwrites the same cell. A false return means the engine refused the
        // compiled code.
        ASSERT_TRUE(book.sheet(0).setCellFormulaTokens(c.col, c.row, *code));
        // The value is read only after a recalculation, so it reflects the new formula rather than
        // the cell's earlier contents.
        book.recalculate();
        // The engine prints the compiled form, which must match the decoder character for
        // character.
        EXPECT_EQ(book.editText(0, c.col, c.row), text.text);
        const Value fromTokens = book.cellValue(0, c.col, c.row);
        // The text path into another cell of the same book.
        book.sheet(0).setCellFormula(9, 9, text.text);
        book.recalculate();
        EXPECT_EQ(fromTokens, book.cellValue(0, 9, 9)) << text.text;
    }
}

// compiledFormula returns nothing for these tokens, which leaves the caller to take the text path.
TEST_F(FormulaTokens, WhatOnlyTheTextPathShowsGoesThatWay) {
    const Case built[] = {
        {"ptgExp", Bytes().u8(0x01).u16(0).u16(0)},
        {"name", Bytes().u8(0x23).u16(1).u16(0)},
        {"add-in name", Bytes().u8(0x39).u16(0).u16(1).u16(0)},
        {"error reference", Bytes().u8(0x2A).u16(0).u16(0)},
        {"reference into another workbook", Bytes().u8(0x3A).u16(2).u16(0).u16(0)},
        {"deleted sheet", Bytes().u8(0x3A).u16(7).u16(0).u16(0)},
        {"array constant", Bytes().u8(0x60).zeros(7)},
        {"ptgMemFunc", Bytes().u8(0x29).u16(0)},
        {"a column past IV", Bytes().u8(0x24).u16(0).u16(300)},
        {"a token cut short", Bytes().u8(0x1F).u16(0)},
        {"a macro command", Bytes().u8(0x22).u8(0).u16(0x8001)},
    };
    // Every case is built at A1. The empty result, not an exception, is what each case checks.
    for (const auto& c : built) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(compiledFormula(ctx, 0, 0, c.tokens.vec()));
    }
    // Built, but refused by the engine: nothing changes in the cell.
    const Case refused[] = {
        {"a function no table row has", Bytes().u8(0x1E).u16(1).u8(0x21).u16(9999)},
        {"an operator short of operands", Bytes().u8(0x1E).u16(1).u8(0x03)},
        {"two results", Bytes().u8(0x1E).u16(1).u8(0x1E).u16(2)},
        {"too many arguments", Bytes().u8(0x1E).u16(1).u8(0x1E).u16(2).u8(0x42).u8(2).u16(0x0F)},  // SIN(1, 2)
        {"a variable-count function called as fixed", Bytes().u8(0x1E).u16(1).u8(0x21).u16(6)},    // MIN
    };
    // F6 holds 42 beforehand, so a refused formula can be seen leaving the cell unchanged.
    book.sheet(0).setCellNumber(5, 5, 42);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const auto code = compiledFormula(ctx, 5, 5, c.tokens.vec());
        // The builder accepts these tokens. Only the engine's setCellFormulaTokens turns them
        // down.
        ASSERT_TRUE(code);
        EXPECT_FALSE(book.sheet(0).setCellFormulaTokens(5, 5, *code));
        // The check runs after each refusal, so no case may leave a partial formula behind for the
        // next one.
        EXPECT_EQ(book.cellValue(0, 5, 5), Value(42.0));
    }
}

}  // namespace
}  // namespace gridmont::biff
