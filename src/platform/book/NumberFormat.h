// Number texts, typed input and the display text of values under the
// built-in number formats 0..49, 164 ("dd/mm/yy") and 165 ("dd\.mmmm\.yy").
#pragma once

#include "platform/book/formula/Locale.h"
#include "platform/book/formula/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gridmont {

inline constexpr std::uint16_t kFormatGeneral = 0;
inline constexpr std::uint16_t kFormatText = 49;
inline constexpr std::uint16_t kFormatShortDate = 164;  // "dd/mm/yy"
inline constexpr std::uint16_t kFormatLongDate = 165;   // "dd\.mmmm\.yy"

// numberText() (formula/Value.h) gives the general 15-significant-digit text.

// The writer's text-to-number test: the text is not empty, does not end in
// 'E' or 'e', is as a whole a decimal number (blanks around it, optional sign,
// digits with at most one decimal separator, optional exponent) and its
// magnitude does not exceed 1.7e308. Returns the nearest double.
std::optional<double> textToNumber(std::string_view text, char decimalSeparator);

// The BIFF8 format string of a built-in format number; empty when unknown.
std::string_view builtinFormatString(std::uint16_t format);

// Whether a built-in format shows a date and/or time.
bool isDateFormat(std::uint16_t format);

// Display text of a value under a number format (texts, booleans and errors
// show as themselves; numbers follow the format).
std::string formatValue(const Value& value, std::uint16_t format, const Locale& locale,
                        bool date1904);

// Serial day numbers <-> calendar dates. The 1900 system counts the
// non-existent 29 February 1900 (serial 60) as Excel does; serial 0 is
// 0 January 1900. The 1904 system starts at 1 January 1904 = 0.
struct CivilDate {
    int year = 1900;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};
std::optional<double> dateToSerial(const CivilDate& date, bool date1904);
std::optional<CivilDate> serialToDate(double serial, bool date1904);

// What typed input becomes: the value, and a number format the cell should
// take when it still has the General format (e.g. 14 for a date, 9/10 for a
// percentage); nullopt keeps the cell's format.
struct TypedInput {
    Value value;
    std::optional<std::uint16_t> format;
    bool formula = false;  // text starts with '=' (and is longer than "="): a formula text
};

// Interprets text typed into a cell with number format `cellFormat`:
// format 49 keeps every text as text; "=..." is a formula; numbers with
// the locale's decimal separator and optional thousands grouping, a leading
// or trailing '%', dates d/m/yyyy, d.m.yyyy, yyyy-mm-dd and times h:mm[:ss],
// TRUE/FALSE (any case) and the error texts become values; the rest is text.
// An apostrophe at the start forces text (and is dropped).
TypedInput parseTypedInput(std::string_view text, std::uint16_t cellFormat, const Locale& locale,
                           bool date1904);

}  // namespace gridmont
