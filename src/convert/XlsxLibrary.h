// The libxlsxwriter functions the .xlsx writer calls, loaded when the first
// workbook is written as .xlsx. `gridmont` starts for every short command,
// and libxlsxwriter brings libcrypto and minizip with it: linking it would
// add milliseconds to every start for the few runs that write .xlsx. The
// members have the exact types of the library's declarations.
#pragma once

#include <xlsxwriter.h>

namespace gridmont::convert {

// clang-format off
#define GRIDMONT_XLSX_FUNCTIONS(X)                                                                    \
    X(workbook_new_opt) X(workbook_add_worksheet) X(workbook_add_format) X(workbook_close)             \
    X(workbook_define_name) X(workbook_validate_sheet_name)                                           \
    X(worksheet_write_number) X(worksheet_write_string) X(worksheet_write_boolean)                    \
    X(worksheet_write_blank) X(worksheet_write_formula_num) X(worksheet_write_formula_str)            \
    X(worksheet_set_row_pixels_opt) X(worksheet_set_column_pixels_opt) X(worksheet_set_default_row)   \
    X(worksheet_merge_range) X(worksheet_hide) X(worksheet_activate) X(worksheet_protect)             \
    X(worksheet_gridlines) X(worksheet_set_selection)                                                 \
    X(format_set_font_name) X(format_set_font_size) X(format_set_font_color) X(format_set_bold)       \
    X(format_set_italic) X(format_set_underline) X(format_set_font_strikeout)                         \
    X(format_set_num_format) X(format_set_num_format_index) X(format_set_unlocked)                    \
    X(format_set_align) X(format_set_text_wrap) X(format_set_shrink) X(format_set_pattern)            \
    X(format_set_bg_color) X(format_set_fg_color) X(format_set_left) X(format_set_top)                \
    X(format_set_right) X(format_set_bottom) X(format_set_left_color) X(format_set_top_color)         \
    X(format_set_right_color) X(format_set_bottom_color) X(lxw_strerror)
// clang-format on

struct XlsxLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): `name` is a declarator here
#define GRIDMONT_XLSX_MEMBER(name) decltype(&::name) name = nullptr;
    GRIDMONT_XLSX_FUNCTIONS(GRIDMONT_XLSX_MEMBER)
#undef GRIDMONT_XLSX_MEMBER
};

// The loaded library, opened once per process. Throws
// EConvertError(XlsxLibraryMissing) when it is not installed or lacks one of
// the functions.
const XlsxLibrary& xlsxLibrary();

}  // namespace gridmont::convert
