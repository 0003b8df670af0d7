// The values of the cell records of every BIFF version ([MS-XLS] 2.4.180
// NUMBER, 2.4.220 RK, 2.4.175 MULRK, 2.4.24 BOOLERR, 2.5.133 FormulaValue):
// one decoder per value form, shared by the workbook reader and the table
// engine, which make different cells of them.
#pragma once

#include <cstdint>
#include <cstring>

namespace gridmont::biff {

// The IEEE double stored little-endian at `p` (8 bytes).
inline double doubleAt(const std::uint8_t* p) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// [MS-XLS] 2.5.217 RkNumber: a 30-bit integer or the high bits of a double,
// optionally divided by 100.
double rkValue(std::uint32_t rk);

// BOOLERR's value and kind bytes: a boolean (0/1) or an error code.
struct BoolErr {
    bool error = false;
    std::uint8_t value = 0;  // 0/1, or the BIFF error code
};
inline BoolErr boolErrAt(const std::uint8_t* p) { return {p[1] != 0, p[0]}; }

// The cached result of a FORMULA record, from its 8 result bytes.
struct FormulaResult {
    enum class Kind : std::uint8_t {
        Number,
        Text,  // the text follows in a STRING record
        Bool,
        Error,
        EmptyText,  // an empty text result
    };
    Kind kind = Kind::Number;
    double number = 0;       // Number
    std::uint8_t value = 0;  // Bool: 0/1; Error: the BIFF error code
};
FormulaResult formulaResultAt(const std::uint8_t* p);

}  // namespace gridmont::biff
