// Token sequences to formula texts.
#include "biff/reader/FormulaReader.h"
#include "biff/records/ReaderErrors.h"
#include "support/Records.h"

#include <gtest/gtest.h>

namespace gridmont::biff {
namespace {

using test::Bytes;

class Context : public FormulaContext {
public:
    // The names test quoting: a space, an apostrophe, only digits and a name that reads like a
    // cell must be quoted, while the non-ASCII name is printed bare.
    std::vector<std::string> sheets{"Sheet1", "My Data", "it's", "2019", "A1", "Résumé"};
    std::vector<std::string> names{"Total", "Rate"};
    // 99 means another workbook, any index past the list a deleted sheet (77 sets hasRefError),
    // and any other index the sheet of that position.
    RefTarget sheetForRef(std::uint16_t i, const std::string*& name) const override {
        if (i == 99) return RefTarget::Elsewhere;
        if (i >= sheets.size()) return RefTarget::Deleted;
        name = &sheets[i];
        return RefTarget::Sheet;
    }
    // The reader passes the token's index minus one: ptgName 2 reaches i = 1, "Rate", and ptgName
    // 9 reaches i = 8, which is missing.
    NameUse nameText(std::size_t i, int, int, std::string& text) const override {
        if (i == 5) return NameUse::Undecodable;
        if (i == 6) {  // a NAME without a formula: only a function call can use it
            text = "su";
            return NameUse::Undecodable;
        }
        if (i >= names.size()) return NameUse::Missing;
        text = names[i];
        return NameUse::Text;
    }
    // EXTERNSHEET entry 7 is the add-in functions' SUPBOOK.
    bool addInFunction(std::uint16_t ref, std::uint16_t index, std::string& name) const override {
        // Only reference 7 with name index 1 resolves, to EOMONTH; ptgNameX with reference 1 stays
        // undecodable.
        if (ref != 7 || index != 1) return false;
        name = "EOMONTH";
        return true;
    }
};

struct Case {
    const char* what;
    Bytes tokens;
    std::string text;
    // The cell holding the formula; relative N tokens are counted from it.
    int col = 0, row = 0;
};

class FormulaReaderTest : public ::testing::Test {
protected:
    Context ctx;
    // Decimal '.', so numbers print as 0.1 and arguments are split by ','.
    TcxFormulaReader reader{ctx, Locale{'.', ','}};
    DecodedFormula decode(const Bytes& t, int col = 0, int row = 0) { return reader.DecodeFormula(col, row, t.vec()); }
};

// ptgRef/ptgArea column words: bit 14 relative column, bit 15 relative row.
constexpr unsigned kRel = 0xC000;

TEST_F(FormulaReaderTest, Texts) {
    // The shared cases sit in C6 (column 2, row 5): the ptgRefN row word 0xFFFF is −1, giving C5;
    // in ptgAreaN the column byte 0xFF is −1 and 0 is +0, so columns B to C over rows 5 to 7 print
    // B6:C8; 0x4000 | 27 makes only the column relative, giving AB$10.
    const Case cases[] = {
        {"relative ref times int", Bytes().u8(0x24).u16(0).u16(kRel | 1).u8(0x1E).u16(2).u8(0x05), "=B1*2"},
        {"absolute ref", Bytes().u8(0x24).u16(0).u16(1).u8(0x1E).u16(2).u8(0x05), "=$B$1*2"},
        {"mixed ref", Bytes().u8(0x44).u16(9).u16(0x4000 | 27), "=AB$10"},
        {"column 255 / row 65535", Bytes().u8(0x24).u16(65535).u16(kRel | 255), "=IV65536"},
        {"area 3d quoted", Bytes().u8(0x3B).u16(1).u16(0).u16(1).u16(kRel).u16(kRel | 1), "='My Data'!A1:B2"},
        {"3d plain name", Bytes().u8(0x3A).u16(0).u16(2).u16(kRel | 2), "=Sheet1!C3"},
        {"3d name with apostrophe", Bytes().u8(0x5A).u16(2).u16(0).u16(kRel), "='it''s'!A1"},
        {"3d name of digits", Bytes().u8(0x3A).u16(3).u16(0).u16(kRel), "='2019'!A1"},
        {"3d name like a cell", Bytes().u8(0x3A).u16(4).u16(0).u16(kRel), "='A1'!A1"},
        {"3d non-ASCII name", Bytes().u8(0x3A).u16(5).u16(0).u16(kRel), "=Résumé!A1"},
        {"add-in function: ptgNameX, arguments, ptgFuncVar 255",
         Bytes().u8(0x39).u16(7).u16(1).u16(0).u8(0x44).u16(0).u16(kRel).u8(0x1E).u16(1).u8(0x42).u8(3).u16(255),
         "=EOMONTH(A1,1)"},
        {"user function named by a NAME", Bytes().u8(0x23).u16(2).u16(0).u8(0x42).u8(1).u16(255), "=Rate()"},
        {"user function named by a NAME without formula",
         Bytes().u8(0x23).u16(7).u16(0).u8(0x24).u16(3).u16(kRel | 1).u8(0x42).u8(2).u16(255), "=su(B4)"},
        {"macro-sheet command", Bytes().u8(0x41).u16(94), "=ACTIVE.CELL()"},
        {"two-argument IF stays",
         Bytes().u8(0x24).u16(0).u16(kRel).u8(0x1E).u16(0).u8(0x0D).u8(0x1E).u16(1).u8(0x42).u8(2).u16(1),
         "=IF(A1>0,1)"},
        {"ptgInt unsigned", Bytes().u8(0x1E).u16(40000), "=40000"},
        {"ptgNum", Bytes().u8(0x1F).f64(0.1), "=0.1"},
        {"ptgNum exact", Bytes().u8(0x1F).f64(0.30000000000000004), "=0.30000000000000004"},
        {"ptgNum large", Bytes().u8(0x1F).f64(1e20), "=1E20"},
        {"string doubles quotes", Bytes().u8(0x17).u8(5).u8(0).chars8("a\"b\"c"), "=\"a\"\"b\"\"c\""},
        {"string with Shared", Bytes().u8(0x17).u8(6).u8(0).chars8("Shared"), "=\"Shared\""},
        {"16-bit string", Bytes().u8(0x17).u8(2).u8(1).chars16(u"\u00E9\u4E2D"), "=\"\u00E9\u4E2D\""},
        {"error constant only", Bytes().u8(0x1C).u8(0x07), "=#DIV/0!"},
        {"error constant inside", Bytes().u8(0x1C).u8(0x2A).u8(0x1E).u16(1).u8(0x03), "=#N/A!+1"},
        {"bool, paren, uminus, percent", Bytes().u8(0x1D).u8(1).u8(0x15).u8(0x13).u8(0x14), "=-(TRUE)%"},
        {"range, union, intersection",
         Bytes()
             .u8(0x24)
             .u16(0)
             .u16(kRel)
             .u8(0x24)
             .u16(1)
             .u16(kRel)
             .u8(0x11)
             .u8(0x24)
             .u16(2)
             .u16(kRel)
             .u8(0x10)
             .u8(0x24)
             .u16(3)
             .u16(kRel)
             .u8(0x0F),
         "=A1:A2,A3 A4"},
        {"fixed-argument function", Bytes().u8(0x1F).f64(2.5).u8(0x1E).u16(0).u8(0x41).u16(27), "=ROUND(2.5,0)"},
        {"attr sum", Bytes().u8(0x25).u16(0).u16(2).u16(kRel).u16(kRel).u8(0x19).u8(0x10).u16(0), "=SUM(A1:A3)"},
        {"choose jump table skipped", Bytes().u8(0x1E).u16(1).u8(0x19).u8(0x04).u16(1).u16(0).u16(0).u8(0x1E).u16(7),
         "=7"},
        {"defined name", Bytes().u8(0x23).u16(2).u16(0), "=Rate"},
        {"shared: ptgRefN one row up", Bytes().u8(0x2C).u16(0xFFFF).u16(kRel), "=C5", 2, 5},
        {"shared: ptgAreaN", Bytes().u8(0x2D).u16(0).u16(2).u16(kRel | 0xFF).u16(kRel), "=B6:C8", 2, 5},
        {"shared: absolute row in ptgRefN", Bytes().u8(0x4C).u16(3).u16(0x4000 | 1), "=D$4", 2, 5},
        {"ptgMemFunc wraps its sub-expression",
         Bytes().u8(0x29).u16(7).u8(0x3B).u16(0).u16(0).u16(1).u16(kRel).u16(kRel).u8(0x22).u8(1).u16(4),
         "=SUM(Sheet1!A1:A2)"},
        {"value-class area 3d", Bytes().u8(0x5B).u16(0).u16(0).u16(0).u16(0).u16(0), "=Sheet1!$A$1:$A$1"},
        {"array-class area", Bytes().u8(0x65).u16(0).u16(1).u16(kRel).u16(kRel).u8(0x42).u8(1).u16(4), "=SUM(A1:A2)"},
    };
    for (const auto& c : cases) {
        auto d = decode(c.tokens, c.col, c.row);
        // Every case must decode fully, never falling back to the cell's cached value.
        EXPECT_EQ(d.outcome, FormulaOutcome::Formula) << c.what;
        EXPECT_EQ(d.text, c.text) << c.what;
    }
}

TEST_F(FormulaReaderTest, SeparatorsFollowTheLocale) {
    TcxFormulaReader comma(ctx, Locale{',', ','});
    Bytes t = Bytes().u8(0x1F).f64(2.5).u8(0x1E).u16(1).u8(0x41).u16(27);
    // With ',' as the decimal mark the arguments are split by ';', so 2.5 and 1 print as "2,5;1".
    EXPECT_EQ(comma.DecodeFormula(0, 0, t.vec()).text, "=ROUND(2,5;1)");
}

TEST_F(FormulaReaderTest, OutcomesOtherThanAFormula) {
    // ptgExp carries row then column, so this points at row 4, column 2 and yields no text.
    auto exp = decode(Bytes().u8(0x01).u16(4).u16(2));
    EXPECT_EQ(exp.outcome, FormulaOutcome::SharedReference);
    EXPECT_EQ(exp.anchorRow, 4);
    EXPECT_EQ(exp.anchorColumn, 2);

    // That name alone, outside a call, reads as nothing.
    EXPECT_EQ(decode(Bytes().u8(0x23).u16(7).u16(0)).outcome, FormulaOutcome::Undecodable);
    // A function number no Excel writes: the cell keeps its value.
    EXPECT_EQ(decode(Bytes().u8(0x1E).u16(1).u8(0x21).u16(9999)).outcome, FormulaOutcome::Undecodable);

    EXPECT_EQ(decode(Bytes().u8(0x01)).outcome, FormulaOutcome::Undecodable);  // ptgExp cut short

    // An array constant and an external name cannot be printed.
    EXPECT_EQ(decode(Bytes().u8(0x60).zeros(7)).outcome, FormulaOutcome::Undecodable);
    // Reference 1 is not the add-in reference, so addInFunction refuses it.
    EXPECT_EQ(decode(Bytes().u8(0x39).u16(1).u16(1).u16(0)).outcome, FormulaOutcome::Undecodable);
    EXPECT_EQ(decode(Bytes().u8(0x02).u16(0).u16(0)).outcome, FormulaOutcome::Undecodable);
    // A reference into another workbook.
    EXPECT_EQ(decode(Bytes().u8(0x3A).u16(99).u16(0).u16(0)).outcome, FormulaOutcome::Undecodable);

    auto refErr = decode(Bytes().u8(0x3C).u16(0).u16(0).u16(0).u8(0x1E).u16(1).u8(0x03));
    // The error reference still decodes, with the flag set.
    EXPECT_TRUE(refErr.hasRefError);
    // Reference 77 is past the sheet list, so it counts as deleted and sets the flag.
    auto badSheet = decode(Bytes().u8(0x3A).u16(77).u16(0).u16(0));
    EXPECT_TRUE(badSheet.hasRefError);

    // Index 6 reaches i = 5, which the context marks undecodable.
    EXPECT_EQ(decode(Bytes().u8(0x23).u16(6).u16(0)).outcome, FormulaOutcome::Undecodable);
    auto badName = decode(Bytes().u8(0x23).u16(9).u16(0).u8(0x1E).u16(3));
    // The missing name adds nothing to the text, only a warning naming index 8, and the rest of
    // the formula still prints.
    EXPECT_EQ(badName.text, "=3");
    ASSERT_FALSE(reader.warnings().empty());
    EXPECT_EQ(reader.warnings().back(), "Invalid name reference: 8");
}

TEST_F(FormulaReaderTest, MalformedTokensFailTheLoad) {
    const Bytes cases[] = {
        Bytes().u8(0x03),                             // operator on an empty stack
        Bytes().u8(0x1E).u16(1).u8(0x05),             // operator with one operand
        Bytes().u8(0x42).u8(3).u16(4),                // SUM of three with nothing pushed
        Bytes().u8(0x24).u16(0),                      // ptgRef cut short
        Bytes().u8(0x17).u8(10).u8(0).chars8("abc"),  // string longer than the tokens
        Bytes().u8(0x19).u8(0x04).u16(100).u16(0),    // jump table past the end
        Bytes().u8(0x13),                             // unary minus on nothing
    };
    for (const auto& t : cases) {
        try {
            decode(t);
            // Reached only if decoding returned, since every case here must throw.
            ADD_FAILURE() << "no error for " << t.size() << " token bytes";
        } catch (const ReaderError& e) {
            // Each fault gives the same message, whatever its cause.
            EXPECT_STREQ(e.what(), "Invalid stream format");
        }
    }
}

TEST(ColumnLetters, Boundaries) {
    // Letters count in base 26 with no zero digit: 701 = 26 * 26 + 25 gives ZZ, and 702 starts
    // AAA; 256 gives IW even though it is past IV.
    const std::pair<unsigned, const char*> cases[] = {{0, "A"},    {25, "Z"},   {26, "AA"},  {255, "IV"},
                                                      {256, "IW"}, {701, "ZZ"}, {702, "AAA"}};
    for (auto [col, text] : cases) EXPECT_EQ(columnLetters(col), text);
}

}  // namespace
}  // namespace gridmont::biff
