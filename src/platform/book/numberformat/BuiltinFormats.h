// The built-in number formats 0..49 of BIFF8 ([MS-XLS] 2.4.126), which a
// file refers to by number without storing their codes.
#pragma once

#include <cstdint>
#include <string_view>

namespace gridmont {

enum class FormatKind : std::uint8_t;  // FormatCode.h

inline constexpr std::uint16_t kFormatGeneral = 0;
inline constexpr std::uint16_t kFormatText = 49;
inline constexpr std::uint16_t kLastBuiltinFormat = 49;
// The two date formats every new book defines (and the writer's first
// custom indexes): "dd/mm/yy" and "dd\.mmmm\.yy".
inline constexpr std::uint16_t kFormatShortDate = 164;
inline constexpr std::uint16_t kFormatLongDate = 165;
inline constexpr std::uint16_t kFirstCustomFormat = 164;

// The code Excel writes for a built-in format (empty for 23..36, which are
// reserved for East Asian locales, and for numbers above 49).
std::string_view builtinFormatString(std::uint16_t format);

// The code a built-in format is shown with. It differs from the stored
// code for the locale's short date (14, 22), which this program shows day
// first as typed dates are read, and for the reserved 23..36 (General).
std::string_view builtinDisplayCode(std::uint16_t format);

// Whether a built-in format shows a date or a time (as typed input suggests
// them: 14, 18..22, also 15..17 and 45..47).
bool isDateFormat(std::uint16_t format);

// What a built-in format a file refers to without storing it shows: its
// code's kind, Date for the East Asian date and time formats (27..36,
// 50..58), General for a number without a built-in code.
FormatKind builtinFormatKind(std::uint16_t format);

}  // namespace gridmont
