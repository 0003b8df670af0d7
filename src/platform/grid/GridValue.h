// The values of the results grid: what one cell, group value or summary holds,
// typed as the table engine returns it (a date is a date, currency is
// currency), and the texts the grid shows for them.
#pragma once

#include "platform/tables/Table.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gridmont::grid {

// A column's type family, as the table engine gives it.
using ColumnType = tables::FieldType;

enum class ValueKind : std::uint8_t { Null, Number, Date, Currency, Text };

// One value. `number` holds a Number, a Currency amount or a Date as serial
// days in the 1900 date system (1900-01-01 is 1, with Excel's 1900-02-29 as
// 60, the time of day as the fraction), so an exporter can write it as
// Excel stores dates. `text` is a view into the grid's data and stays valid
// while the data it came from lives.
struct GridValue {
    ValueKind kind = ValueKind::Null;
    double number = 0;
    std::string_view text;

    bool isNull() const { return kind == ValueKind::Null; }
    bool isNumeric() const {
        return kind == ValueKind::Number || kind == ValueKind::Currency || kind == ValueKind::Date;
    }

    static GridValue null() { return {}; }
    static GridValue ofNumber(double v) { return {ValueKind::Number, v, {}}; }
    static GridValue ofDate(double serial) { return {ValueKind::Date, serial, {}}; }
    static GridValue ofCurrency(double v) { return {ValueKind::Currency, v, {}}; }
    static GridValue ofText(std::string_view s) { return {ValueKind::Text, 0, s}; }
};

bool operator==(const GridValue& a, const GridValue& b);

// A value that owns its text: filter operands and checked values.
struct OwnedValue {
    ValueKind kind = ValueKind::Null;
    double number = 0;
    std::string text;

    OwnedValue() = default;
    explicit OwnedValue(const GridValue& v) : kind(v.kind), number(v.number), text(v.text) {}
    GridValue view() const { return {kind, number, text}; }
};

// The order of the grid: nulls first, then numbers, currency and dates by
// value, then texts (case-insensitive for ASCII letters, then by code point,
// so that equal texts differing only in case still sort in a fixed order).
// Negative, zero or positive.
int compareValues(const GridValue& a, const GridValue& b);
// Case-insensitive for ASCII letters, then bytewise (UTF-8 keeps code point order).
int compareText(std::string_view a, std::string_view b);
// True when `text` begins with `prefix`, ASCII letters compared case-insensitively.
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool containsNoCase(std::string_view text, std::string_view part);

// Date serials (1900 date system) from and to the engine's date texts
// "YYYY-MM-DD", "HH:MM:SS" and "YYYY-MM-DD HH:MM:SS" (also "YYYY-MM-DD HH:MM").
// False for anything else or a date outside 1900-01-01 .. 9999-12-31.
bool parseDateText(std::string_view text, double& serial);
// The text of a serial: the date, and the time when it has one ("2024-03-01",
// "2024-03-01 12:30:00"); a serial below 1 is a time of day alone.
std::string dateSerialText(double serial);

// Display texts of the grid:
// - numbers in their shortest exact form ("1234.5", "1E-07");
// - currency with its symbol, thousands grouped and two decimals ("$1,234.50", "-$3.00");
// - dates as dateSerialText;
// - texts as they are, null as "".
std::string numberDisplay(double v);
std::string currencyDisplay(double v);
std::string displayText(const GridValue& v);
// A computed number (an average, a sum of fractions) rounded to 15
// significant digits, so that 0.1 + 0.2 shows as 0.3.
std::string roundedNumberDisplay(double v);

// A typed value from what a user typed for a column of the given type:
// numbers ("1234.5", "-3", "1,234.5", "1E3"), currency ("$1,234.50", "12.5"),
// dates ("2024-03-01", "2024-03-01 12:00:00", "12:00:00"), texts as typed.
// An empty text is null. False when the text does not fit the type.
bool parseValue(ColumnType type, std::string_view text, OwnedValue& out);

}  // namespace gridmont::grid
