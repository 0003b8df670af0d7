// Internal: the book's undoable commands, one file each. A factory prepares
// the command's state (and refuses an impossible edit by throwing) before the
// undo stack runs its redo().
#pragma once

#include "platform/book/BookCore.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gridmont {

// Replaces cells: `after` holds the new content of the positions of
// `before`, listed in the same order (kind None removes a cell). Within an
// update, consecutive edits of one sheet become one step. Used for typed input, bold, cut,
// paste and cell formats.
std::unique_ptr<BookCommand> makeSetCells(std::string text, int sheet, std::vector<PlacedCell> before,
                                          std::vector<PlacedCell> after, CellRange area);

// Adds one cell edit to `tail` when it is a SetCells of the same sheet and
// text, applying it; false otherwise (the caller pushes a new command).
bool appendCellEdit(BookCore& core, BookCommand* tail, const std::string& text, int sheet, int col, int row,
                    CellData before, CellData after);

// Insert or delete over a rectangle with a shift mode. Throws
// "Some modified cells are merged" or "Cannot shift nonblank cells off the
// sheet" without changing anything.
std::unique_ptr<BookCommand> makeShiftCells(BookCore& core, int sheet, CellRange rect, ShiftMode mode, bool insert);

// Merged ranges after an insert/delete (exclusive right/bottom in and out);
// nullopt when the shift would cut through one of them.
std::optional<std::vector<CellRange>> shiftMerges(const std::vector<CellRange>& merges, CellRange rect, ShiftMode mode,
                                                  bool insert);

// Un-merges the merged ranges overlapping `rect`; nullptr when there are none.
std::unique_ptr<BookCommand> makeSplitMergedCells(BookCore& core, int sheet, CellRange rect);

std::unique_ptr<BookCommand> makeRenameSheet(BookCore& core, int sheet, std::string name);
std::unique_ptr<BookCommand> makeAddSheet(BookCore& core, std::string name);

}  // namespace gridmont
