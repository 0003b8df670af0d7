// The sheet's geometry: its limits (256 columns A..IV, 65,536 rows), the
// rectangle of cells every layer passes around, and the A1 names of cells.
// Every rectangle is zero-based and inclusive: the merged ranges, the
// selection, a defined name's area and the clipboard's area alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gridmont {

inline constexpr int kSheetColumns = 256;  // columns A..IV
inline constexpr int kSheetRows = 65536;   // rows 1..65536
inline constexpr int kLastColumn = kSheetColumns - 1;
inline constexpr int kLastRow = kSheetRows - 1;

inline constexpr bool isSheetCell(int col, int row) {
    return col >= 0 && col < kSheetColumns && row >= 0 && row < kSheetRows;
}

// A rectangle of cells, zero-based and inclusive.
struct CellRange {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool contains(int col, int row) const { return col >= left && col <= right && row >= top && row <= bottom; }
    friend bool operator==(const CellRange&, const CellRange&) = default;
};

// Whether two rectangles share a cell.
inline bool rangesIntersect(const CellRange& a, const CellRange& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

struct CellAddress {
    int col = 0;
    int row = 0;
    friend bool operator==(const CellAddress&, const CellAddress&) = default;
};

// "A" for column 0, "Z" for 25, "AA" for 26, "IV" for 255 (any col >= 0).
std::string columnLetters(int col);
// "B3" for column 1, row 2.
std::string cellName(int col, int row);
// The cell an A1 name ("b3", "IV65536") names: letters, then a row number
// without sign or leading zero, nothing else, inside the sheet.
std::optional<CellAddress> parseCellName(std::string_view name);

}  // namespace gridmont
