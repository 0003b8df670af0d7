// Internal: a format code compiled into sections of tokens, shared by the
// parser (FormatParse.cpp) and the renderer (FormatCode.cpp).
#pragma once

#include "platform/book/numberformat/FormatCode.h"

#include <optional>
#include <string>
#include <vector>

namespace gridmont::numfmt {

enum class Tok : std::uint8_t {
    Literal,    // text shown as it is
    Skip,       // "_x": a space as wide as x
    Fill,       // "*x": x repeated across the cell
    Digit,      // '0', '#' or '?' (ch)
    Point,      // the decimal point
    Comma,      // ',' as the code wrote it; the parser turns it into Group, Scale or Literal
    Scale,      // a trailing ',': the number is divided by 1000
    Percent,    // '%': the number is multiplied by 100
    Exponent,   // "E+" / "E-" (ch: '+' or '-', text: "E" or "e")
    Slash,      // the bar of a fraction
    Text,       // '@': the cell's text
    General,    // "General" inside a section
    Year,       // y (count 1..4)
    Month,      // m (count 1..5)
    Day,        // d (count 1..4)
    Hour,       // h (count 1..2)
    Minute,     // m after an hour or before a second
    Second,     // s (count 1..2)
    SubSecond,  // ".0", ".00", ".000" after seconds (count digits)
    AmPm,       // "AM/PM", "am/pm", "A/P", "a/p" (text: the code's spelling)
    Elapsed,    // "[h]", "[mm]", "[ss]" (ch: 'h', 'm' or 's'; count letters)
    EraYear,    // e (count 1..2): the year of the Japanese era, else the year
    EraName,    // g (count 1..3): the Japanese era's name
};

struct Token {
    Tok kind = Tok::Literal;
    std::uint8_t count = 0;
    char ch = 0;
    std::string text;  // Literal/Skip/Fill: the characters; others: the code's own characters
};

struct Condition {
    enum class Op : std::uint8_t { Lt, Le, Gt, Ge, Eq, Ne } op = Op::Eq;
    double value = 0;
    bool holds(double v) const;
};

struct Section {
    std::vector<Token> tokens;
    std::optional<Condition> condition;
    int color = -1;
    // The Japanese era calendar: "[$-411]" (Japanese) or calendar type 3
    // in the locale of "[$-xxyyzzzz]".
    bool japaneseEra = false;
    // The language of a locale tag without a currency symbol ("[$-C0A]"),
    // 0 where the section names none.
    std::uint16_t language = 0;
    // What the tokens hold, worked out once by the parser.
    bool date = false;  // date or time tokens: shown as a date/time
    bool ampm = false;  // hours count 1..12
    bool elapsed = false;
    bool textAt = false;    // '@'
    bool general = false;   // "General"
    bool fraction = false;  // a Slash between digit placeholders
    bool grouping = false;  // thousands separators in the integer digits
    bool currency = false;  // a currency symbol among the literals
    int percents = 0;
    int scales = 0;
    int intDigits = 0;   // digit placeholders before the point (or the exponent)
    int intZeros = 0;    // of which '0'
    int fracDigits = 0;  // after the point
    int expDigits = 0;   // after the exponent
    int subSecondDigits = 0;
    bool hasExponent = false;
    bool hasPoint = false;
    bool hasDigits() const { return intDigits + fracDigits + expDigits > 0; }
};

struct Compiled {
    std::string code;
    std::vector<Section> numeric;        // 1..3 (or 4 without a text section)
    std::optional<Section> textSection;  // the last section when it takes texts
    FormatKind kind = FormatKind::General;
    // The language the code names for itself (the first section's locale
    // tag): its numbers take that language's separators.
    std::uint16_t language = 0;
};

// Splits and compiles a code; never fails.
void compile(std::string_view code, Compiled& out);

}  // namespace gridmont::numfmt
