// A worksheet seen as a database table, the way the Jet engine shows it: the
// used area (farthest upper-left to farthest lower-right non-empty cell,
// blanks inside included), its first row as the column names and the rows
// below as records, one type family per column.
#pragma once

#include "platform/tables/Workbook.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace gridmont::tables {

// The type families of the Data Summary ("Numeric", "Date/Time", "Text",
// "Currency").
enum class FieldType : std::uint8_t { Numeric, DateTime, Text, Currency };

std::string_view fieldTypeText(FieldType type);
// The SQLite declared type that carries the family: "DOUBLE", "DATETIME",
// "TEXT", "CURRENCY"; and back (unknown or empty declarations: nullopt).
std::string_view declaredType(FieldType type);
bool fieldTypeFromDeclared(std::string_view decl, FieldType& out);

struct Field {
    std::string name;
    FieldType type = FieldType::Text;
    bool generated = false;  // "F<n>": the heading cell was empty
};

struct Table {
    std::string name;
    // Used area; empty when the sheet holds no value.
    bool empty = true;
    std::uint16_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<Field> fields;
    std::uint32_t recordCount = 0;  // rows below the heading row
    // The sheet's cells, row by row (borrowed from the Workbook).
    std::span<const CellRecord> cells;
    // The heading row's cells (a prefix of `cells`).
    std::size_t headingCells = 0;
};

// Builds the table of one worksheet; its name is the sheet's (see
// tableNamesOf for the names a connection gives).
Table makeTable(const Workbook& book, const Worksheet& sheet);

// Names that must differ without regard to case, as SQL names do: a name
// that repeats an earlier one takes the lowest numeric suffix that makes it
// unique ("Total", "total1").
class UniqueNames {
public:
    // Claims `name`; false when it (in any case) is taken already.
    bool take(const std::string& name);
    // `name`, or `name` with the lowest suffix not taken yet; claimed.
    std::string unique(const std::string& name);

private:
    std::unordered_set<std::string> used_;  // lower-case
};

// The table names of the worksheets, in sheet order: the sheet names, made
// unique as above (sheets "Dup" and "dup" are the tables Dup and dup1).
std::vector<std::string> tableNamesOf(const Workbook& book);

// A cell value as text: numbers in the shortest form that reads back to the
// same double ("1234.5", "42", "1E-07"), dates and times as
// "YYYY-MM-DD", "HH:MM:SS" or "YYYY-MM-DD HH:MM:SS" in the workbook's date
// system, "TRUE"/"FALSE", error texts ("#DIV/0!").
std::string cellText(const Workbook& book, const CellRecord& cell);
std::string numberText(double v);
// A date serial as text; false when it is no valid date (negative, too large).
bool dateText(double serial, bool date1904, std::string& out);

// A cell's value as its column of a table holds it: what a query returns
// (Database.cpp stores it so) and what the results grid shows.
// - Number: a number in a Numeric or Currency column, or a number that is no
//   date in a Date/Time column;
// - Integer: TRUE or FALSE in a column that is not Text, as 1 or 0;
// - Date: a valid date or time in a Date/Time column; `number` is its serial
//   in the 1900 date system whatever the workbook's, and queries see its
//   cellText ("YYYY-MM-DD");
// - Text: anything else, as its cellText: the workbook's string, or the
//   text made in `scratch` (a number or date in a Text column, an error).
struct TableValue {
    enum class Kind : std::uint8_t { Number, Integer, Date, Text };
    Kind kind = Kind::Text;
    double number = 0;
    std::string_view text;
};
TableValue tableValue(const Workbook& book, FieldType type, const CellRecord& cell, std::string& scratch);

}  // namespace gridmont::tables
