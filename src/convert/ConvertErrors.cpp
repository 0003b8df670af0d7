#include "convert/ConvertErrors.h"

#include "common/MessageText.h"

#include <array>
#include <string_view>
#include <utility>

namespace gridmont::convert {

namespace {
constexpr std::array<std::pair<ConvertErrorCode, std::string_view>, 3> kMessages{{
    {ConvertErrorCode::CannotSave, "Cannot save file %1"},
    {ConvertErrorCode::XlsxLibraryMissing,
     "Cannot write .xlsx files: the libxlsxwriter library (package libxlsxwriter4) is not installed"},
    {ConvertErrorCode::TextTooLong, "A cell text of %1 holds more than the 32,767 characters of an .xlsx cell"},
}};
}  // namespace

std::string convertErrorText(ConvertErrorCode code, const std::string& arg) {
    std::string_view text = "Conversion failed";
    for (const auto& [c, message] : kMessages)
        if (c == code) text = message;
    return fillMessage(text, {arg});
}

}  // namespace gridmont::convert
