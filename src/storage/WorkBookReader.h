// Finds the "Workbook" stream of a compound document for the BIFF8 record
// loop: copied into one memory block, or, when asked and its sectors follow
// one another in the file, borrowed in place so a large workbook costs no
// copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gridmont::storage {

// Construction does all the work; afterwards the object only holds the block.
// The file bytes are borrowed during construction only.
//
// The stream is the root storage's child named "Workbook", in any letter
// case (element names compare so in a compound document). Its size is the entry's size field read as a signed 32-bit
// number. The block holds the stream's units (64-byte mini sectors for a
// stream under 4096 bytes, sectors otherwise) whole, so the bytes after the
// stream's end up to the end of its last unit are whatever the file holds
// there, followed by ten zeroed units: the record loop may look at the header
// of the record after the last one without leaving the block.
//
// Every failure - not a compound document, no "Workbook" entry, a negative or
// oversized size, a broken chain, a sector past the end of the file - ends in
// "no data": hasData() is false and data() is empty. Nothing is thrown.
class TcxWorkBookReader {
public:
    static constexpr std::size_t kSpareUnits = 10;

    // Copy: the block described above. InPlaceWhenContiguous: a stream laid
    // out in one run of sectors is not copied; data() and stream() then point
    // into `file`, which the caller keeps alive while using them, and the
    // block has no spare units. Every other stream is copied as with Copy.
    enum class Mode : std::uint8_t { Copy, InPlaceWhenContiguous };

    explicit TcxWorkBookReader(std::span<const std::uint8_t> file, Mode mode = Mode::Copy);
    // data() may point into the object's own copy.
    TcxWorkBookReader(const TcxWorkBookReader&) = delete;
    TcxWorkBookReader& operator=(const TcxWorkBookReader&) = delete;

    bool hasData() const { return hasData_; }
    // The block: the stream, the rest of its last unit, ten zeroed units.
    std::span<const std::uint8_t> data() const { return data_; }
    // The stream alone: the first streamSize() bytes of data().
    std::span<const std::uint8_t> stream() const { return data_.first(static_cast<std::size_t>(streamSize_)); }
    // Whether data() points into the file rather than into a copy.
    bool inPlace() const { return copy_.empty() && hasData_; }
    // The entry's size field; 0 when there is no data.
    std::int32_t streamSize() const { return streamSize_; }
    // 64 for a stream read from mini sectors, the sector size otherwise.
    std::uint32_t unitSize() const { return unitSize_; }

private:
    std::vector<std::uint8_t> copy_;
    std::span<const std::uint8_t> data_;
    std::int32_t streamSize_ = 0;
    std::uint32_t unitSize_ = 0;
    bool hasData_ = false;
};

}  // namespace gridmont::storage
