// A cell's value as the book and its formula engine see it: empty, a number
// (the exact double), a text (UTF-8), a boolean or an error value.
#pragma once

#include "platform/book/CellGeometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace gridmont {

// Error values with their BIFF8 codes (BOOLERR, ptgErr).
enum class ErrorValue : std::uint8_t {
    Null = 0x00,
    Div0 = 0x07,
    Value = 0x0F,
    Ref = 0x17,
    Name = 0x1D,
    Num = 0x24,
    NA = 0x2A,
};

// The texts the book shows for error values: "#NULL!", "#DIV/0!", "#VALUE!",
// "#REF!", "#NAME!", "#NUM!", "#N/A!".
std::string_view errorText(ErrorValue e);
// The error value for a BIFF8 code; nullopt for a code that names none.
std::optional<ErrorValue> errorFromCode(std::uint8_t code);
// The error value whose text is exactly `text`; nullopt otherwise.
std::optional<ErrorValue> errorFromText(std::string_view text);

// The text of a number as cells and formulas show it: the general format
// with up to 15 significant digits and the given decimal separator, in
// exponent form (1E20, 1E-7) when the exponent is below -5 or above 14.
std::string numberText(double value, char decimalSeparator = '.');

inline constexpr std::string_view kTrueText = "TRUE";
inline constexpr std::string_view kFalseText = "FALSE";

struct Value {
    enum class Kind : std::uint8_t { Empty, Number, Text, Bool, Error };

    std::variant<std::monostate, double, std::string, bool, ErrorValue> v;

    Value() = default;
    Value(double d) : v(d) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(bool b) : v(b) {}
    Value(ErrorValue e) : v(e) {}

    Kind kind() const { return static_cast<Kind>(v.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isText() const { return kind() == Kind::Text; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isError() const { return kind() == Kind::Error; }
    double number() const { return std::get<double>(v); }
    const std::string& text() const { return std::get<std::string>(v); }
    bool boolean() const { return std::get<bool>(v); }
    ErrorValue error() const { return std::get<ErrorValue>(v); }

    friend bool operator==(const Value&, const Value&) = default;
};

}  // namespace gridmont
