// The reader's failure texts, in one table beside one enum so that codes and
// messages cannot drift apart. Every failure is a gridmont::Error whose what()
// is the fixed text and whose detail() names record, offset and field.
#pragma once

#include "common/Error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gridmont::biff {

enum class ReaderFault : std::uint8_t {
    InvalidStream,  // any malformed or unsupported stream (encrypted, truncated record, ...)
    SstContinue,    // an SST string continues but the next record is not CONTINUE
    SstOverrun,     // the SST strings run past the SST and its CONTINUE records
    SstIndex,       // a LABELSST index past the shared string list
    FormulaStack,   // an operator or function found too few operands
};

// The fixed message of a fault.
std::string_view faultText(ReaderFault fault);

// Thrown by every reader failure.
class ReaderError : public Error {
public:
    ReaderError(ReaderFault fault, std::string detail)
        : Error(std::string(faultText(fault)), std::move(detail)), fault_(fault) {}
    ReaderFault fault() const { return fault_; }

private:
    ReaderFault fault_;
};

}  // namespace gridmont::biff
