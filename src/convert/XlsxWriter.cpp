#include "convert/XlsxWriter.h"

#include "common/AtomicSave.h"
#include "convert/ConvertErrors.h"
#include "convert/XlsxFixups.h"
#include "convert/XlsxLibrary.h"
#include "convert/ZipRewrite.h"
#include "platform/book/NumberFormat.h"

#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace gridmont::convert {

namespace {

// .xlsx limits: ECMA-376 and Excel's specifications.
constexpr std::size_t kMaxSheetName = 31;    // characters
constexpr std::size_t kMaxCellText = 32767;  // characters

// What was left out, counted while writing and told in words at the end.
struct LeftOut {
    bool workbookProtection = false;
    int showFormulas = 0;
    int hiddenHeadings = 0;
    int renamedSheets = 0;
    bool shownHiddenSheet = false;
    int overlappingMerges = 0;
    int unreadFormulas = 0;
    int infiniteNumbers = 0;
    bool fontCharsets = false;
    std::vector<std::string> names;

    std::vector<std::string> phrases() const {
        std::vector<std::string> out;
        auto count = [&](int n, const char* one, const char* many) {
            if (n > 0) out.push_back(n == 1 ? std::string(one) : std::to_string(n) + " " + many);
        };
        if (workbookProtection) out.emplace_back("workbook protection");
        count(showFormulas, "a sheet's formula view", "sheets' formula views");
        count(hiddenHeadings, "a sheet's hidden row and column headings", "sheets' hidden row and column headings");
        count(renamedSheets, "a sheet name .xlsx does not allow (renamed)",
              "sheet names .xlsx does not allow (renamed)");
        if (shownHiddenSheet) out.emplace_back("the hidden state of the first sheet (every sheet was hidden)");
        count(overlappingMerges, "a merged range overlapping another", "merged ranges overlapping others");
        count(unreadFormulas, "a formula the book could not read (kept as text)",
              "formulas the book could not read (kept as text)");
        count(infiniteNumbers, "a number that is not finite (written as #NUM!)",
              "numbers that are not finite (written as #NUM!)");
        if (fontCharsets) out.emplace_back("fonts' character sets");
        for (const std::string& n : names) out.push_back("defined name " + n);
        return out;
    }
};

[[noreturn]] void libraryFailed(const std::string& path, const XlsxLibrary& x, lxw_error e, const std::string& what) {
    throw EConvertError(ConvertErrorCode::CannotSave, path, what + ": " + x.lxw_strerror(e));
}

// --- texts -------------------------------------------------------------------

std::size_t characterCount(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A text as libxlsxwriter takes it. Readers decode "_xHHHH_" in cell texts
// as the character HHHH, so such a run in the book's text is written with
// its underscore escaped ("_x005F_xHHHH_"); U+FFFE and U+FFFF, which XML
// cannot hold, are written in that escaped form. The library escapes the
// control characters itself. Returns `text` itself when nothing changes.
std::string_view xlsxText(std::string_view text, std::string& buffer) {
    auto needsEscape = [&](std::size_t i) {
        if (text[i] == '_')
            return i + 6 < text.size() && text[i + 1] == 'x' && isHex(text[i + 2]) && isHex(text[i + 3]) &&
                   isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == '_';
        return text.compare(i, 3, "\xEF\xBF\xBE") == 0 || text.compare(i, 3, "\xEF\xBF\xBF") == 0;
    };
    std::size_t i = 0;
    while (i < text.size() && !((text[i] == '_' || text[i] == '\xEF') && needsEscape(i))) ++i;
    if (i == text.size()) return text;
    buffer.assign(text.substr(0, i));
    for (; i < text.size(); ++i) {
        if ((text[i] == '_' || text[i] == '\xEF') && needsEscape(i)) {
            if (text[i] == '_') {
                buffer += "_x005F";
            } else {
                buffer += text[i + 2] == '\xBE' ? "_xFFFE_" : "_xFFFF_";
                i += 2;
                continue;
            }
        }
        buffer += text[i];
    }
    return buffer;
}

// A formula as .xlsx spells it: the book prints #NAME! and #N/A!, Excel
// writes #NAME? and #N/A. Texts in quotes ("..." strings, '...' sheet names)
// stay as they are. The formula is printed with '.' and ',' separators.
std::string excelFormula(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;  // a doubled quote closes and reopens
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (text.compare(i, 6, "#NAME!") == 0) {
            out += "#NAME?";
            i += 5;
            continue;
        } else if (text.compare(i, 5, "#N/A!") == 0) {
            out += "#N/A";
            i += 4;
            continue;
        }
        out += c;
    }
    return out;
}

// --- formats -----------------------------------------------------------------

// A colour of the book as RGB; the system colours (window text, window) are
// black and white. libxlsxwriter reads 0 as "no colour", so black is its own
// constant.
lxw_color_t rgbOf(const TcxSSPalette& palette, std::uint16_t index, bool foreground) {
    std::uint32_t rgb = foreground ? 0x000000 : 0xFFFFFF;
    if (index < palette.size()) {
        const std::uint32_t c = palette[index];  // red in the low byte
        rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    } else if (index == kColorWindow) {
        rgb = 0xFFFFFF;
    }
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

// Number formats .xlsx knows by number (ECMA-376 Part 1, 18.8.30): written
// by number, so that readers show them in their own way as they do for
// .xls. Other formats are written with their code.
bool isXlsxBuiltinFormat(std::uint16_t f) {
    return f <= 4 || (f >= 9 && f <= 22) || (f >= 37 && f <= 40) || (f >= 45 && f <= 49);
}

// One libxlsxwriter format per style of the book, made when first used.
class Formats {
public:
    Formats(const XlsxLibrary& x, lxw_workbook* wb, const IcxSpreadSheetBook& book, LeftOut& leftOut)
        : x_(x), wb_(wb), palette_(book.palette()), numberFormats_(book.numberFormats()), leftOut_(leftOut) {}

    lxw_format* of(const TcxSSCellStyleRec* style) {
        if (style == last_) return lastFormat_;
        auto [it, added] = formats_.try_emplace(style, nullptr);
        if (added) it->second = make(*style);
        last_ = style;
        return lastFormat_ = it->second;
    }

private:
    lxw_format* make(const TcxSSCellStyleRec& s) {
        lxw_format* f = x_.workbook_add_format(wb_);
        if (!f) throw EConvertError(ConvertErrorCode::CannotSave, {}, "libxlsxwriter: no memory for a format");
        numberFormat(f, s.Format);
        if (s.Font) font(f, *s.Font);
        alignment(f, s);
        if (!s.locked()) x_.format_set_unlocked(f);
        fill(f, s);
        borders(f, s);
        return f;
    }

    // A format .xlsx knows by number goes by number, unless the workbook
    // gave that number a code of its own; the locale's dates (14, 22) go by
    // number whatever code the file stored, as the book shows them.
    void numberFormat(lxw_format* f, std::uint16_t format) {
        if (format == kFormatGeneral) return;
        const std::string_view code = numberFormats_.code(format);
        if (isXlsxBuiltinFormat(format) && (format == 14 || format == 22 || code == builtinFormatString(format))) {
            x_.format_set_num_format_index(f, static_cast<std::uint8_t>(format));
        } else if (code != "General") {
            // The book's code for the index: the workbook's own or built in.
            x_.format_set_num_format(f, std::string(code).c_str());
        }
    }

    void font(lxw_format* f, const TcxSSFontRec& font) {
        x_.format_set_font_name(f, font.Name.c_str());
        x_.format_set_font_size(f, font.Size > 0 ? font.Size : 10);
        if (font.FontColor != kColorWindowText) x_.format_set_font_color(f, rgbOf(palette_, font.FontColor, true));
        if (font.Style & kFontBold) x_.format_set_bold(f);
        if (font.Style & kFontItalic) x_.format_set_italic(f);
        if (font.Style & kFontUnderline) x_.format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (font.Style & kFontStrikeOut) x_.format_set_font_strikeout(f);
        // 0 (ANSI) and 1 (the system's default) need no mention; others
        // libxlsxwriter 1.1.4 does not write (it takes them and leaves them out).
        if (font.Charset > 1) leftOut_.fontCharsets = true;
    }

    void alignment(lxw_format* f, const TcxSSCellStyleRec& s) {
        switch (s.HorzTextAlign) {
        case TcxHorzTextAlign::haGeneral: break;
        case TcxHorzTextAlign::haLeft: x_.format_set_align(f, LXW_ALIGN_LEFT); break;
        case TcxHorzTextAlign::haCenter: x_.format_set_align(f, LXW_ALIGN_CENTER); break;
        case TcxHorzTextAlign::haRight: x_.format_set_align(f, LXW_ALIGN_RIGHT); break;
        case TcxHorzTextAlign::haFill: x_.format_set_align(f, LXW_ALIGN_FILL); break;
        case TcxHorzTextAlign::haJustify: x_.format_set_align(f, LXW_ALIGN_JUSTIFY); break;
        }
        // Bottom is the default; values past justify come from files
        // (4 distributed; the rest show at the bottom).
        switch (static_cast<int>(s.VertTextAlign)) {
        case 0: x_.format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
        case 1: x_.format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
        case 3: x_.format_set_align(f, LXW_ALIGN_VERTICAL_JUSTIFY); break;
        case 4: x_.format_set_align(f, LXW_ALIGN_VERTICAL_DISTRIBUTED); break;
        default: break;
        }
        if (s.WordBreak) x_.format_set_text_wrap(f);
        if (s.Flags & kStyleShrinkToFit) x_.format_set_shrink(f);
    }

    // A solid fill shows its background colour and none when that is the
    // window's; a pattern draws the foreground colour over the background
    // one (the painter's reading). libxlsxwriter takes a solid fill's colour
    // as its background colour.
    void fill(lxw_format* f, const TcxSSCellStyleRec& s) {
        if (s.FillStyle == TcxSSFillStyle::fsSolid) {
            if (s.FillBackground == kColorWindow) return;
            x_.format_set_pattern(f, LXW_PATTERN_SOLID);
            x_.format_set_bg_color(f, rgbOf(palette_, s.FillBackground, false));
            return;
        }
        x_.format_set_pattern(f, fillPatternOf(s.FillStyle));
        x_.format_set_fg_color(f, rgbOf(palette_, s.FillForeground, true));
        x_.format_set_bg_color(f, rgbOf(palette_, s.FillBackground, false));
    }

    // Line styles 1..13 are numbered alike in the book, BIFF8 and .xlsx.
    void borders(lxw_format* f, const TcxSSCellStyleRec& s) {
        using SetStyle = void (*)(lxw_format*, std::uint8_t);
        using SetColor = void (*)(lxw_format*, lxw_color_t);
        const SetStyle styles[4] = {x_.format_set_left, x_.format_set_top, x_.format_set_right, x_.format_set_bottom};
        const SetColor colors[4] = {x_.format_set_left_color, x_.format_set_top_color, x_.format_set_right_color,
                                    x_.format_set_bottom_color};
        for (int side = 0; side < 4; ++side) {
            const TcxSSCellBorder& b = s.Borders[static_cast<std::size_t>(side)];
            if (b.Style == TcxSSEdgeLineStyle::lsDefault || b.Style == TcxSSEdgeLineStyle::lsNone) continue;
            styles[side](f, static_cast<std::uint8_t>(b.Style));
            if (b.Color != kColorWindowText) colors[side](f, rgbOf(palette_, b.Color, true));
        }
    }

    const XlsxLibrary& x_;
    lxw_workbook* wb_;
    const TcxSSPalette& palette_;
    const NumberFormatTable& numberFormats_;
    LeftOut& leftOut_;
    std::unordered_map<const TcxSSCellStyleRec*, lxw_format*> formats_;
    const TcxSSCellStyleRec* last_ = nullptr;
    lxw_format* lastFormat_ = nullptr;
};

// --- sheets ------------------------------------------------------------------

bool sameNameNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char p, char q) {
        return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
    });
}

