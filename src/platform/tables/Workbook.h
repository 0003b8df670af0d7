// A workbook as the table engine sees it: the values of every worksheet,
// read straight from the saved file (BIFF2 to BIFF8, flat or in a compound
// document), without the spreadsheet book. Cells are kept compact (16 bytes
// each) because a sheet may hold a million of them.
#pragma once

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
    union {
        double number;
        std::uint32_t index;
    };
    CellRecord() : number(0) {}
};
static_assert(sizeof(CellRecord) == 16);

struct Worksheet {
    std::string name;  // the sheet's name, unique without regard to case (a later repeat takes a suffix: "dup1")
    bool visible = true;  // false for a hidden sheet (BOUNDSHEET hsState)
    std::vector<CellRecord> cells;  // sorted by row, then column; no duplicates
};

struct Workbook {
    std::string path;
    int biffVersion = 0;    // 2, 3, 4, 5 or 8
    bool date1904 = false;  // DATEMODE: serial 0 is 1904-01-01
    std::uint16_t codePage = 1252;
    std::vector<std::string> strings;    // texts of Text cells (UTF-8)
    std::vector<Worksheet> worksheets;   // in sheet order; charts and macro sheets are left out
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
Workbook readWorkbook(std::span<const std::uint8_t> bytes, const std::string& path,
                      ReadMode mode = ReadMode::Values, const Progress* progress = nullptr);

}  // namespace gridmont::tables
