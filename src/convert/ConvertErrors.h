// Failures of the .xlsx and .csv writers, with their messages in one table.
// A conversion that fails leaves no file behind and the target as it was.
#pragma once

#include "common/Error.h"

#include <cstdint>
#include <string>

namespace gridmont::convert {

enum class ConvertErrorCode : std::uint8_t {
    CannotSave,          // "Cannot save file %1" (the detail says why)
    XlsxLibraryMissing,  // libxlsxwriter cannot be loaded
    TextTooLong,         // a cell text longer than .xlsx holds
};

// The message of a code; %1 is replaced by the argument.
std::string convertErrorText(ConvertErrorCode code, const std::string& arg = {});

class EConvertError : public Error {
public:
    explicit EConvertError(ConvertErrorCode code, const std::string& arg = {}, std::string detail = {})
        : Error(convertErrorText(code, arg), std::move(detail)), code_(code) {}
    ConvertErrorCode code() const { return code_; }

private:
    ConvertErrorCode code_;
};

}  // namespace gridmont::convert
