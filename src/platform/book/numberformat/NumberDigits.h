// Internal: the decimal digits of a number as spreadsheets show them.
#pragma once

#include <string>

namespace gridmont::numfmt {

// The 15 significant digits of a positive number: value = 0.digits x 10^point.
struct Digits {
    std::string digits;
    int point = 0;
};
Digits significantDigits(double v);

// Rounds a digit string to its first `keep` digits (half up); true when a
// carry added a digit in front ("995" kept to 2 gives "100").
bool roundDigits(std::string& digits, int keep);

// A non-negative value rounded to `decimals` places: the integer digits
// without leading zeros ("0" for none) and exactly `decimals` fraction digits.
void fixedParts(double v, int decimals, std::string& intPart, std::string& fracPart);

}  // namespace gridmont::numfmt
