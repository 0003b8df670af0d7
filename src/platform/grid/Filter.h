// Filters of the results grid: per column a list of checked values and any
// number of conditions, all of which a row must meet; columns are combined
// with AND.
#pragma once

#include "platform/grid/GridValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridmont::grid {

enum class FilterOp : std::uint8_t {
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Contains,
    BeginsWith,
    IsBlank,
    IsNotBlank,
};

// The operator as users write it: "=", "<>", "<", "<=", ">", ">=",
// "contains", "begins with", "is blank", "is not blank".
std::string_view filterOpText(FilterOp op);
// Every operator, in the order above.
inline constexpr FilterOp kFilterOps[] = {
    FilterOp::Equal,        FilterOp::NotEqual, FilterOp::Less,       FilterOp::LessEqual, FilterOp::Greater,
    FilterOp::GreaterEqual, FilterOp::Contains, FilterOp::BeginsWith, FilterOp::IsBlank,   FilterOp::IsNotBlank};
// True for is blank and is not blank, which take no operand.
bool filterOpIsUnary(FilterOp op);

// How a condition compares:
// - a null value (a blank cell) meets only "is blank" and "<>";
// - =, <>, <, <=, >, >= compare in the grid's order (compareValues: texts
//   case-insensitively for ASCII letters, numbers, currency and dates by value);
// - contains and begins with look at the value's display text, ignoring case.
struct Condition {
    FilterOp op = FilterOp::Equal;
    OwnedValue operand;
    bool matches(const GridValue& v) const;
};

// A condition on a column of the given type from the operand as typed:
// contains and begins with keep the text; the comparisons read it for the
// type (parseValue); is blank and is not blank ignore it. False when the
// text does not fit the type.
bool makeCondition(FilterOp op, ColumnType type, std::string_view operandText, Condition& out);

struct ColumnFilter {
    // With `byValues`, a row's value must be one of `values` (a null value
    // stands for the blanks); an empty list lets no row through.
    bool byValues = false;
    std::vector<OwnedValue> values;
    std::vector<Condition> conditions;

    bool active() const { return byValues || !conditions.empty(); }
};

// "COLUMN OP VALUE" as the command line takes it: `columns` are the
// captions to look for (the longest one that fits wins, so names may hold
// spaces); the operand is read for the column's type (parseValue).
struct ParsedCondition {
    std::size_t column = 0;
    Condition condition;
};
// Throws Error with a message saying what was wrong.
ParsedCondition parseConditionText(std::string_view text, const std::vector<std::string>& columns,
                                   const std::vector<ColumnType>& types);

}  // namespace gridmont::grid
