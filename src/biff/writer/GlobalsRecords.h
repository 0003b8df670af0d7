// Record writers shared by the globals and the sheets.
#pragma once

#include "biff/writer/RecordChain.h"

#include <cstdint>

namespace gridmont::biff {

struct TcxNameSpec;

// The 16 bytes of BOF data for a substream type (5 globals, 0x10 sheet).
void writeBof(std::uint8_t* data, std::uint16_t substreamType);
// Appends the NAME record of a defined name; the sheet count bounds its sheet.
void writeName(TcxRecordChain& chain, const TcxNameSpec& name, int sheetCount);

}  // namespace gridmont::biff
