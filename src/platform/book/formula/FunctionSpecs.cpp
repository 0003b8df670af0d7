#include "platform/book/formula/FunctionSpecs.h"

#include <array>

namespace gridmont {

namespace {

constexpr std::uint32_t kAll = 0xFFFFFFFFu;
constexpr std::uint8_t kMax = 30;  // BIFF8 allows 30 arguments

// number, min, max, variable, volatile, reference arguments
constexpr std::array<FunctionSpec, 81> kSpecs{{
    {0, 1, kMax, true, false, kAll},    // COUNT
    {1, 2, 3, true, false, 0b110},      // IF: the results may be references
    {2, 1, 1, false, false, 0},         // ISNA
    {3, 1, 1, false, false, 0},         // ISERROR
    {4, 1, kMax, true, false, kAll},    // SUM
    {5, 1, kMax, true, false, kAll},    // AVERAGE
    {6, 1, kMax, true, false, kAll},    // MIN
    {7, 1, kMax, true, false, kAll},    // MAX
    {13, 1, 2, true, false, 0},         // DOLLAR
    {14, 1, 3, true, false, 0},         // FIXED
    {15, 1, 1, false, false, 0},        // SIN
    {16, 1, 1, false, false, 0},        // COS
    {17, 1, 1, false, false, 0},        // TAN
    {18, 1, 1, false, false, 0},        // ATAN
    {19, 0, 0, false, false, 0},        // PI
    {20, 1, 1, false, false, 0},        // SQRT
    {21, 1, 1, false, false, 0},        // EXP
    {22, 1, 1, false, false, 0},        // LN
    {23, 1, 1, false, false, 0},        // LOG10
    {24, 1, 1, false, false, 0},        // ABS
    {25, 1, 1, false, false, 0},        // INT
    {26, 1, 1, false, false, 0},        // SIGN
    {27, 2, 2, false, false, 0},        // ROUND
    {31, 3, 3, false, false, 0},        // MID
    {32, 1, 1, false, false, 0},        // LEN
    {34, 0, 0, false, false, 0},        // TRUE
    {35, 0, 0, false, false, 0},        // FALSE
    {36, 1, kMax, true, false, kAll},   // AND
    {37, 1, kMax, true, false, kAll},   // OR
    {38, 1, 1, false, false, 0},        // NOT
    {39, 2, 2, false, false, 0},        // MOD
    {63, 0, 0, false, true, 0},         // RAND
    {65, 3, 3, false, false, 0},        // DATE
    {66, 3, 3, false, false, 0},        // TIME
    {67, 1, 1, false, false, 0},        // DAY
    {68, 1, 1, false, false, 0},        // MONTH
    {69, 1, 1, false, false, 0},        // YEAR
    {70, 1, 2, true, false, 0},         // WEEKDAY
    {71, 1, 1, false, false, 0},        // HOUR
    {72, 1, 1, false, false, 0},        // MINUTE
    {73, 1, 1, false, false, 0},        // SECOND
    {74, 0, 0, false, true, 0},         // NOW
    {97, 2, 2, false, false, 0},        // ATAN2
    {98, 1, 1, false, false, 0},        // ASIN
    {99, 1, 1, false, false, 0},        // ACOS
    {109, 1, 2, true, false, 0},        // LOG
    {112, 1, 1, false, false, 0},       // LOWER
    {113, 1, 1, false, false, 0},       // UPPER
    {115, 1, 2, true, false, 0},        // LEFT
    {116, 1, 2, true, false, 0},        // RIGHT
    {118, 1, 1, false, false, 0},       // TRIM
    {126, 1, 1, false, false, 0},       // ISERR
    {127, 1, 1, false, false, 0},       // ISTEXT
    {128, 1, 1, false, false, 0},       // ISNUMBER
    {129, 1, 1, false, false, 0},       // ISBLANK
    {169, 1, kMax, true, false, kAll},  // COUNTA
    {184, 1, 1, false, false, 0},       // FACT
    {190, 1, 1, false, false, 0},       // ISNONTEXT
    {197, 1, 2, true, false, 0},        // TRUNC
    {198, 1, 1, false, false, 0},       // ISLOGICAL
    {212, 2, 2, false, false, 0},       // ROUNDUP
    {213, 2, 2, false, false, 0},       // ROUNDDOWN
    {221, 0, 0, false, true, 0},        // TODAY
    {229, 1, 1, false, false, 0},       // SINH
    {230, 1, 1, false, false, 0},       // COSH
    {231, 1, 1, false, false, 0},       // TANH
    {232, 1, 1, false, false, 0},       // ASINH
    {233, 1, 1, false, false, 0},       // ACOSH
    {234, 1, 1, false, false, 0},       // ATANH
    {279, 1, 1, false, false, 0},       // EVEN
    {285, 2, 2, false, false, 0},       // FLOOR
    {288, 2, 2, false, false, 0},       // CEILING
    {298, 1, 1, false, false, 0},       // ODD
    {321, 1, kMax, true, false, kAll},  // SUMSQ
    {336, 1, kMax, true, false, 0},     // CONCATENATE
    {337, 2, 2, false, false, 0},       // POWER
    {342, 1, 1, false, false, 0},       // RADIANS
    {343, 1, 1, false, false, 0},       // DEGREES
    {346, 2, 2, false, false, 0b1},     // COUNTIF: the range is a reference
    {347, 1, 1, false, false, 0b1},     // COUNTBLANK
    {361, 1, kMax, true, false, kAll},  // AVERAGEA
}};

}  // namespace

const FunctionSpec* functionSpec(std::uint16_t number) {
    for (const auto& s : kSpecs)
        if (s.number == number) return &s;
    return nullptr;
}

}  // namespace gridmont
