// What the engine needs to know about each function beyond the shared
// table: its argument range, whether BIFF8 calls it through ptgFuncVar
// (variable argument count) or ptgFunc, whether it is volatile, and which
// arguments take references ([MS-XLS] 2.5.198.17 Ftab and the parameter
// classes Excel uses for them).
#pragma once

#include <cstdint>

namespace gridmont {

struct FunctionSpec {
    std::uint16_t number;
    std::uint8_t minArgs;
    std::uint8_t maxArgs;
    bool variable;        // ptgFuncVar; otherwise ptgFunc with the fixed count
    bool isVolatile;      // NOW, TODAY, RAND: recalculated on every change
    std::uint32_t refArgs;  // bit i: argument i is of the reference class
};

// The spec for a function number of the shared table; nullptr otherwise.
const FunctionSpec* functionSpec(std::uint16_t number);

}  // namespace gridmont
