/*
 * Maps each BookErrorCode to its fixed message text by a linear search of a constant table.
 */
#include "platform/book/BookTypes.h"

#include <array>
#include <utility>

namespace gridmont {

namespace {
// The book's messages, one per BookErrorCode.
constexpr std::array<std::pair<BookErrorCode, std::string_view>, 10> kBookErrors{{
    {BookErrorCode::InvalidFileName, "Invalid file %1 name"},
    {BookErrorCode::InvalidStreamFormat, "Invalid stream format"},
    {BookErrorCode::InvalidPageNumber, "Invalid page number"},
    {BookErrorCode::SheetCaptionInvalid, "Sheet caption invalid or already exist"},
    {BookErrorCode::ModifiedCellsMerged, "Some modified cells are merged"},
    {BookErrorCode::InvalidCellPosition, "Invalid cell position"},
    {BookErrorCode::LastSheet, "A book must keep at least one sheet"},
    {BookErrorCode::CellsOffSheet, "Cannot shift nonblank cells off the sheet"},
    {BookErrorCode::PasswordProtected, "The workbook is password-protected"},
}};
}  // namespace

// A code that no table entry lists falls back to the generic text "Spreadsheet error".
std::string_view bookErrorText(BookErrorCode code) {
    for (const auto& [c, text] : kBookErrors)
        if (c == code) return text;
    return "Spreadsheet error";
}

}  // namespace gridmont
