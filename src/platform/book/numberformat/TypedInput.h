// What text typed (or pasted, or imported) into a cell becomes, and the
// writer's text-to-number test.
#pragma once

#include "platform/book/formula/Locale.h"
#include "platform/book/formula/Value.h"
#include "platform/book/numberformat/FormatCode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gridmont {

// The writer's text-to-number test: the text is not empty, does not end in
// 'E' or 'e', is as a whole a decimal number (blanks around it, optional sign,
// digits with at most one decimal separator, optional exponent) and its
// magnitude does not exceed 1.7e308. Returns the nearest double.
std::optional<double> textToNumber(std::string_view text, char decimalSeparator);

// What typed input becomes: the value, and a built-in number format the
// cell should take when its format is General (e.g. 14 for a date, 9/10 for
// a percentage); nullopt keeps the cell's format.
struct TypedInput {
    Value value;
    std::optional<std::uint16_t> format;
    bool formula = false;  // text starts with '=' (and is longer than "="): a formula text
};

// The longest text read as a date or time: anything longer is not one, so
// a long text costs one look, not one per blank in it.
inline constexpr std::size_t kMaxDateTimeText = 64;

// Interprets text typed into a cell whose format is of kind `cellFormat`:
// a text format ("@") keeps every text as text; "=..." is a formula; numbers
// with the locale's decimal separator and optional thousands grouping, a
// leading or trailing '%', dates d/m/yyyy, d.m.yyyy, yyyy-mm-dd, d-mmm-yyyy
// and times h:mm[:ss] [AM/PM], TRUE/FALSE (any case) and the error texts
// become values; the rest is text. An apostrophe at the start forces text
// (and is dropped). Takes time linear in the text's length.
TypedInput parseTypedInput(std::string_view text, FormatKind cellFormat, const Locale& locale, bool date1904);

// The text an editor starts with for a number shown under a format of kind
// `kind`: dates and times as typed input reads them back ("31/12/2007",
// "31/12/2007 13:30:00", "13:30:00"), other numbers in full.
std::string numberEditText(double value, FormatKind kind, const Locale& locale, bool date1904);

}  // namespace gridmont
