/*
 * Cuts the workbook stream into effective records: each call reads one header, folds any CONTINUE
 * records after it into its data span, and moves the read offset past them all.
 */
#include "biff/reader/RecordStream.h"

#include "biff/reader/RecordIds.h"
#include "common/LittleEndian.h"

#include <algorithm>

namespace gridmont::biff {

bool RecordStream::next(Record& record) {
    const std::size_t size = stream_.size();
    // Testing offset_ > size first keeps size - offset_ from wrapping around when the offset was
    // seeked past the end.
    if (offset_ > size || size - offset_ < 4) {
        // Parking the offset beyond the end makes every later call fail on the first test.
        offset_ = size + 4;
        return false;
    }
    const std::uint8_t* base = stream_.data();
    record.id = loadU16(base + offset_);
    record.offset = offset_;
    std::size_t start = offset_ + 4;
    std::size_t end = std::min<std::size_t>(start + loadU16(base + offset_ + 2), size);
    record.ownLength = end - start;
    // Fold the CONTINUE records that follow: only lengths are added.
    while (size - end >= 4 && loadU16(base + end) == rid::kContinue)
        end = std::min<std::size_t>(end + 4 + loadU16(base + end + 2), size);
    record.data = stream_.subspan(start, end - start);
    offset_ = end;
    return true;
}

}  // namespace gridmont::biff
