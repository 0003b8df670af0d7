// Internal: the state a book shares with its sheets and undo commands. It is
// the formula engine's view of the book (FormulaContext).
#pragma once

#include "common/SourceTexts.h"
#include "platform/book/Book.h"
#include "platform/book/Sheet.h"
#include "platform/book/UndoStack.h"
#include "platform/book/numberformat/FormatTable.h"

#include <map>
#include <memory>
#include <vector>

namespace gridmont {

struct BookCore : FormulaContext {
    BookCore();
    ~BookCore() override;

    TcxSSStyleCache styles;
    NumberFormatTable formats;  // the codes styles refer to by index
    StyleId defaultStyle = TcxSSStyleCache::kDefault;
    TcxSSPalette palette;
    bool bookProtected = false;
    bool date1904 = false;
    // The loaded file's texts that cells refer to by index (Sheet's source
    // slots); null when the load kept none.
    std::shared_ptr<const SourceTexts> sourceTexts;
    std::vector<TcxSSNameDefinition> names;
    std::vector<std::unique_ptr<TcxBookSheet>> sheets;
    int active = 0;
    std::unique_ptr<FormulaEngine> engine;
    UndoStack undo;
    int updateLevel = 0;
    bool changedInUpdate = false;
    bool inLoad = false;  // raw writes skip change tracking; a full recalc follows
    std::map<int, std::function<void(const BookChange&)>> observers;
    int nextObserver = 1;

    TcxBookSheet& sheetAt(int index);  // "Invalid page number"
    const TcxBookSheet& sheetAt(int index) const;
    int addSheet(std::string name, bool macro);
    std::unique_ptr<TcxBookSheet> takeSheet(int index);
    void insertSheet(int index, std::unique_ptr<TcxBookSheet> sheet);
    // Drops everything: no sheets, no names, default palette and styles kept.
    void clearAll();
    void resetToOneSheet();

    // A change happened: recalculates and tells observers now, or at the end
    // of the open update.
    void changed(const BookChange& change);
    void notify(const BookChange& change);

    // FormulaContext
    Value cellValue(int sheet, int col, int row) const override;
    void visitCells(int sheet, const CellRange& range, CellVisitor& visitor) const override;
    int sheetCount() const override { return static_cast<int>(sheets.size()); }
    std::string sheetName(int sheet) const override;
    int sheetIndex(std::string_view name) const override;
    int nameCount() const override { return static_cast<int>(names.size()); }
    std::string definedName(int index) const override;
    int nameIndex(std::string_view name) const override;
    std::optional<SheetRange> nameTarget(int index) const override;
    DateSystem dateSystem() const override { return date1904 ? DateSystem::Date1904 : DateSystem::Date1900; }
};

bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace gridmont