// Sheet names as .xlsx allows them: at most 31 characters, none of
// []:*?/\, no apostrophe at either end, unique without regard to case.
// A name that breaks a rule loses the characters, is cut, or is numbered.
std::vector<std::string> xlsxSheetNames(const IcxSpreadSheetBook& book, LeftOut& leftOut) {
    std::vector<std::string> names;
    for (int i = 0; i < book.sheetCount(); ++i) {
        const std::string& given = book.sheet(i).name();
        std::string name;
        for (const char c : given) name += std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : '_';
        if (!name.empty() && name.front() == '\'') name.front() = '_';
        if (!name.empty() && name.back() == '\'') name.back() = '_';
        auto cut = [](std::string& s, std::size_t characters) {
            std::size_t n = 0;
            for (std::size_t at = 0; at < s.size(); ++at)
                if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80 && n++ == characters) {
                    s.resize(at);
                    return;
                }
        };
        cut(name, kMaxSheetName);
        if (name.empty()) name = "Sheet" + std::to_string(i + 1);
        auto taken = [&](const std::string& n) {
            return std::any_of(names.begin(), names.end(), [&](const std::string& o) { return sameNameNoCase(o, n); });
        };
        const std::string base = name;
        for (int k = 2; taken(name); ++k) {
            const std::string suffix = " (" + std::to_string(k) + ")";
            name = base;
            cut(name, kMaxSheetName - suffix.size());
            name += suffix;
        }
        if (name != given) ++leftOut.renamedSheets;
        names.push_back(std::move(name));
    }
    return names;
}

