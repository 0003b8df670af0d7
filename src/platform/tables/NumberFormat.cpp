#include "platform/tables/NumberFormat.h"

#include "platform/book/numberformat/BuiltinFormats.h"
#include "platform/book/numberformat/FormatCode.h"

namespace gridmont::tables {

namespace {

FormatClass classOf(FormatKind kind) {
    switch (kind) {
    case FormatKind::Date:
    case FormatKind::Time:
    case FormatKind::Elapsed: return FormatClass::Date;
    case FormatKind::Currency: return FormatClass::Currency;
    default: return FormatClass::Number;
    }
}

}  // namespace

FormatClass classifyFormatCode(std::string_view code) { return classOf(FormatCode(code).kind()); }

FormatClass classifyBuiltinFormat(std::uint16_t id) {
    // The East Asian locales' built-in dates and times, which have no code
    // of their own here.
    if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return FormatClass::Date;
    const std::string_view code = builtinFormatString(id);
    return code.empty() ? FormatClass::Number : classifyFormatCode(code);
}

}  // namespace gridmont::tables
