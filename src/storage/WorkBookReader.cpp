#include "storage/WorkBookReader.h"

#include "storage/CompoundFile.h"

#include <limits>

namespace gridmont::storage {

TcxWorkBookReader::TcxWorkBookReader(std::span<const std::uint8_t> file, Mode mode) {
    const auto cf = CompoundFile::open(file);
    if (!cf) return;
    // In any letter case ("WORKBOOK" too); the Excel 95 "Book" is not ours.
    const DirEntry* entry = cf->findRootEntry("Workbook");
    if (!entry || entry->kind != EntryKind::Stream) return;
    // The size is a signed 32-bit field here: a negative one (or, in a
    // version 4 file, one with a high half) is no workbook stream we can hold.
    if (entry->size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return;
    if (const auto run = mode == Mode::InPlaceWhenContiguous ? cf->contiguousStream(*entry) : std::nullopt) {
        data_ = *run;
    } else {
        auto block = cf->readStreamUnits(*entry, kSpareUnits);
        if (!block) return;
        copy_ = std::move(*block);
        data_ = copy_;
    }
    streamSize_ = static_cast<std::int32_t>(entry->size);
    unitSize_ = cf->unitSizeFor(entry->size);
    hasData_ = true;
}

}  // namespace gridmont::storage
