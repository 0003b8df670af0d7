// The number format engine: an Excel number format code ("#,##0.00",
// "[Red]-0.0%", "dd/mm/yyyy hh:mm", "_(\"$\"* #,##0_);_(\"$\"* (#,##0)",
// "[$€-407] #,##0.00", "[h]:mm:ss", "# ??/??", ...) compiled once and applied
// to any value. Every display of a number goes through it: the grid, the
// dump, TEXT(), typed input, Check's type families and the Format Cells
// dialog; the built-in formats 0..49 are codes like any other.
//
// A code holds up to four sections separated by ';' (positive; negative;
// zero; text), each with an optional colour ("[Red]", "[Color10]") and
// condition ("[>=100]"). Compiling never fails: what a code cannot mean is
// shown as literal text.
#pragma once

#include "platform/book/formula/Locale.h"
#include "platform/book/formula/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridmont {

// How many characters Excel's General gives a number in a cell of standard
// width and in TEXT(x, "General").
inline constexpr int kGeneralWidth = 11;

struct FormatOptions {
    // General numbers: at most this many characters (the sign not counted);
    // 0: as many as 15 significant digits need (a column wide enough).
    int generalWidth = kGeneralWidth;
};

// A value as a format shows it.
struct FormattedText {
    std::string text;  // UTF-8; without the fill (below)
    // The section's colour as a book colour number (palette 0..55); -1 keeps
    // the cell's font colour.
    int color = -1;
    // "*x": the character x repeats at byte offset fillAt of `text` to fill
    // the cell's width (npos: no fill). Text output leaves it out.
    std::size_t fillAt = std::string::npos;
    std::string fillChar;
    // The value has no text under this format (a negative date, a number
    // no section takes, a General number wider than its width): a cell
    // shows "#" across its width. `text` then holds "########".
    bool overflow = false;
    // The number went through General: a narrower generalWidth gives it in
    // fewer characters.
    bool general = false;
};

// What a code shows, judged by its first section: the families Check types
// columns by and the dialog's categories.
enum class FormatKind : std::uint8_t {
    General,   // General (also "General" stored as a custom code)
    Number,    // digits, grouping, decimals
    Currency,  // a number with a currency symbol
    Percent,
    Scientific,
    Fraction,
    Date,     // a date, possibly with a time
    Time,     // a time of day only
    Elapsed,  // [h], [m], [s]
    Text,     // "@"
    Literal,  // no placeholder: shows only its own text
};

class FormatCode {
public:
    // General.
    FormatCode();
    explicit FormatCode(std::string_view code);
    ~FormatCode();
    FormatCode(FormatCode&&) noexcept;
    FormatCode& operator=(FormatCode&&) noexcept;
    FormatCode(const FormatCode&) = delete;
    FormatCode& operator=(const FormatCode&) = delete;

    const std::string& code() const;
    FormatKind kind() const;
    bool isDateTime() const {
        const FormatKind k = kind();
        return k == FormatKind::Date || k == FormatKind::Time || k == FormatKind::Elapsed;
    }
    bool isText() const { return kind() == FormatKind::Text; }
    bool isGeneral() const { return kind() == FormatKind::General; }

    // Texts, booleans and errors show as themselves unless a text section
    // takes them (texts only); numbers follow their section.
    FormattedText format(const Value& value, const Locale& locale, bool date1904,
                         const FormatOptions& options = {}) const;

    struct Compiled;

private:
    std::unique_ptr<Compiled> c_;
};

// The engine's entry for a code given as text (TEXT() and the dialog's
// custom field): compiles the code once (a small cache keeps recent codes)
// and formats the value with Excel's 11-character General.
FormattedText formatWithCode(const Value& value, std::string_view code, const Locale& locale, bool date1904,
                             const FormatOptions& options = {});

// Excel's General for a number: decimal notation while it fits `width`
// characters (sign not counted) and the number is at least 1E-5, else
// scientific ("1.23457E+11"); width 0 allows 15 significant digits.
// nullopt when not even the scientific form fits.
std::optional<std::string> generalNumberText(double value, int width, char decimalSeparator);

}  // namespace gridmont
