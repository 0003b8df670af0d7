// The spreadsheet book: sheets of cells with shared styles, merged ranges,
// column and row sizes, defined names, palette, an undo history and a
// formula engine. Qt-free: the BIFF8 reader and writer plug in through
// IcxBookFormat; a view follows changes through the observer list.
//
// Two faces:
//  - IcxSpreadSheetBook / IcxBookSheet: raw access for the reader (set values
//    exactly, no undo, no parsing of values) and for the writer (read-only
//    walk of the book).
//  - TcxSpreadSheetBook's own operations: what the shell does; every change
//    is one undoable command.
// Failures throw ESpreadSheetError (BookTypes.h) with fixed texts.
#pragma once

#include "platform/book/BookTypes.h"
#include "platform/book/StyleCache.h"
#include "platform/book/formula/Locale.h"
#include "platform/book/numberformat/FormatTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gridmont {

class SourceTexts;

// 56 colours, each a Windows colour value: red in the low byte, then green,
// blue and a zero byte (the byte order of a BIFF8 PALETTE entry).
using TcxSSPalette = std::array<std::uint32_t, 56>;
// The standard BIFF8 default palette every new book starts with.
const TcxSSPalette& defaultPalette();

// One sheet. Cell writes through this interface are raw: they are not undoable,
// do not recalculate (the book recalculates after a load / at endUpdate) and
// never parse values. Positions outside 0..255 x 0..65535 throw
// ESpreadSheetError(InvalidCellPosition).
class IcxBookSheet {
public:
    virtual ~IcxBookSheet() = default;

    virtual int index() const = 0;
    virtual const std::string& name() const = 0;  // UTF-8
    virtual bool visible() const = 0;
    virtual bool macroSheet() const = 0;

    // --- the reader's side --------------------------------------------
    // Sizes in pixels. A column/row given a size is no longer "default size".
    virtual void setColumnSize(int col, int pixels, bool locked, bool visible) = 0;
    virtual void setRowSize(int row, int pixels, bool locked, bool visible) = 0;
    // Marks a row's size as one its file did not set by hand (after setRowSize).
    virtual void setRowFitsCells(int row) = 0;
    virtual void setDefaultColumnWidth(int pixels) = 0;
    virtual void setDefaultRowHeight(int pixels) = 0;
    // Merges an inclusive rectangle; a one-cell rectangle is ignored.
    virtual void mergeRange(const CellRange& inclusive) = 0;
    // Used area as columns x rows (DIMENSIONS; the reader caps it).
    virtual void setExtent(int columns, int rows) = 0;
    virtual void setProtected(bool on) = 0;
    virtual void setDisplayFlags(bool showFormulas, bool showGridLines, bool showHeaders) = 0;
    virtual void setSelection(const CellRange& inclusive) = 0;

    // The cell's style (creates the cell: a styled blank when it had no value).
    virtual void setCellStyle(int col, int row, StyleId style) = 0;
    // Values, kept exactly as given. The cell is created when absent.
    virtual void setCellText(int col, int row, std::string_view text) = 0;  // never parsed
    // A text cell whose text is the book's source text `index`
    // (IcxSpreadSheetBook::setSourceTexts), kept undecoded until read.
    virtual void setCellSourceText(int col, int row, std::uint32_t index) = 0;
    virtual void setCellNumber(int col, int row, double value) = 0;
    virtual void setCellBoolean(int col, int row, bool value) = 0;
    virtual void setCellError(int col, int row, ErrorValue value) = 0;
    // A formula text ("=..."). Parsed by the formula engine; a text it cannot
    // parse is kept as the cell's formula text (shown, saved as text) with the
    // value #NAME!, so nothing read from a file is lost.
    virtual void setCellFormula(int col, int row, std::string_view formula) = 0;
    // A formula in the engine's compiled form (Tokens.h), built straight
    // from a file's tokens. False, and nothing changed, when the engine does
    // not take it as it is (FormulaEngine::setFormulaTokens): the caller then
    // gives the formula as text.
    virtual bool setCellFormulaTokens(int col, int row, std::span<const std::uint8_t> code) = 0;
    // The value the file stored for the cell's formula: a formula the engine
    // cannot calculate keeps it as its value, any other formula ignores it
    // (it is recalculated); a cell without a formula takes it as its value.
    virtual void setCellFormulaValue(int col, int row, const Value& value) = 0;
    // The cell's formula is the cell (rowOffset, colOffset) of an array
    // formula's range: it shows that element of the formula's result.
    virtual void setCellArrayElement(int col, int row, int rowOffset, int colOffset) = 0;
    // Text as the user typed it (typed-input rules of parseTypedInput: a cell
    // with format 49 keeps text; "=..." becomes a formula). ARRAY formulas of
    // the reader come this way too.
    virtual void setCellTyped(int col, int row, std::string_view text) = 0;
    // Clears the value; the cell stays as a styled blank.
    virtual void clearCellValue(int col, int row) = 0;

