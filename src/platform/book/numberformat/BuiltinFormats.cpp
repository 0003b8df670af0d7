/*
 * Maps BIFF8 built-in format numbers to codes through a table indexed by number. A display layer
 * swaps the short date codes for day-first ones and shows the reserved numbers as General.
 * isDateFormat and builtinFormatKind compile the resulting code with FormatCode to classify it, so
 * each of their calls compiles a code.
 */
#include "platform/book/numberformat/BuiltinFormats.h"

#include "platform/book/numberformat/FormatCode.h"

#include <array>

namespace gridmont {

namespace {

// [MS-XLS] 2.4.126: the codes by number; 23..36 have none.
constexpr std::array<std::string_view, 50> kCodes{
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "\"$\"#,##0_);(\"$\"#,##0)",
    "\"$\"#,##0_);[Red](\"$\"#,##0)",
    "\"$\"#,##0.00_);(\"$\"#,##0.00)",
    "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)",
    "0%",
    "0.00%",
    "0.00E+00",
    "# ?/?",
    "# ?\?/??",
    "m/d/yy",
    "d-mmm-yy",
    "d-mmm",
    "mmm-yy",
    "h:mm AM/PM",
    "h:mm:ss AM/PM",
    "h:mm",
    "h:mm:ss",
    "m/d/yy h:mm",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "#,##0_);(#,##0)",
    "#,##0_);[Red](#,##0)",
    "#,##0.00_);(#,##0.00)",
    "#,##0.00_);[Red](#,##0.00)",
    "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)",
    "_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)",
    "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)",
    "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)",
    "mm:ss",
    "[h]:mm:ss",
    "mm:ss.0",
    "##0.0E+0",
    "@",
};

}  // namespace

std::string_view builtinFormatString(std::uint16_t format) {
    // Numbers past the table, including all custom ones, give an empty view.
    return format < kCodes.size() ? kCodes[format] : std::string_view();
}

std::string_view builtinDisplayCode(std::uint16_t format) {
    if (format == 14) return "dd/mm/yyyy";
    if (format == 22) return "dd/mm/yyyy hh:mm";
    // The reserved numbers show as General rather than with an empty code.
    if (format >= 23 && format <= 36) return "General";
    return builtinFormatString(format);
}

bool isDateFormat(std::uint16_t format) {
    // Numbers above kLastBuiltinFormat never count as dates here, whatever code a file stores
    // under them.
    return format <= kLastBuiltinFormat && FormatCode(builtinDisplayCode(format)).isDateTime();
}

FormatKind builtinFormatKind(std::uint16_t format) {
    // The East Asian locales' built-in dates and times, which have no code
    // of their own here.
    if ((format >= 27 && format <= 36) || (format >= 50 && format <= 58)) return FormatKind::Date;
    // Numbers 23..26 and those without a table entry have an empty code and so are General.
    const std::string_view code = builtinFormatString(format);
    return code.empty() ? FormatKind::General : FormatCode(code).kind();
}

}  // namespace gridmont
