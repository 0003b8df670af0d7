// What a cell's number format says about its number: a plain number, a date
// or time, or an amount of money. The table engine types its columns by it.
#pragma once

#include <cstdint>
#include <string_view>

namespace gridmont::tables {

enum class FormatClass : std::uint8_t { Number, Date, Currency };

// Classifies a format code ("#,##0.00", "dd/mm/yyyy", "\"$\"#,##0_)") by
// what the number format engine makes of its first section: dates, times
// and elapsed times are dates; a number with a currency symbol is currency.
FormatClass classifyFormatCode(std::string_view code);

// The class of a built-in format of BIFF5/BIFF8 that the file did not store
// ([MS-XLS] 2.4.126 FORMAT: ids 0-49 and the East Asian date ids).
FormatClass classifyBuiltinFormat(std::uint16_t id);

}  // namespace gridmont::tables