    // --- the writer's side and views -------------------------------------
    virtual bool isProtected() const = 0;
    virtual bool showFormulas() const = 0;
    virtual bool showGridLines() const = 0;
    virtual bool showHeaders() const = 0;
    virtual int defaultColumnWidth() const = 0;      // pixels
    virtual int defaultRowHeight() const = 0;        // pixels
    virtual std::pair<int, int> extent() const = 0;  // columns, rows
    virtual CellRange selection() const = 0;

    // Header entries: entries exist for 0..count-1; beyond, the default entry.
    virtual int columnEntryCount() const = 0;
    virtual int rowEntryCount() const = 0;
    virtual TcxSSHeaderEntry columnEntry(int col) const = 0;
    virtual TcxSSHeaderEntry rowEntry(int row) const = 0;
    // Size in pixels, the default size when the entry is of default size.
    virtual int columnWidth(int col) const = 0;
    virtual int rowHeight(int row) const = 0;

    // Every present cell, column by column, each column from the top down.
    virtual void forEachCell(const std::function<void(const TcxSSCellRec&)>& fn) const = 0;
    // The same walk for saving: a text cell whose text is still a source text
    // comes with SourceText set and Text empty, so nothing is decoded.
    virtual void forEachStoredCell(const std::function<void(const TcxSSCellRec&)>& fn) const = 0;
    // The cell at a position; nullopt when absent. Text views stay valid until
    // the sheet changes.
    virtual std::optional<TcxSSCellRec> cell(int col, int row) const = 0;
    // The cell's current value (formulas: their calculated result).
    virtual Value cellValue(int col, int row) const = 0;
    // The cell's style (the book's default style when the cell is absent).
    virtual const TcxSSCellStyleRec& cellStyle(int col, int row) const = 0;
    virtual StyleId cellStyleId(int col, int row) const = 0;
    // BIFF8 tokens of a formula cell (FormulaId of its TcxSSCellRec); empty
    // when the formula cannot be compiled (the writer then skips the cell).
    virtual std::vector<std::uint8_t> formulaTokens(std::uint32_t formulaId) const = 0;
    // Merged ranges in merge order (inclusive, as every CellRange).
    virtual const std::vector<CellRange>& mergedRanges() const = 0;
    // Number of present cells (styled blanks included).
    virtual std::size_t cellCount() const = 0;
};

// The book as the reader fills it and the writer reads it.
class IcxSpreadSheetBook {
public:
    virtual ~IcxSpreadSheetBook() = default;

    // --- the reader's side --------------------------------------------
    // Appends a sheet; returns its index. The name is taken as given (a file
    // may hold names the shell's rename would refuse).
    virtual int addSheet(std::string_view name, bool macroSheet) = 0;
    // Defines (or redefines) a name on a sheet's inclusive area.
    virtual void defineName(std::string_view name, int sheet, const CellRange& area) = 0;
    virtual void setProtected(bool on) = 0;
    virtual void setDefaultStyle(StyleId style) = 0;
    virtual void setPalette(const TcxSSPalette& palette) = 0;
    virtual void setSheetVisible(int sheet, bool visible) = 0;
    virtual void setDate1904(bool on) = 0;
    // The texts of the loaded file that cells may refer to by index
    // (setCellSourceText). Set once per load, before such cells.
    virtual void setSourceTexts(std::shared_ptr<const SourceTexts> texts) = 0;
    // Fonts and styles are interned here; cells take the returned StyleId.
    virtual TcxSSStyleCache& styles() = 0;
    // The number format codes styles refer to by index: a load starts with
    // none and the reader defines the file's FORMAT records here.
    virtual NumberFormatTable& numberFormats() = 0;

