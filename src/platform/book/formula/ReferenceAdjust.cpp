/*
 * Walks compiled formula tokens in place, stepping from each token byte past its operand with
 * ptg::operandSize, and rewrites only plain and 3-D cell and area references. offsetReferences
 * moves relative fields by a distance, as when a formula is copied elsewhere. adjustReferences
 * moves every reference on the shifted sheet through Shift::moveCell or Shift::moveArea after an
 * insert or delete. Both turn a reference that leaves the sheet or loses its target into the
 * matching error token, which keeps the operand bytes.
 */
#include "platform/book/formula/ReferenceAdjust.h"

#include "platform/book/formula/Tokens.h"

namespace gridmont {

void offsetReferences(std::span<std::uint8_t> code, int dCol, int dRow) {
    for (std::size_t i = 0; i < code.size(); i += 1 + ptg::operandSize(code.data() + i)) {
        const std::uint8_t t = code[i];
        const bool is3d = t == ptg::Ref3d || t == ptg::Area3d;
        if (t != ptg::Ref && t != ptg::Area && !is3d) continue;
        // The operand starts right after the token byte, or after the 2-byte sheet index for 3-D
        // tokens, so q points at the row field in both cases.
        std::uint8_t* q = code.data() + i + 1 + (is3d ? 2 : 0);
        if (t == ptg::Ref || t == ptg::Ref3d) {
            const std::uint16_t word = ptg::u16(q + 2);
            const int row = ptg::u16(q) + (word & ptg::kRowRelative ? dRow : 0);
            // The column is the low byte of the column word, and only fields whose relative bit is
            // set move: row 4 with kRowRelative and dRow = 3 becomes row 7.
            const int col = (word & 0xFF) + (word & ptg::kColRelative ? dCol : 0);
            if (!isSheetCell(col, row)) {
                // Only the token byte changes: RefErr has the same 4-byte operand as Ref (RefErr3d
                // 6 bytes, like Ref3d), so the loop's next step, read after this change, lands on
                // the same next token.
                code[i] = is3d ? ptg::RefErr3d : ptg::RefErr;
                continue;
            }
            ptg::putU16(q, static_cast<std::uint16_t>(row));
            // Keeps the relative bits and the other high bits of the word and replaces only the
            // column byte.
            ptg::putU16(q + 2, static_cast<std::uint16_t>((word & ~0xFF) | col));
            continue;
        }
        int r1 = ptg::u16(q), r2 = ptg::u16(q + 2);
        const std::uint16_t w1 = ptg::u16(q + 4), w2 = ptg::u16(q + 6);
        int c1 = w1 & 0xFF, c2 = w2 & 0xFF;
        // A whole column (rows 0 to the last) or a whole row keeps its extent on that axis, so a
        // reference to column A copied one row down still covers the whole column instead of
        // running off the sheet.
        const bool wholeColumns = r1 == 0 && r2 == kSheetRows - 1;
        const bool wholeRows = c1 == 0 && c2 == kSheetColumns - 1;
        if (!wholeColumns) {
            r1 += w1 & ptg::kRowRelative ? dRow : 0;
            r2 += w2 & ptg::kRowRelative ? dRow : 0;
        }
        if (!wholeRows) {
            c1 += w1 & ptg::kColRelative ? dCol : 0;
            c2 += w2 & ptg::kColRelative ? dCol : 0;
        }
        // If either corner leaves the sheet, the whole area becomes an error.
        if (!isSheetCell(c1, r1) || !isSheetCell(c2, r2)) {
            code[i] = is3d ? ptg::AreaErr3d : ptg::AreaErr;
            continue;
        }
        ptg::putU16(q, static_cast<std::uint16_t>(r1));
        ptg::putU16(q + 2, static_cast<std::uint16_t>(r2));
        ptg::putU16(q + 4, static_cast<std::uint16_t>((w1 & ~0xFF) | c1));
        ptg::putU16(q + 6, static_cast<std::uint16_t>((w2 & ~0xFF) | c2));
    }
}

bool adjustReferences(std::span<std::uint8_t> code, int formulaSheet, int sheet, const Shift& sh) {
    bool changedAny = false;
    std::uint8_t* c = code.data();
    for (std::size_t i = 0; i < code.size(); i += 1 + ptg::operandSize(c + i)) {
        std::uint8_t* p = c + i + 1;
        const std::uint8_t t = c[i];
        const bool is3d = t == ptg::Ref3d || t == ptg::Area3d;
        if (t != ptg::Ref && t != ptg::Area && !is3d) continue;
        // Tokens without a sheet index belong to the formula's own sheet; references to any other
        // sheet are left as they are.
        if ((is3d ? ptg::u16(p) : formulaSheet) != sheet) continue;
        std::uint8_t* q = is3d ? p + 2 : p;
        if (t == ptg::Ref || t == ptg::Ref3d) {
            const int row = ptg::u16(q);
            const std::uint16_t word = ptg::u16(q + 2);
            const int col = word & 0xFF;
            // Absolute and relative references move alike, because the token holds the target cell
            // itself. moveCell takes the coordinate along the shifted axis first. Only a changed
            // coordinate is written and counted: inserting 2 rows at 5 moves row 7 to 9 and leaves
            // row 3, and deleting rows 5..6 turns a reference to row 5 into RefErr.
            const auto moved = sh.rows ? sh.moveCell(row, col) : sh.moveCell(col, row);
            if (!moved) {
                c[i] = is3d ? ptg::RefErr3d : ptg::RefErr;
                changedAny = true;
            } else if (*moved != (sh.rows ? row : col)) {
                if (sh.rows) ptg::putU16(q, static_cast<std::uint16_t>(*moved));
                else ptg::putU16(q + 2, static_cast<std::uint16_t>((word & ~0xFF) | *moved));
                changedAny = true;
            }
        } else {
            const int r1 = ptg::u16(q), r2 = ptg::u16(q + 2);
            const std::uint16_t w1 = ptg::u16(q + 4), w2 = ptg::u16(q + 6);
            const int c1 = w1 & 0xFF, c2 = w2 & 0xFF;
            // Deleting rows 5..6 (start 5, count 2) shrinks an area over rows 4..8 to rows 4..6;
            // an area lying wholly inside the deleted rows becomes AreaErr.
            const auto moved = sh.rows ? sh.moveArea(r1, r2, c1, c2) : sh.moveArea(c1, c2, r1, r2);
            if (!moved) {
                c[i] = is3d ? ptg::AreaErr3d : ptg::AreaErr;
                changedAny = true;
            } else if (sh.rows && (moved->first != r1 || moved->second != r2)) {
                ptg::putU16(q, static_cast<std::uint16_t>(moved->first));
                ptg::putU16(q + 2, static_cast<std::uint16_t>(moved->second));
                changedAny = true;
            } else if (!sh.rows && (moved->first != c1 || moved->second != c2)) {
                ptg::putU16(q + 4, static_cast<std::uint16_t>((w1 & ~0xFF) | moved->first));
                ptg::putU16(q + 6, static_cast<std::uint16_t>((w2 & ~0xFF) | moved->second));
                changedAny = true;
            }
        }
    }
    return changedAny;
}

}  // namespace gridmont
