// Excel's General for numbers, and the decimal digits of a number rounded
// as spreadsheets round what they show.
#include "platform/book/numberformat/FormatCode.h"
#include "platform/book/numberformat/NumberDigits.h"

#include <charconv>
#include <cmath>

namespace gridmont {

namespace numfmt {

Digits significantDigits(double v) {
    // The shortest text that reads back as v, rounded to 15 significant
    // digits, as every spreadsheet keeps them (656.7794761286555 shows as
    // 656.779476128656).
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e = sci.find('e');
    Digits d;
    int exp10 = 0;
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);
    for (std::size_t i = 0; i < e; ++i)
        if (sci[i] >= '0' && sci[i] <= '9') d.digits += sci[i];
    d.point = exp10 + 1;
    if (roundDigits(d.digits, 15)) ++d.point;
    d.digits.resize(15, '0');
    return d;
}

bool roundDigits(std::string& digits, int keep) {
    if (static_cast<int>(digits.size()) <= keep) return false;
    // Half away from zero on the 15-digit decimal text: 1.005 shows as 1.01
    // with two decimals, 2.5 as 3 with none.
    const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (!up) return false;
    for (auto i = static_cast<std::ptrdiff_t>(keep) - 1; i >= 0; --i) {
        char& c = digits[static_cast<std::size_t>(i)];
        if (c != '9') {
            ++c;
            return false;
        }
        c = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

void fixedParts(double v, int decimals, std::string& intPart, std::string& fracPart) {
    Digits d = significantDigits(v);
    std::string& digits = d.digits;
    int point = d.point;
    if (point < 0) {
        digits.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    }
    if (static_cast<int>(digits.size()) < point) digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
    const int keep = point + decimals;
    if (keep < 0) {
        digits.clear();
    } else if (roundDigits(digits, keep)) {
        ++point;
    }
    if (static_cast<int>(digits.size()) < keep) digits.append(static_cast<std::size_t>(keep) - digits.size(), '0');
    intPart = digits.substr(0, static_cast<std::size_t>(point));
    fracPart = digits.substr(static_cast<std::size_t>(point));
    const auto nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
}

}  // namespace numfmt

namespace {

// "1.23457E+11": mantissa digits (trailing zeros dropped) and a signed
// exponent of at least two digits. Worked on the decimal digits, so that
// numbers near the ends of the double range keep their digits.
std::string scientific(double a, int mantissaDecimals, char sep) {
    numfmt::Digits d = numfmt::significantDigits(a);
    int exp10 = d.point - 1;
    if (numfmt::roundDigits(d.digits, mantissaDecimals + 1)) {
        ++exp10;  // 9.99... became 10.0...: one digit fewer after the point
        d.digits.pop_back();
    }
    std::string fp = d.digits.substr(1);
    while (!fp.empty() && fp.back() == '0') fp.pop_back();
    std::string out(1, d.digits[0]);
    if (!fp.empty()) out += sep + fp;
    out += exp10 < 0 ? "E-" : "E+";
    const std::string e = std::to_string(std::abs(exp10));
    if (e.size() < 2) out += '0';
    return out + e;
}

std::string decimal(double a, int decimals, char sep) {
    std::string ip, fp;
    numfmt::fixedParts(a, decimals, ip, fp);
    while (!fp.empty() && fp.back() == '0') fp.pop_back();
    return fp.empty() ? ip : ip + sep + fp;
}

}  // namespace

std::optional<std::string> generalNumberText(double v, int width, char sep) {
    if (v == 0) return std::string("0");
    if (!std::isfinite(v)) return std::nullopt;
    const double a = std::fabs(v);
    const std::string sign = v < 0 ? "-" : "";
    const int exp10 = numfmt::significantDigits(a).point - 1;
    const int maxExp = width == 0 ? 14 : width - 1;
    if (exp10 >= -5 && exp10 <= maxExp) {
        // As many decimals as the width and 15 significant digits allow.
        int decimals = 14 - exp10;
        if (width > 0) decimals = std::min(decimals, width - (exp10 >= 0 ? exp10 + 2 : 2));
        std::string text = decimal(a, std::max(decimals, 0), sep);
        if (width == 0 || static_cast<int>(text.size()) <= width) {
            if (text.find_first_not_of("0.,") != std::string::npos) return sign + text;
        }
    }
    for (int decimals = 14; decimals >= 0; --decimals) {
        std::string text = scientific(a, decimals, sep);
        if (width == 0 || static_cast<int>(text.size()) <= width) return sign + text;
    }
    return std::nullopt;
}

}  // namespace gridmont
