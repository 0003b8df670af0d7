/*
 * Builds and evaluates the results grid's filter conditions. Condition::matches handles the two
 * blank tests and the two display-text searches, and sends the six comparisons through
 * conditionOrder. makeCondition turns an operand text into a typed operand with parseValue.
 * parseConditionText splits a "COLUMN OP VALUE" command text: first the longest caption that fits,
 * then the longest operator, then an optional quoted value. Every failure throws Error with a
 * message.
 */
#include "platform/grid/Filter.h"

#include "common/Error.h"

namespace gridmont::grid {

namespace {

// Indexed by FilterOp's numeric value, so this order must follow the enum's.
constexpr std::string_view kOpTexts[] = {"=",  "<>",       "<",           "<=",       ">",
                                         ">=", "contains", "begins with", "is blank", "is not blank"};

// An empty text counts as blank, the same as null.
bool blank(const GridValue& v) { return v.isNull() || (v.kind == ValueKind::Text && v.text.empty()); }

// Ordering for conditions: texts ignore ASCII case entirely; a number and a
// text are not comparable (nullopt).
std::optional<int> conditionOrder(const GridValue& v, const GridValue& operand) {
    if (v.kind == ValueKind::Text && operand.kind == ValueKind::Text) {
        const std::size_t n = std::min(v.text.size(), operand.text.size());
        for (std::size_t i = 0; i < n; ++i) {
            // Only A–Z are folded, and there is no tie-break on case, so "ABC" and "abc" order as
            // 0 and '=' matches them.
            auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
            const unsigned char a = static_cast<unsigned char>(fold(v.text[i]));
            const unsigned char b = static_cast<unsigned char>(fold(operand.text[i]));
            if (a != b) return a < b ? -1 : 1;
        }
        // A text that is a prefix of the other sorts first: "ab" < "abc".
        return v.text.size() == operand.text.size() ? 0 : v.text.size() < operand.text.size() ? -1 : 1;
    }
    if (v.isNumeric() && operand.isNumeric()) return v.number < operand.number ? -1 : v.number > operand.number ? 1 : 0;
    return std::nullopt;
}

}  // namespace

std::string_view filterOpText(FilterOp op) { return kOpTexts[static_cast<std::size_t>(op)]; }

bool filterOpIsUnary(FilterOp op) { return op == FilterOp::IsBlank || op == FilterOp::IsNotBlank; }

bool Condition::matches(const GridValue& v) const {
    const GridValue operandView = operand.view();
    switch (op) {
    case FilterOp::IsBlank: return blank(v);
    case FilterOp::IsNotBlank: return !blank(v);
    case FilterOp::Contains:
    case FilterOp::BeginsWith: {
        // A blank value never matches contains or begins with, even with an empty operand.
        if (blank(v)) return false;
        const std::string shown = displayText(v);
        // A text operand is searched for as typed. Any other operand is searched for by its
        // display text, so a Currency operand of 5 searches for "$5.00".
        const std::string part = operand.kind == ValueKind::Text ? operand.text : displayText(operandView);
        return op == FilterOp::Contains ? containsNoCase(shown, part) : startsWithNoCase(shown, part);
    }
    default: break;
    }
    // With a blank operand, '=' acts as is blank, '<>' as is not blank, and the ordering operators
    // match nothing.
    if (blank(operandView)) {
        if (op == FilterOp::Equal) return blank(v);
        if (op == FilterOp::NotEqual) return !blank(v);
        return false;
    }
    // A blank value against a non-blank operand meets only '<>'.
    if (blank(v)) return op == FilterOp::NotEqual;
    const std::optional<int> order = conditionOrder(v, operandView);
    // A number compared with a text is unordered, so only '<>' matches.
    if (!order) return op == FilterOp::NotEqual;
    switch (op) {
    case FilterOp::Equal: return *order == 0;
    case FilterOp::NotEqual: return *order != 0;
    case FilterOp::Less: return *order < 0;
    case FilterOp::LessEqual: return *order <= 0;
    case FilterOp::Greater: return *order > 0;
    case FilterOp::GreaterEqual: return *order >= 0;
    default: return false;
    }
}

bool makeCondition(FilterOp op, ColumnType type, std::string_view operandText, Condition& out) {
    out = Condition{};
    out.op = op;
    // The unary operators keep the default operand.
    if (filterOpIsUnary(op)) return true;
    if (op == FilterOp::Contains || op == FilterOp::BeginsWith) {
        out.operand.kind = ValueKind::Text;
        out.operand.text = std::string(operandText);
        return true;
    }
    return parseValue(type, operandText, out.operand);
}

ParsedCondition parseConditionText(std::string_view text, const std::vector<std::string>& columns,
                                   const std::vector<ColumnType>& types) {
    // The longest caption that the text starts with, followed by a space or an operator sign.
    std::size_t best = columns.size();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string& name = columns[c];
        // Captions match exactly, with case.
        if (name.empty() || text.substr(0, name.size()) != name) continue;
        // The caption must end at a space, an operator sign or the end of the text, so "Amount" is
        // not found in "Amounts = 1". When "Amount" and "Amount due" both fit "Amount due > 5",
        // the longer one wins.
        if (text.size() > name.size() && text[name.size()] != ' ' && text[name.size()] != '=' &&
            text[name.size()] != '<' && text[name.size()] != '>')
            continue;
        if (best == columns.size() || name.size() > columns[best].size()) best = c;
    }
    if (best == columns.size()) throw Error("No column named at the start of \"" + std::string(text) + "\"");
    std::string_view rest = text.substr(columns[best].size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);

    // The longest operator that starts the rest (so "<=" wins over "<", "is not blank" over "is blank").
    std::optional<FilterOp> op;
    std::size_t opLength = 0;
    for (FilterOp candidate : kFilterOps) {
        const std::string_view word = filterOpText(candidate);
        // Operators match without regard to case. Word operators must be followed by a space or
        // the end ("containsx" is refused). A sign may touch its value, as in "Amount>=5".
        if (word.size() <= opLength || !startsWithNoCase(rest, word)) continue;
        const bool sign = word[0] == '=' || word[0] == '<' || word[0] == '>';
        if (!sign && rest.size() > word.size() && rest[word.size()] != ' ') continue;
        op = candidate;
        opLength = word.size();
    }
    if (!op)
        throw Error("No operator after \"" + columns[best] +
                    "\" (one of =, <>, <, <=, >, >=, contains, begins with, is blank, is not blank)");
    rest.remove_prefix(opLength);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (filterOpIsUnary(*op) && !rest.empty())
        throw Error("\"" + std::string(filterOpText(*op)) + "\" takes no value: \"" + std::string(text) + "\"");
    if (!filterOpIsUnary(*op) && rest.empty())
        throw Error("No value after \"" + columns[best] + " " + std::string(filterOpText(*op)) + "\"");

    // A value may be quoted: 'North' or "North".
    if (rest.size() >= 2 && (rest.front() == '\'' || rest.front() == '"') && rest.back() == rest.front())
        rest = rest.substr(1, rest.size() - 2);

    ParsedCondition out;
    out.column = best;
    // types is indexed like columns, so it must have an entry for every caption.
    if (!makeCondition(*op, types[best], rest, out.condition))
        throw Error("\"" + std::string(rest) + "\" is no " + std::string(tables::fieldTypeText(types[best])) +
                    " value for column \"" + columns[best] + "\"");
    return out;
}

}  // namespace gridmont::grid
