/*
 * Splits the workbook stream into effective records. next() reads the header at the read offset,
 * folds the CONTINUE records right after it by widening the data span, and leaves the offset past
 * the last one. joined() later copies such a span without its CONTINUE headers for handlers that
 * need contiguous bytes.
 */
#include "biff/records/RecordStream.h"

#include "biff/records/RecordIds.h"
#include "common/LittleEndian.h"

#include <algorithm>

namespace gridmont::biff {

bool RecordStream::next(Record& record) {
    const std::size_t size = stream_.size();
    if (atEnd()) {
        // Moving to size + 4 keeps atEnd() true and hasMore() false on any later call.
        offset_ = size + 4;
        return false;
    }
    const std::uint8_t* base = stream_.data();
    record.id = loadU16(base + offset_);
    record.offset = offset_;
    const std::size_t start = offset_ + 4;
    std::size_t claimed = start + loadU16(base + offset_ + 2);
    // A length of 0x100 at offset 0 of a 200-byte stream claims 4 + 256 = 260 bytes; end is
    // clamped to 200 and cut is set.
    std::size_t end = std::min(claimed, size);
    record.cut = claimed > size;
    record.ownLength = end - start;
    // Fold the CONTINUE records that follow: only lengths are added.
    while (size - end >= 4 && loadU16(base + end) == rid::kContinue) {
        claimed = end + 4 + loadU16(base + end + 2);
        record.cut = record.cut || claimed > size;
        end = std::min(claimed, size);
    }
    record.data = stream_.subspan(start, end - start);
    offset_ = end;
    return true;
}

std::uint16_t RecordStream::peekId() const { return atEnd() ? 0xFFFF : loadU16(stream_.data() + offset_); }

std::span<const std::uint8_t> joined(const Record& record, std::vector<std::uint8_t>& scratch) {
    if (record.data.size() == record.ownLength) return record.data;
    const std::uint8_t* p = record.data.data();
    const std::size_t size = record.data.size();
    scratch.assign(p, p + record.ownLength);
    std::size_t at = record.ownLength;
    while (size - at >= 4) {
        // A CONTINUE length that runs past the data is clamped, so the copy stays inside the
        // record.
        const std::size_t length = std::min<std::size_t>(loadU16(p + at + 2), size - at - 4);
        scratch.insert(scratch.end(), p + at + 4, p + at + 4 + length);
        at += 4 + length;
    }
    return scratch;
}

}  // namespace gridmont::biff
