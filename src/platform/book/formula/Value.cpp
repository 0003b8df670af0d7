#include "platform/book/formula/Value.h"

#include <array>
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
