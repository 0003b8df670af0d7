#include "platform/tables/NumberFormat.h"

#include <string>

namespace gridmont::tables {

namespace {

bool hasCurrencySymbol(std::string_view code) {
    // "$", and the UTF-8 forms of the euro, pound and yen signs.
    static constexpr std::string_view kSymbols[] = {"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"};
    for (auto s : kSymbols)
        if (code.find(s) != std::string_view::npos) return true;
    return false;
}

}  // namespace

FormatClass classifyFormatCode(std::string_view code) {
    // Only the first section (positive numbers) decides.
    std::string plain;   // the code without quoted text, escapes and brackets
    std::string symbols; // text that may carry a currency symbol
    bool elapsed = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';') break;
        if (c == '"') {
            const auto end = code.find('"', i + 1);
            const auto stop = end == std::string_view::npos ? code.size() : end;
            symbols.append(code.substr(i + 1, stop - i - 1));
            i = stop;
        } else if (c == '\\' || c == '_' || c == '*') {
            if (i + 1 < code.size()) {
                if (c == '\\') symbols += code[i + 1];
                ++i;
            }
        } else if (c == '[') {
            const auto end = code.find(']', i + 1);
            const auto stop = end == std::string_view::npos ? code.size() : end;
            const auto inner = code.substr(i + 1, stop - i - 1);
            if (!inner.empty() && inner[0] == '$') {
                // [$€-407] carries a symbol; [$-409] only a locale.
                const auto dash = inner.find('-');
                symbols.append(inner.substr(1, dash == std::string_view::npos ? inner.npos : dash - 1));
            } else if (!inner.empty() && (inner[0] == 'h' || inner[0] == 'H' || inner[0] == 'm' ||
                                          inner[0] == 'M' || inner[0] == 's' || inner[0] == 'S')) {
                elapsed = true;  // [h]:mm elapsed time
            }
            i = stop;
        } else {
            plain += c;
        }
    }
    if (elapsed) return FormatClass::Date;
    std::string lower;
    for (char c : plain) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower.find("general") != std::string::npos) return hasCurrencySymbol(plain + symbols) ? FormatClass::Currency : FormatClass::Number;
    for (char c : lower)
        if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's') return FormatClass::Date;
    if (hasCurrencySymbol(plain) || hasCurrencySymbol(symbols)) return FormatClass::Currency;
    return FormatClass::Number;
}

FormatClass classifyBuiltinFormat(std::uint16_t id) {
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return FormatClass::Date;
    if ((id >= 5 && id <= 8) || id == 42 || id == 44) return FormatClass::Currency;
    return FormatClass::Number;
}

}  // namespace gridmont::tables
