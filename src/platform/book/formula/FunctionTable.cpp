#include "platform/book/formula/FunctionTable.h"

#include <array>

namespace gridmont {

namespace {

// number, name, argument count of a fixed-argument call.
constexpr std::array<TcxExcelFuncDefinition, 81> kFunctions{{
    {0, "COUNT", 1},        {1, "IF", 2},           {2, "ISNA", 1},
    {3, "ISERROR", 1},      {4, "SUM", 1},          {5, "AVERAGE", 1},
    {6, "MIN", 1},          {7, "MAX", 1},          {13, "DOLLAR", 1},
    {14, "FIXED", 1},       {15, "SIN", 1},         {16, "COS", 1},
    {17, "TAN", 1},         {18, "ATAN", 1},        {19, "PI", 0},
    {20, "SQRT", 1},        {21, "EXP", 1},         {22, "LN", 1},
    {23, "LOG10", 1},       {24, "ABS", 1},         {25, "INT", 1},
    {26, "SIGN", 1},        {27, "ROUND", 2},       {31, "MID", 3},
    {32, "LEN", 1},         {34, "TRUE", 0},        {35, "FALSE", 0},
    {36, "AND", 1},         {37, "OR", 1},          {38, "NOT", 1},
    {39, "MOD", 2},         {63, "RAND", 0},        {65, "DATE", 3},
    {66, "TIME", 3},        {67, "DAY", 1},         {68, "MONTH", 1},
    {69, "YEAR", 1},        {70, "WEEKDAY", 1},     {71, "HOUR", 1},
    {72, "MINUTE", 1},      {73, "SECOND", 1},      {74, "NOW", 0},
    {97, "ATAN2", 2},       {98, "ASIN", 1},        {99, "ACOS", 1},
    {109, "LOG", 1},        {112, "LOWER", 1},      {113, "UPPER", 1},
    {115, "LEFT", 1},       {116, "RIGHT", 1},      {118, "TRIM", 1},
    {126, "ISERR", 1},      {127, "ISTEXT", 1},     {128, "ISNUMBER", 1},
    {129, "ISBLANK", 1},    {169, "COUNTA", 1},     {184, "FACT", 1},
    {190, "ISNONTEXT", 1},  {197, "TRUNC", 1},      {198, "ISLOGICAL", 1},
    {212, "ROUNDUP", 2},    {213, "ROUNDDOWN", 2},  {221, "TODAY", 0},
    {229, "SINH", 1},       {230, "COSH", 1},       {231, "TANH", 1},
    {232, "ASINH", 1},      {233, "ACOSH", 1},      {234, "ATANH", 1},
    {279, "EVEN", 1},       {285, "FLOOR", 2},      {288, "CEILING", 2},
    {298, "ODD", 1},        {321, "SUMSQ", 1},      {336, "CONCATENATE", 1},
    {337, "POWER", 2},      {342, "RADIANS", 1},    {343, "DEGREES", 1},
    {346, "COUNTIF", 2},    {347, "COUNTBLANK", 1}, {361, "AVERAGEA", 1},
}};

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::span<const TcxExcelFuncDefinition> excelFunctions() { return kFunctions; }

const TcxExcelFuncDefinition* findExcelFunction(std::uint16_t number) {
    for (const auto& f : kFunctions)
        if (f.number == number) return &f;
    return nullptr;
}

const TcxExcelFuncDefinition* findExcelFunction(std::string_view name) {
    for (const auto& f : kFunctions)
        if (sameName(f.name, name)) return &f;
    return nullptr;
}

}  // namespace gridmont