    // --- both ---------------------------------------------------------
    virtual int sheetCount() const = 0;
    // Throws ESpreadSheetError(InvalidPageNumber) for an index out of range.
    virtual IcxBookSheet& sheet(int index) = 0;
    virtual const IcxBookSheet& sheet(int index) const = 0;

    // --- the writer's side ----------------------------------------------
    virtual bool isProtected() const = 0;
    virtual const TcxSSCellStyleRec& defaultStyle() const = 0;
    virtual StyleId defaultStyleId() const = 0;
    virtual const TcxSSPalette& palette() const = 0;
    virtual const std::vector<TcxSSNameDefinition>& names() const = 0;
    // The add-in and user-defined functions the formulas call, in the order
    // of the formula engine (FormulaEngine::externalFunctions).
    virtual const std::vector<std::string>& externalFunctions() const = 0;
    virtual bool date1904() const = 0;
    virtual const TcxSSStyleCache& styles() const = 0;
    virtual const NumberFormatTable& numberFormats() const = 0;
    virtual const Locale& locale() const = 0;
    // The source texts set by the load; null when there are none.
    virtual const SourceTexts* sourceTexts() const = 0;
};

// What a load reports besides failure.
struct BookLoadResult {
    std::vector<std::string> warnings;  // non-fatal problems, for the log
};

// A file format the book loads and saves through (the BIFF8 reader/writer).
// The book owns the file handling; the format works on bytes and streams.
class IcxBookFormat {
public:
    virtual ~IcxBookFormat() = default;
    // Fills an empty book (one sheet removed: the reader adds its sheets) from
    // the file's bytes. Throws on any failure; the book turns that into
    // "Invalid stream format". `progress` may be empty.
    virtual BookLoadResult load(IcxSpreadSheetBook& book, std::span<const std::uint8_t> bytes,
                                const TcxProgressEvent& progress) = 0;
    // The same load for bytes that `owner` keeps alive: the format may hand
    // `owner` to the book (source texts read from the bytes later).
    // NOLINTNEXTLINE(performance-unnecessary-value-param): overrides keep `owner`
    virtual BookLoadResult loadShared(IcxSpreadSheetBook& book, std::shared_ptr<const void> owner,
                                      std::span<const std::uint8_t> bytes, const TcxProgressEvent& progress) {
        (void)owner;
        return load(book, bytes, progress);
    }
    // Writes the whole book to `out`. Throws on failure.
    virtual void save(const IcxSpreadSheetBook& book, std::ostream& out, const TcxProgressEvent& progress) = 0;
};

// Insert/delete modes: ShiftMode of the formula engine (0 shift
// horizontally, 1 vertically, 2 whole columns, 3 whole rows).

// Copied cells: the tab-separated text other programs read (rows ended by
// CR LF) and our own richer form (values, formulas and styles).
struct TcxClipboardData {
    std::string text;
    std::string cells;  // opaque; empty when the data came from elsewhere
    bool empty() const { return text.empty() && cells.empty(); }
};
inline constexpr std::string_view kClipboardCellsMime = "application/x-gridmont-cells";

// What the cell-format dialog changes: every set field is applied to each
// selected cell's style, the rest of the style stays.
struct TcxCellFormatChange {
    std::optional<std::uint16_t> format;    // a format index of the book
    std::optional<std::string> formatCode;  // or a code: the book finds or adds its index

    std::optional<TcxHorzTextAlign> horzTextAlign;
    std::optional<TcxVertTextAlign> vertTextAlign;
    std::optional<bool> wordBreak;
    std::optional<bool> locked;
    std::optional<TcxSSFontRec> font;
    std::optional<TcxSSFillStyle> fillStyle;
    std::optional<std::uint16_t> fillForeground;
    std::optional<std::uint16_t> fillBackground;
    std::array<std::optional<TcxSSCellBorder>, 4> borders;  // left, top, right, bottom
};

