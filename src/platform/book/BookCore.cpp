/*
 * Holds the state a book shares with its sheets and formula engine, and answers the engine's
 * questions about sheets, cells and defined names. Sheets live in an owning vector, and each
 * position must match the sheet's own index, so taking or inserting a sheet renumbers every sheet
 * after it. Edits report through changed(), which recalculates and then calls the observers, or
 * only marks a change pending while an update is open. The engine is built over this object, so
 * clearAll() replaces it together with the sheets.
 */
#include "platform/book/BookCore.h"

#include <algorithm>
#include <cctype>

namespace gridmont {

// Lengths are compared first, so the byte-wise pass never reads past b; each byte goes through
// unsigned char because std::tolower takes only non-negative values or EOF.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The engine gets this object as its FormulaContext; it is declared after sheets and names, so
// those members already exist when it is built.
BookCore::BookCore() : palette(defaultPalette()), engine(std::make_unique<FormulaEngine>(*this)) {}

BookCore::~BookCore() {
    // Sheets refer to the engine's formulas; drop them first.
    sheets.clear();
}

// Throws InvalidPageNumber, with the index as the detail, for any index outside 0 to sheet count
// minus one.
TcxBookSheet& BookCore::sheetAt(int index) {
    if (index < 0 || index >= static_cast<int>(sheets.size()))
        throw ESpreadSheetError::because(BookErrorCode::InvalidPageNumber, "sheet " + std::to_string(index));
    return *sheets[index];
}

// Uses the same bounds check and error as the non-const overload.
const TcxBookSheet& BookCore::sheetAt(int index) const { return const_cast<BookCore*>(this)->sheetAt(index); }

int BookCore::addSheet(std::string name, bool macro) {
    const int index = static_cast<int>(sheets.size());
    // The new sheet's index is the vector size before the push, so it is appended as the last
    // sheet.
    sheets.push_back(std::make_unique<TcxBookSheet>(*this, index, std::move(name), macro));
    return index;
}

// Expects 0 <= index < sheet count. Later sheets move down one place and are renumbered. If active
// pointed past the new end it moves to the new last sheet: with sheets 0..2 and active 2, taking
// sheet 2 leaves active 1.
std::unique_ptr<TcxBookSheet> BookCore::takeSheet(int index) {
    std::unique_ptr<TcxBookSheet> s = std::move(sheets[index]);
    sheets.erase(sheets.begin() + index);
    for (int i = index; i < static_cast<int>(sheets.size()); ++i) sheets[i]->setIndex(i);
    if (active >= static_cast<int>(sheets.size())) active = static_cast<int>(sheets.size()) - 1;
    return s;
}

// Inserting at k moves sheets k and later up one place and renumbers them; active is not adjusted.
void BookCore::insertSheet(int index, std::unique_ptr<TcxBookSheet> sheet) {
    sheets.insert(sheets.begin() + index, std::move(sheet));
    for (int i = index; i < static_cast<int>(sheets.size()); ++i) sheets[i]->setIndex(i);
}

// Sheets are dropped before the engine is rebuilt, in the same order as the destructor. The style
// cache is left alone, while names, number formats, palette, flags and source texts are reset and
// active returns to 0.
void BookCore::clearAll() {
    sheets.clear();
    engine = std::make_unique<FormulaEngine>(*this);
    names.clear();
    palette = defaultPalette();
    bookProtected = false;
    date1904 = false;
    sourceTexts.reset();
    defaultStyle = TcxSSStyleCache::kDefault;
    formats.clear();
    active = 0;
}

// Starts from clearAll(), resets the format table, then adds one ordinary sheet named Sheet1 at
// index 0.
void BookCore::resetToOneSheet() {
    clearAll();
    formats.reset();
    addSheet("Sheet1", false);
}

// While updateLevel is above zero, this only records that a change is pending, with no
// recalculation and no notification. Otherwise the engine recalculates first, so observers see
// computed results.
void BookCore::changed(const BookChange& change) {
    if (updateLevel > 0) {
        changedInUpdate = true;
        return;
    }
    engine->recalculate();
    notify(change);
}

void BookCore::notify(const BookChange& change) {
    // Observers may remove themselves while being called.
    auto copy = observers;
    // Because the loop walks a copy, an observer removed during the loop may still be called this
    // round, and one added during it waits for the next change; empty functions are skipped.
    for (auto& [id, fn] : copy)
        if (fn) fn(change);
}

// An out-of-range sheet gives an empty value, and so does a formula cell; only stored constants
// come back from here.
Value BookCore::cellValue(int sheet, int col, int row) const {
    if (sheet < 0 || sheet >= static_cast<int>(sheets.size())) return {};
    const TcxBookSheet& s = *sheets[sheet];
    if (s.kindAt(col, row) == CellKind::Formula) return {};
    return s.cellValue(col, row);
}

void BookCore::visitCells(int sheet, const CellRange& range, CellVisitor& visitor) const {
    if (sheet < 0 || sheet >= static_cast<int>(sheets.size())) return;
    sheets[sheet]->visitCells(range, visitor);
}

std::string BookCore::sheetName(int sheet) const {
    if (sheet < 0 || sheet >= static_cast<int>(sheets.size())) return {};
    return sheets[sheet]->name();
}

// Returns the first case-insensitive match, or -1 when no sheet has that name.
int BookCore::sheetIndex(std::string_view name) const {
    for (int i = 0; i < static_cast<int>(sheets.size()); ++i)
        if (equalsNoCase(sheets[i]->name(), name)) return i;
    return -1;
}

std::string BookCore::definedName(int index) const {
    if (index < 0 || index >= static_cast<int>(names.size())) return {};
    return names[index].Name;
}

int BookCore::nameIndex(std::string_view name) const {
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        if (equalsNoCase(names[i].Name, name)) return i;
    return -1;
}

// Empty for an index outside the name list, for a name whose sheet is outside the book, or for a
// name whose area is kNoTarget.
std::optional<SheetRange> BookCore::nameTarget(int index) const {
    if (index < 0 || index >= static_cast<int>(names.size())) return std::nullopt;
    const TcxSSNameDefinition& n = names[index];
    if (n.Sheet < 0 || n.Sheet >= static_cast<int>(sheets.size()) || !n.hasTarget()) return std::nullopt;
    return SheetRange{n.Sheet, n.Area};
}

}  // namespace gridmont
