// Internal: the content side of the shell's cell edits: typed input into a
// cell, restyling, and the two clipboard forms (tab-separated text and our
// own cell list).
#pragma once

#include "platform/book/BookCore.h"

#include <optional>
#include <string_view>
#include <vector>

namespace gridmont {

// The cell `before` becomes after the user types `text` into it.
CellData typedCell(BookCore& core, const CellData& before, std::string_view text);
// The style `style` changed by a format-dialog change.
StyleId restyle(BookCore& core, StyleId style, const TcxCellFormatChange& change);

TcxClipboardData copyCells(const TcxSpreadSheetBook& book, const BookCore& core, int sheet, CellRange r);

struct PastedCells {
    std::vector<PlacedCell> after;
    CellRange area;
};
// What pasting `data` with its first cell at (col, row) puts into the sheet;
// nullopt when there is nothing usable.
std::optional<PastedCells> pastedCells(TcxSpreadSheetBook& book, BookCore& core, TcxBookSheet& sheet, int col, int row,
                                       const TcxClipboardData& data);

// Tab-separated text <-> rows of fields. Fields holding a tab, a line break or
// a double quote are quoted with doubled inner quotes, as other spreadsheets do.
std::string joinClipboardText(const std::vector<std::vector<std::string>>& rows);
std::vector<std::vector<std::string>> splitClipboardText(std::string_view text);

}  // namespace gridmont