// A change observers are told about (after it happened; within an update,
// one Reset at its end instead).
struct BookChange {
    enum class Kind { Cells, Structure, Sheets, Selection, Reset };
    Kind kind = Kind::Reset;
    int sheet = -1;
    CellRange area;
};

class TcxSpreadSheetBook : public IcxSpreadSheetBook {
public:
    // A new book holds one empty sheet "Sheet1".
    TcxSpreadSheetBook();
    ~TcxSpreadSheetBook() override;
    TcxSpreadSheetBook(const TcxSpreadSheetBook&) = delete;
    TcxSpreadSheetBook& operator=(const TcxSpreadSheetBook&) = delete;

    // --- load and save ----------------------------------------------------
    // "Invalid file %1 name" (the path) when the file does not exist; "Invalid stream
    // format" when the format throws (the book is left with one empty sheet).
    // On success: first visible sheet active, formulas
    // recalculated, undo history empty. OnProgress reports 0..100.
    void loadFromFile(const std::string& path, IcxBookFormat& format);
    // `owner`, when given, keeps `bytes` alive: the book may then keep the
    // file's texts undecoded in them.
    void loadFromBytes(std::span<const std::uint8_t> bytes, IcxBookFormat& format,
                       std::shared_ptr<const void> owner = nullptr);
    // Writes to a temporary file in the target's folder and renames it over
    // the target only when complete: on failure the previous file is untouched,
    // no partial file remains, the undo history and modified state stay.
    // On success the undo history is emptied.
    void saveToFile(const std::string& path, IcxBookFormat& format);
    void saveToStream(std::ostream& out, IcxBookFormat& format);
    TcxProgressEvent OnProgress;

    // --- updates and undo ---------------------------------------------------
    // Nested. While an update is open, observers are not called and formulas
    // are not recalculated; commands done inside it become ONE undo step when
    // the outermost endUpdate runs.
    void beginUpdate();
    void endUpdate();
    bool updating() const;
    // The formula engine (for views that show formula texts, and tests).
    FormulaEngine& formulaEngine();

    int undoCount() const;
    int redoCount() const;
    // Steps to undo, or an unrecorded update done.
    bool isModified() const;
    // Name of the next undo/redo step ("Insert Rows", …); empty when none.
    std::string undoText() const;
    std::string redoText() const;
    void undo();
    void redo();
    void clearUndo();
    // An update whose commands, and those before it, cannot be undone while
    // the book stays modified (until it is saved, loaded or its history
    // cleared): for an import, whose styles, sizes and merged ranges are no
    // undoable edits, so that undoing its cell writes would leave a
    // half-styled book. Ended by endUpdate().
    void beginUnrecordedUpdate();

    // --- sheets -------------------------------------------------------------
    int activeSheetIndex() const;
    void setActiveSheet(int index);  // "Invalid page number"
    IcxBookSheet& activeSheet();
    // Same as sheet(): "Invalid page number" when out of range.
    IcxBookSheet& sheetByIndex(int index) { return sheet(index); }
    // "Sheet caption invalid or already exist" for an empty name, a name
    // longer than 31 characters or holding : \ / ? * [ ], or one that another
    // sheet has (case-insensitive). Undoable.
    void renameSheet(int index, std::string_view caption);
    // Appends a sheet with a caption (checked like rename); undoable.
    int appendSheet(std::string_view caption);

    // --- cells (all undoable) -----------------------------------------------
    // Typed input (parseTypedInput); formulas are parsed by the engine.
    void setCellText(int sheet, int col, int row, std::string_view text);
    void setCellBold(int sheet, int col, int row, bool bold);
    // The text shown for a cell under its number format, General numbers
    // with up to 15 significant digits (as in a column wide enough).
    std::string displayText(int sheet, int col, int row) const;
    // The same with the format's colour and fill; General numbers take at
    // most `generalWidth` characters (FormatOptions).
    FormattedText displayValue(int sheet, int col, int row, int generalWidth) const;
    // The text an editor starts with: the formula text, or the value as typed.
    std::string editText(int sheet, int col, int row) const;
    Value cellValue(int sheet, int col, int row) const;

