#include "biff/records/CellValues.h"

namespace gridmont::biff {

double rkValue(std::uint32_t rk) {
    double value;
    if (rk & 0x02) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

// A double, or 0xFFFF in bytes 6-7 with a type in byte 0 (0 text in the
// following STRING record, 1 boolean, 2 error, 3 empty text) and the value in
// byte 2.
FormulaResult formulaResultAt(const std::uint8_t* p) {
    FormulaResult r;
    if (p[6] != 0xFF || p[7] != 0xFF) {
        r.number = doubleAt(p);
        return r;
    }
    switch (p[0]) {
    case 0: r.kind = FormulaResult::Kind::Text; break;
    case 1:
        r.kind = FormulaResult::Kind::Bool;
        r.value = p[2] != 0 ? 1 : 0;
        break;
    case 2:
        r.kind = FormulaResult::Kind::Error;
        r.value = p[2];
        break;
    default: r.kind = FormulaResult::Kind::EmptyText; break;
    }
    return r;
}

}  // namespace gridmont::biff