// A sheet name as a formula's prefix: always quoted, apostrophes doubled.
std::string quotedSheet(std::string_view name) {
    std::string out = "'";
    for (const char c : name) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string absoluteRef(int col, int row) { return "$" + columnLetters(col) + "$" + std::to_string(row + 1); }

class SheetWriter {
public:
    SheetWriter(const XlsxLibrary& x, const std::string& path, const IcxSpreadSheetBook& book, int index,
                lxw_worksheet* ws, Formats& formats, LeftOut& leftOut)
        : x_(x), path_(path), book_(book), sheet_(book.sheet(index)), ws_(ws), formats_(formats), leftOut_(leftOut) {}

    // Writes the sheet; returns whether its part needs the fix-up pass.
    bool write() {
        view();
        columns();
        merges();
        rows();
        return needsFix_;
    }

private:
    void check(lxw_error e, const char* what) {
        if (e != LXW_NO_ERROR) libraryFailed(path_, x_, e, std::string(what) + " of sheet " + sheet_.name());
    }

    void view() {
        if (sheet_.isProtected()) x_.worksheet_protect(ws_, nullptr, nullptr);
        if (!sheet_.showGridLines()) x_.worksheet_gridlines(ws_, LXW_HIDE_ALL_GRIDLINES);
        if (sheet_.showFormulas()) ++leftOut_.showFormulas;
        if (!sheet_.showHeaders()) ++leftOut_.hiddenHeadings;
        const CellRange s = sheet_.selection();
        if (s.left >= 0 && s.top >= 0 && s.right >= s.left && s.bottom >= s.top && s.right < kSheetColumns &&
            s.bottom < kSheetRows)
            x_.worksheet_set_selection(ws_, static_cast<lxw_row_t>(s.top), static_cast<lxw_col_t>(s.left),
                                       static_cast<lxw_row_t>(s.bottom), static_cast<lxw_col_t>(s.right));
        // Points are 3/4 of a pixel.
        x_.worksheet_set_default_row(ws_, sheet_.defaultRowHeight() * 0.75, LXW_FALSE);
    }

    // Column widths and hidden columns, one call per run of equal columns;
    // a run of visible columns of libxlsxwriter's default width needs none.
    void columns() {
        constexpr int kLibraryDefaultWidth = 64;
        int first = 0;
        for (int col = 1; col <= kSheetColumns; ++col) {
            const TcxSSHeaderEntry a = sheet_.columnEntry(first);
            const int width = sheet_.columnWidth(first);
            if (col < kSheetColumns && sheet_.columnWidth(col) == width &&
                sheet_.columnEntry(col).hidden() == a.hidden())
                continue;
            if (a.hidden() || width != kLibraryDefaultWidth) {
                lxw_row_col_options options{};
                options.hidden = a.hidden();
                check(x_.worksheet_set_column_pixels_opt(
                          ws_, static_cast<lxw_col_t>(first), static_cast<lxw_col_t>(col - 1),
                          static_cast<std::uint32_t>(std::max(width, 0)), nullptr, &options),
                      "column widths");
            }
            first = col;
        }
    }

    // Merged ranges, recorded before any row: nothing is written into
    // their cells (empty text, no format), so the cells keep their values.
    // Excel refuses a file whose merged ranges overlap: later ones that
    // overlap an earlier one are left out. The kept ranges are filed by
    // bands of rows, so that a sheet of many merges compares each new range
    // with its neighbours only.
    void merges() {
        if (sheet_.mergedRanges().empty()) return;
        constexpr int kBandRows = 64;
        std::vector<CellRange> kept;
        std::vector<std::vector<std::uint32_t>> bands(kSheetRows / kBandRows);
        for (const CellRange& r : sheet_.mergedRanges()) {
            if (r.right < r.left || r.bottom < r.top || (r.left == r.right && r.top == r.bottom)) continue;
            const auto band = [](int row) {
                return static_cast<std::size_t>(std::clamp(row, 0, kSheetRows - 1) / kBandRows);
            };
            bool overlaps = false;
            for (std::size_t b = band(r.top); b <= band(r.bottom) && !overlaps; ++b)
                for (const std::uint32_t k : bands[b]) overlaps = overlaps || rangesIntersect(kept[k], r);
            if (overlaps) {
                ++leftOut_.overlappingMerges;
                continue;
            }
            check(x_.worksheet_merge_range(ws_, static_cast<lxw_row_t>(r.top), static_cast<lxw_col_t>(r.left),
                                           static_cast<lxw_row_t>(r.bottom), static_cast<lxw_col_t>(r.right), "",
                                           nullptr),
                  "merged ranges");
            for (std::size_t b = band(r.top); b <= band(r.bottom); ++b)
                bands[b].push_back(static_cast<std::uint32_t>(kept.size()));
            kept.push_back(r);
        }
    }

    // Row by row, as libxlsxwriter's constant-memory mode wants them. One walk
    // over the stored cells finds the columns and rows in use; no index of
    // the cells is built.
    void rows() {
        std::vector<int> usedColumns;
        std::vector<char> usedRows(kSheetRows, 0);
        sheet_.forEachStoredCell([&](const TcxSSCellRec& c) {
            if (usedColumns.empty() || usedColumns.back() != c.Col) usedColumns.push_back(c.Col);
            usedRows[static_cast<std::size_t>(c.Row)] = 1;
        });
        const int entries = std::min(sheet_.rowEntryCount(), kSheetRows);
        for (int row = 0; row < entries; ++row) {
            const TcxSSHeaderEntry e = sheet_.rowEntry(row);
            if (e.hidden() || !e.defaultSize()) usedRows[static_cast<std::size_t>(row)] = 1;
        }
        for (int row = 0; row < kSheetRows; ++row) {
            if (!usedRows[static_cast<std::size_t>(row)]) continue;
            rowEntry(row);
            for (const int col : usedColumns)
                if (const auto c = sheet_.cell(col, row)) cell(*c);
        }
    }

    void rowEntry(int row) {
        const TcxSSHeaderEntry e = sheet_.rowEntry(row);
        if (!e.hidden() && e.defaultSize()) return;
        lxw_row_col_options options{};
        options.hidden = e.hidden();
        const int height = sheet_.rowHeight(row);
        check(x_.worksheet_set_row_pixels_opt(ws_, static_cast<lxw_row_t>(row),
                                              static_cast<std::uint32_t>(std::max(height, 0)), nullptr, &options),
              "row heights");
    }

    void cell(const TcxSSCellRec& c) {
        const auto row = static_cast<lxw_row_t>(c.Row);
        const auto col = static_cast<lxw_col_t>(c.Col);
        lxw_format* format = formats_.of(c.Style);
        lxw_error e = LXW_NO_ERROR;
        switch (c.Kind) {
        case TcxSSCellKind::Text:
            if (!c.Text.empty()) {
                e = x_.worksheet_write_string(ws_, row, col, cellText(c.Text, c).c_str(), format);
            } else if (c.Style != &book_.defaultStyle()) {
                e = x_.worksheet_write_blank(ws_, row, col, format);  // a styled blank
            }
            break;
        case TcxSSCellKind::Number:
        case TcxSSCellKind::Error:
            if (const CellFix fix = cellFix(sheet_, c)) {
                needsFix_ = true;
                if (fix.kind == CellFix::Kind::ErrorValue) {
                    // Written as its text; the fix-up makes it an error cell.
                    if (c.Kind == TcxSSCellKind::Number) ++leftOut_.infiniteNumbers;
                    e = x_.worksheet_write_string(ws_, row, col, std::string(fix.errorText).c_str(), format);
                    break;
                }
            }
            e = x_.worksheet_write_number(ws_, row, col, c.Number, format);
            break;
        case TcxSSCellKind::Boolean: e = x_.worksheet_write_boolean(ws_, row, col, c.Boolean, format); break;
        case TcxSSCellKind::Formula: e = formula(c, format); break;
        }
        check(e, "cells");
    }

    // A formula with its calculated value, so that readers that do not
    // calculate see it (Excel and LibreOffice calculate again on opening).
    // libxlsxwriter stores a value that is not a number as text.
    lxw_error formula(const TcxSSCellRec& c, lxw_format* format) {
        const auto row = static_cast<lxw_row_t>(c.Row);
        const auto col = static_cast<lxw_col_t>(c.Col);
        if (sheet_.formulaTokens(c.FormulaId).empty()) {
            // The book could not read it: it keeps the text, as .xls does.
            ++leftOut_.unreadFormulas;
            return x_.worksheet_write_string(ws_, row, col, cellText(c.Text, c).c_str(), format);
        }
        const std::string text = excelFormula(c.Text);
        const Value v = sheet_.cellValue(c.Col, c.Row);
        switch (v.kind()) {
        case Value::Kind::Number:
            if (std::isfinite(v.number())) {
                if (cellFix(sheet_, c)) needsFix_ = true;
                return x_.worksheet_write_formula_num(ws_, row, col, text.c_str(), format, v.number());
            }
            return x_.worksheet_write_formula_str(ws_, row, col, text.c_str(), format, "#NUM!");
        case Value::Kind::Text:
            return x_.worksheet_write_formula_str(ws_, row, col, text.c_str(), format, cellText(v.text(), c).c_str());
        case Value::Kind::Bool:
            return x_.worksheet_write_formula_str(ws_, row, col, text.c_str(), format, v.boolean() ? "TRUE" : "FALSE");
        case Value::Kind::Error:
            return x_.worksheet_write_formula_str(ws_, row, col, text.c_str(), format,
                                                  std::string(excelErrorText(v.error())).c_str());
        case Value::Kind::Empty: break;
        }
        return x_.worksheet_write_formula_str(ws_, row, col, text.c_str(), format, "");
    }

    // A text as the library takes it, refused when .xlsx cannot hold it.
    const std::string& cellText(std::string_view text, const TcxSSCellRec& c) {
        escaped_.clear();
        const std::string_view t = xlsxText(text, escaped_);
        if (t.data() != escaped_.data()) escaped_.assign(t);
        if (characterCount(escaped_) > kMaxCellText)
            throw EConvertError(ConvertErrorCode::TextTooLong, sheet_.name() + "!" + cellName(c.Col, c.Row));
        return escaped_;
    }

    const XlsxLibrary& x_;
    const std::string& path_;
    const IcxSpreadSheetBook& book_;
    const IcxBookSheet& sheet_;
    lxw_worksheet* ws_;
    Formats& formats_;
    LeftOut& leftOut_;
    std::string escaped_;
    bool needsFix_ = false;
};

// Closes the workbook (which writes the file) whatever happens, so that the
// library frees what it holds.
struct OpenWorkbook {
    const XlsxLibrary& x;
    lxw_workbook* wb;
    ~OpenWorkbook() {
        if (wb) x.workbook_close(wb);
    }
    lxw_error close() { return x.workbook_close(std::exchange(wb, nullptr)); }
};

// Whether a name reads as a cell reference in .xlsx (A1 up to XFD1048576,
// or R1C1 style), which Excel refuses as a defined name and libxlsxwriter
// lets through.
bool readsAsReference(std::string_view name) {
    std::size_t letters = 0;
    while (letters < name.size() && std::isalpha(static_cast<unsigned char>(name[letters]))) ++letters;
    const std::string_view digits = name.substr(letters);
    const bool allDigits = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (letters >= 1 && letters <= 3 && !digits.empty() && allDigits && digits.size() <= 7) {
        int col = 0;
        for (std::size_t i = 0; i < letters; ++i)
            col = col * 26 + (std::toupper(static_cast<unsigned char>(name[i])) - 'A' + 1);
        if (col <= 16384 && std::stol(std::string(digits)) <= 1048576) return true;
    }
    // R, C, R1, C1, R1C1, RC...
    std::size_t i = 0;
    auto part = [&](char letter) {
        if (i < name.size() && std::toupper(static_cast<unsigned char>(name[i])) == letter) {
            ++i;
            while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
            return true;
        }
        return false;
    };
    const bool row = part('R');
    const bool col = part('C');
    return (row || col) && i == name.size();
}

// The file libxlsxwriter writes (it takes a file name), in the system's
// temporary folder; the target gets a copy of it through saveAtomically.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& target) {
        std::string name = (std::filesystem::temp_directory_path() / "gridmont-xlsx-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        if (fd < 0) throw EConvertError(ConvertErrorCode::CannotSave, target, std::strerror(errno));
        ::close(fd);
        path_ = std::move(name);
    }
    ~ScratchFile() { ::unlink(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The scratch file into the target's stream, as it is or through the
// fix-ups.
void copyToTarget(const std::string& scratch, std::ostream& out, std::span<const ZipEdit> edits) {
    if (!edits.empty()) {
        rewriteZip(scratch, out, edits);
        return;
    }
    std::ifstream in(scratch, std::ios::binary);
    if (!in || !(out << in.rdbuf())) throw Error("Cannot copy the written workbook", scratch);
}

void defineNames(const XlsxLibrary& x, lxw_workbook* wb, const IcxSpreadSheetBook& book,
                 const std::vector<std::string>& sheetNames, LeftOut& leftOut) {
    for (const TcxSSNameDefinition& n : book.names()) {
        if (n.Sheet < 0 || n.Sheet >= static_cast<int>(sheetNames.size()) || readsAsReference(n.Name)) {
            leftOut.names.push_back(n.Name);
            continue;
        }
        const CellRange& a = n.Area;
        std::string ref =
            "=" + quotedSheet(sheetNames[static_cast<std::size_t>(n.Sheet)]) + "!" + absoluteRef(a.left, a.top);
        if (a.right != a.left || a.bottom != a.top) ref += ":" + absoluteRef(a.right, a.bottom);
        if (x.workbook_define_name(wb, n.Name.c_str(), ref.c_str()) != LXW_NO_ERROR) leftOut.names.push_back(n.Name);
    }
}

}  // namespace

XlsxResult writeXlsx(const IcxSpreadSheetBook& book, const std::string& path) {
    const XlsxLibrary& x = xlsxLibrary();
    // Formulas are printed in the file's syntax: '.' decimals, ',' between
    // arguments.
    const ScopedLocale fileSyntax(Locale{});
    LeftOut leftOut;
    leftOut.workbookProtection = book.isProtected();

    const ScratchFile scratch(path);
    // Constant memory: rows go to a temporary file as they are written
    // instead of staying in memory until the end.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    OpenWorkbook wb{x, x.workbook_new_opt(scratch.path().c_str(), &options)};
    if (!wb.wb) throw EConvertError(ConvertErrorCode::CannotSave, path, "libxlsxwriter cannot create the workbook");

    const std::vector<std::string> sheetNames = xlsxSheetNames(book, leftOut);
    Formats formats(x, wb.wb, book, leftOut);
    int firstVisible = -1;
    for (int i = 0; i < book.sheetCount(); ++i)
        if (book.sheet(i).visible()) {
            firstVisible = i;
            break;
        }
    if (firstVisible < 0) {
        firstVisible = 0;
        leftOut.shownHiddenSheet = book.sheetCount() > 0;
    }
    std::vector<int> fixSheets;
    for (int i = 0; i < book.sheetCount(); ++i) {
        const std::string& name = sheetNames[static_cast<std::size_t>(i)];
        lxw_worksheet* ws = x.workbook_add_worksheet(wb.wb, name.c_str());
        if (!ws) throw EConvertError(ConvertErrorCode::CannotSave, path, "libxlsxwriter refused sheet " + name);
        if (i == firstVisible) x.worksheet_activate(ws);
        else if (!book.sheet(i).visible()) x.worksheet_hide(ws);
        if (SheetWriter(x, path, book, i, ws, formats, leftOut).write()) fixSheets.push_back(i);
    }
    defineNames(x, wb.wb, book, sheetNames, leftOut);
    if (const lxw_error e = wb.close(); e != LXW_NO_ERROR) libraryFailed(path, x, e, "writing the workbook");

    std::vector<std::unique_ptr<ZipEntryEditor>> editors;
    std::vector<ZipEdit> edits;
    for (const int i : fixSheets) {
        editors.push_back(sheetFixer(book.sheet(i)));
        edits.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", editors.back().get()});
    }
    if (book.date1904()) {
        editors.push_back(date1904Fixer());
        edits.push_back({"xl/workbook.xml", editors.back().get()});
    }
    saveAtomically(path, [&](std::ostream& out) {
        try {
            copyToTarget(scratch.path(), out, edits);
        } catch (const SaveError&) {
            throw;
        } catch (const Error& e) {
            throw EConvertError(ConvertErrorCode::CannotSave, path, std::string(e.what()) + ": " + e.detail());
        }
    });
    return {leftOut.phrases()};
}

}  // namespace gridmont::convert