    // --- selection (not undoable) --------------------------------------------
    void selectCell(int sheet, int col, int row);
    void setSelection(int sheet, const CellRange& rect);
    CellRange selection(int sheet) const;

    // --- editing commands (undoable) ----------------------------------------
    // "Some modified cells are merged" (sheet unchanged) when a mode 0/1 shift
    // would cut through a merged range; "Cannot shift nonblank cells off the
    // sheet" when an insert would push cells beyond column IV or row 65536.
    // Whole rows/columns (modes 2, 3) grow or shrink merged ranges they cross.
    void insertCells(int sheet, const CellRange& rect, ShiftMode mode);
    void deleteCells(int sheet, const CellRange& rect, ShiftMode mode);
    // Un-merges every merged range that overlaps the rectangle.
    void splitMergedCells(int sheet, const CellRange& rect);
    CellRange mergedRangeAt(int sheet, int col, int row) const;  // inclusive; the cell itself when not merged
    TcxClipboardData copy(int sheet, const CellRange& rect) const;
    // Copy, then clear the cells' values (styles stay).
    TcxClipboardData cut(int sheet, const CellRange& rect);
    // Pastes with the first cell at (col, row): our own form when present,
    // else the text (tab = next column, CR with optional LF = next row).
    // Formulas of our own form move their relative references by the
    // distance from the copied cells (FormulaEngine::movedFormula). The
    // pasted rectangle becomes the selection. Nothing to paste changes
    // nothing and adds no undo step. Returns the rectangle pasted (empty
    // data: nullopt).
    std::optional<CellRange> paste(int sheet, int col, int row, const TcxClipboardData& data);
    void applyCellFormat(int sheet, const CellRange& rect, const TcxCellFormatChange& change);

    // Recalculates every formula (normally automatic after edits and loads).
    void recalculate();

    // --- settings -------------------------------------------------------------
    // Separators come from the program-wide setting (currentLocale()).
    TcxSSFontRec defaultCellFont;  // "MS Sans Serif" 10 pt
    TcxSSFontRec headerFont{"Arial", kColorWindowText, 0, 1, 10};
    int rowHeaderWidth = 40;

    // --- observers ------------------------------------------------------------
    using Observer = std::function<void(const BookChange&)>;
    int addObserver(Observer fn);
    void removeObserver(int id);

    // --- IcxSpreadSheetBook ---------------------------------------------------
    int addSheet(std::string_view name, bool macroSheet) override;
    void defineName(std::string_view name, int sheet, const CellRange& area) override;
    void setProtected(bool on) override;
    void setDefaultStyle(StyleId style) override;
    void setPalette(const TcxSSPalette& palette) override;
    void setSheetVisible(int sheet, bool visible) override;
    void setDate1904(bool on) override;
    void setSourceTexts(std::shared_ptr<const SourceTexts> texts) override;
    TcxSSStyleCache& styles() override;
    NumberFormatTable& numberFormats() override;
    int sheetCount() const override;
    IcxBookSheet& sheet(int index) override;
    const IcxBookSheet& sheet(int index) const override;
    bool isProtected() const override;
    const TcxSSCellStyleRec& defaultStyle() const override;
    StyleId defaultStyleId() const override;
    const TcxSSPalette& palette() const override;
    const std::vector<TcxSSNameDefinition>& names() const override;
    const std::vector<std::string>& externalFunctions() const override;
    bool date1904() const override;
    const TcxSSStyleCache& styles() const override;
    const NumberFormatTable& numberFormats() const override;
    const Locale& locale() const override;
    const SourceTexts* sourceTexts() const override;

    struct Impl;

private:
    void formatCells(int sheet, CellRange rect, const TcxCellFormatChange& change, const char* text);
    const TcxSSFontRec* cellStyleFont(int sheet, int col, int row) const;
    void finishQuietUpdate();

    std::unique_ptr<Impl> d_;
};

}  // namespace gridmont
