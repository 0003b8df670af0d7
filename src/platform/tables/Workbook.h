// A workbook as the table engine sees it: the values of every worksheet,
// read straight from the saved file (BIFF2 to BIFF8, flat or in a compound
// document), without the spreadsheet book. Cells are kept compact (16 bytes
// each) because a sheet may hold a million of them.
#pragma once

#include "biff/records/StyleRecords.h"
#include "platform/book/numberformat/FormatCode.h"
#include "platform/tables/Progress.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gridmont::tables {

enum class CellKind : std::uint8_t { Number, Text, Bool, Error };

// What a cell's number format says about its number, as the table engine
// types its columns: a plain number, a date or time, or an amount of money.
enum class FormatClass : std::uint8_t { Number, Date, Currency };

// The family of a format kind of the number format engine: dates, times and
// elapsed times are dates; a number with a currency symbol is currency.
inline FormatClass formatClass(FormatKind kind) {
    switch (kind) {
    case FormatKind::Date:
    case FormatKind::Time:
    case FormatKind::Elapsed: return FormatClass::Date;
    case FormatKind::Currency: return FormatClass::Currency;
    default: return FormatClass::Number;
    }
}

// One non-empty cell. `index` is the string's position in Workbook::strings
// (Text), 0/1 (Bool) or the BIFF error code (Error).
struct CellRecord {
    std::uint16_t row = 0;
    std::uint16_t col = 0;
    CellKind kind = CellKind::Number;
    FormatClass format = FormatClass::Number;
    // The cell's style: its XF index into Workbook::looks' styles (BIFF2: a
    // style made of the cell's own attributes).
    std::uint16_t xf = 0;
    union {
        double number;
        std::uint32_t index;
    };
    CellRecord() : number(0) {}
};
static_assert(sizeof(CellRecord) == 16);

// What a workbook stores of its look besides the values, kept for the
// import of older workbooks into the book: number format codes, fonts and
// cell styles (XF), and per sheet the column widths, row heights, hidden
// rows and columns and merged ranges. (Excel 97 workbooks are opened by the
// book's own reader; a file the probe calls older may still hold BIFF8
// records.)
struct Look {
    // FORMAT records by index (BIFF2-4: their position; BIFF5: their id).
    std::vector<biff::FormatRecord> formats;
    biff::StyleTables styles;  // fonts and one cell style per XF
    // BIFF2 cells that name no XF: the styles their attribute bytes give,
    // as CellRecord::xf kAttributeStyle + position.
    std::vector<biff::CellStyleRecord> attributeStyles;
    // The file's own colours (PALETTE) for colour indexes 8 onwards; empty
    // when it keeps the standard ones.
    std::vector<std::uint32_t> palette;
};
inline constexpr std::uint16_t kAttributeStyle = 0x8000;

struct ColumnLook {
    std::uint16_t first = 0, last = 0;  // inclusive
    std::uint16_t width = 0;            // 1/256 of a character
    bool hidden = false;
};

struct RowLook {
    std::uint16_t row = 0;
    std::uint16_t height = 0;  // twips
    bool custom = false;       // set by hand, not fitted to the cells
    bool hidden = false;
};

// Styled cells without a value (BLANK, MULBLANK; a BIFF2 BLANK with its
// attributes): neighbours in one row with one style, as one run.
struct BlankLook {
    std::uint16_t row = 0;
    std::uint16_t first = 0, last = 0;  // columns, inclusive
    std::uint16_t xf = 0;               // as CellRecord::xf
};

struct MergeLook {
    std::uint16_t top = 0, bottom = 0, left = 0, right = 0;  // inclusive
};

struct SheetLook {
    int look = -1;  // index into Workbook::looks; -1 none
    std::vector<ColumnLook> columns;
    std::vector<RowLook> rows;
    std::vector<MergeLook> merges;
    std::vector<BlankLook> blanks;
    int defaultColumnWidth = -1;  // DEFCOLWIDTH, characters
    int standardWidth = -1;       // STANDARDWIDTH, 1/256 of a character
    int defaultRowHeight = -1;    // DEFAULTROWHEIGHT, twips
};

struct Worksheet {
    std::string name;     // the sheet's name, unique without regard to case (a later repeat takes a suffix: "dup1")
    bool visible = true;  // false for a hidden sheet (BOUNDSHEET hsState)
    std::vector<CellRecord> cells;  // sorted by row, then column; no duplicates
    SheetLook look;
};

struct Workbook {
    std::string path;
    int biffVersion = 0;    // 2, 3, 4, 5 or 8
    bool date1904 = false;  // DATEMODE: serial 0 is 1904-01-01
    std::uint16_t codePage = 1252;
    std::vector<std::string> strings;   // texts of Text cells (UTF-8)
    std::vector<Worksheet> worksheets;  // in sheet order; charts and macro sheets are left out
    std::vector<Look> looks;            // the style tables the sheets refer to
};

// Reads the workbook at `path`. Throws TableError naming the file: CannotOpen,
// NotWorkbook, Encrypted or Broken. Never reads outside the file's bytes.
// NamesOnly reads the sheet directory and leaves every sheet without cells.
// `progress` (may be null) hears of the Reading step and may stop it
// (Progress.h).
enum class ReadMode : std::uint8_t { Values, NamesOnly };
Workbook readWorkbook(const std::string& path, ReadMode mode = ReadMode::Values, const Progress* progress = nullptr);

// The same over bytes already in memory; `path` is used in messages and, for
// a single-sheet BIFF2-4 file, for the sheet name (the file's base name).
Workbook readWorkbook(std::span<const std::uint8_t> bytes, const std::string& path, ReadMode mode = ReadMode::Values,
                      const Progress* progress = nullptr);

}  // namespace gridmont::tables
