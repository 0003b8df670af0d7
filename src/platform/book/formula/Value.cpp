/*
 * Converts error values to and from their texts and BIFF8 codes through one table, and writes
 * numbers in the general form. Each lookup scans all seven entries, and text matching is exact and
 * case-sensitive.
 */
#include "platform/book/formula/Value.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace gridmont {

namespace {
constexpr std::array<std::pair<ErrorValue, std::string_view>, 7> kErrors{{
    {ErrorValue::Null, "#NULL!"},
    {ErrorValue::Div0, "#DIV/0!"},
    {ErrorValue::Value, "#VALUE!"},
    {ErrorValue::Ref, "#REF!"},
    {ErrorValue::Name, "#NAME!"},
    {ErrorValue::Num, "#NUM!"},
    {ErrorValue::NA, "#N/A!"},
}};
}  // namespace

std::string_view errorText(ErrorValue e) {
    for (const auto& [value, text] : kErrors)
        if (value == e) return text;
    // An ErrorValue that is not in the table gives an empty text.
    return {};
}

std::optional<ErrorValue> errorFromCode(std::uint8_t code) {
    for (const auto& [value, text] : kErrors)
        if (static_cast<std::uint8_t>(value) == code) return value;
    return std::nullopt;
}

std::optional<ErrorValue> errorFromText(std::string_view t) {
    for (const auto& [value, text] : kErrors)
        if (text == t) return value;
    return std::nullopt;
}

}  // namespace gridmont

namespace gridmont {

std::string numberText(double value, char decimalSeparator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Negative zero also compares equal to 0 and shows as "0".
    if (value == 0) return "0";
    // Round to 15 significant digits first; the exponent of the rounded
    // value decides the form (9.999999999999999E14 rounds up to 1E15).
    char buf[40];
    // One digit before the point and 14 after give 15 significant digits, e.g. 1234.5 prints as
    // 1.23450000000000e+03.
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string_view s(buf);
    const auto ePos = s.find('e');
    const int exponent = std::atoi(buf + ePos + 1);
    std::string digits;  // significant digits without trailing zeros
    // Sign and point are skipped, so the example yields the digits 12345 and the exponent 3.
    for (char c : s.substr(0, ePos))
        if (c >= '0' && c <= '9') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    if (value < 0) out += '-';
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out += decimalSeparator;
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exponent);
        return out;
    }
    const int n = static_cast<int>(digits.size());
    // A small number gets zeros after the point: 0.00012 has exponent -4, so three zeros come
    // before the digits 12.
    if (exponent < 0) {
        out += '0';
        out += decimalSeparator;
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else if (exponent + 1 >= n) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        out += decimalSeparator;
        out.append(digits, static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

}  // namespace gridmont
