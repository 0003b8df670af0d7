// Cell names both ways and the sheet's limits.
#include "platform/book/CellGeometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace gridmont {
namespace {

// With 26 letters, column 26 becomes AA and 255 becomes IV, and the last cell is IV65536, so the
// sheet has 256 columns and 65536 rows.
TEST(CellGeometry, NamesRoundTripAtTheEdges) {
    const struct {
        int col, row;
        const char* name;
    } cases[] = {
        {0, 0, "A1"},   {25, 9, "Z10"},  {26, 0, "AA1"},       {51, 0, "AZ1"},
        {52, 0, "BA1"}, {255, 0, "IV1"}, {0, 65535, "A65536"}, {kLastColumn, kLastRow, "IV65536"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cellName(c.col, c.row), c.name);
        EXPECT_EQ(parseCellName(c.name), (CellAddress{c.col, c.row})) << c.name;
    }
    // Names beyond the sheet still print (messages about a bad position).
    EXPECT_EQ(columnLetters(701), "ZZ");
    // One-letter and two-letter names cover 26 + 26*26 = 702 columns, so column 702 is the first
    // that needs three letters.
    EXPECT_EQ(columnLetters(702), "AAA");
}

TEST(CellGeometry, ParseTakesAnyCaseAndRefusesWhatIsNoCellOfTheSheet) {
    EXPECT_EQ(parseCellName("iv2"), (CellAddress{255, 1}));
    // Letters count in base 26 starting from A = 1, so BC gives (2*26 + 3) - 1 = 54.
    EXPECT_EQ(parseCellName("bC7"), (CellAddress{54, 6}));
    // Refused: names with no letters or no digits, row 0, leading zeros, names past IV or row
    // 65536, spaces, dollar signs, trailing characters and non-ASCII letters.
    for (const char* bad :
         {"", "A", "1", "A0", "A01", "IW1", "AAA1", "A65537", "A99999999999", "A1 ", " A1", "$A$1", "A-1", "A1B", "Ä1"})
        EXPECT_EQ(parseCellName(bad), std::nullopt) << '"' << bad << '"';
}

TEST(CellGeometry, RangesAreInclusive) {
    const CellRange r{1, 2, 3, 4};  // B3:D5
    // Both corners, B3 and D5, count as inside.
    EXPECT_TRUE(r.contains(1, 2));
    EXPECT_TRUE(r.contains(3, 4));
    EXPECT_FALSE(r.contains(4, 4));
    EXPECT_FALSE(r.contains(3, 5));
    EXPECT_TRUE(rangesIntersect(r, {3, 4, 9, 9}));   // share D5
    EXPECT_FALSE(rangesIntersect(r, {4, 0, 9, 9}));  // starts at column E
    EXPECT_TRUE(isSheetCell(kLastColumn, kLastRow));
    // kSheetColumns is one past the last column.
    EXPECT_FALSE(isSheetCell(kSheetColumns, 0));
    EXPECT_FALSE(isSheetCell(0, -1));
}

}  // namespace
}  // namespace gridmont
