/*
 * Maps each ReaderFault to its fixed message by a linear search of a small table. Several faults
 * share the generic "Invalid stream format" text, and a fault missing from the table gets that
 * same text.
 */
#include "biff/records/ReaderErrors.h"

#include <array>

namespace gridmont::biff {

namespace {

struct FaultEntry {
    ReaderFault fault;
    std::string_view text;
};

constexpr std::array kFaults = {
    FaultEntry{ReaderFault::InvalidStream, "Invalid stream format"},
    FaultEntry{ReaderFault::SstContinue, "Reading SST record error"},
    FaultEntry{ReaderFault::SstOverrun, "Undefined string in shared string table!"},
    FaultEntry{ReaderFault::SstIndex, "Invalid stream format"},
    FaultEntry{ReaderFault::FormulaStack, "Invalid stream format"},
};

}  // namespace

std::string_view faultText(ReaderFault fault) {
    for (const auto& f : kFaults)
        if (f.fault == fault) return f.text;
    return "Invalid stream format";
}

}  // namespace gridmont::biff
