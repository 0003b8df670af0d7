/*
 * Converts between zero-based column and row numbers and A1 cell names, writing columns in
 * bijective base 26.
 */
#include "platform/book/CellGeometry.h"

namespace gridmont {

// Each step takes the last letter from (c - 1) % 26 and then divides: col 27 gives c = 28, letter
// B, then c = 1, letter A, read back as "AB". Working in long keeps col + 1 from overflowing, and
// a negative col yields an empty string.
std::string columnLetters(int col) {
    char letters[8];
    int n = 0;
    for (long c = static_cast<long>(col) + 1; c > 0 && n < 8; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    std::string out;
    while (n > 0) out.push_back(letters[--n]);
    return out;
}

std::string cellName(int col, int row) { return columnLetters(col) + std::to_string(static_cast<long>(row) + 1); }

// At most three letters are read: "IV" gives 9 * 26 + 22 = 256, column index 255. A name with no
// letters, no digits, a leading zero or a column past IV fails. The limit check before each
// multiply keeps row from growing far past the sheet.
std::optional<CellAddress> parseCellName(std::string_view name) {
    std::size_t i = 0;
    int col = 0;
    for (; i < name.size() && i < 3; ++i) {
        const char c = static_cast<char>(name[i] & ~0x20);  // upper case
        if (c < 'A' || c > 'Z') break;
        col = col * 26 + (c - 'A' + 1);
    }
    if (i == 0 || col > kSheetColumns || i == name.size() || name[i] == '0') return std::nullopt;
    long row = 0;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || row > kSheetRows) return std::nullopt;
        row = row * 10 + (name[i] - '0');
    }
    if (row < 1 || row > kSheetRows) return std::nullopt;
    return CellAddress{col - 1, static_cast<int>(row - 1)};
}

}  // namespace gridmont
