/*
 * Appending reserves a 4-byte header plus zeroed data at the end of the last block, opening a new
 * block when the record does not fit. It also keeps the byte and record counts. writeTo copies
 * each block's used bytes in order.
 */
#include "biff/writer/RecordChain.h"

#include "common/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace gridmont::biff {

namespace {
// Blocks start small (most sheets are small) and grow to 2 MiB.
constexpr std::size_t kFirstBlock = 4096;
}  // namespace

std::uint8_t* TcxRecordChain::append(std::uint16_t identifier, std::size_t length) {
    if (length > kMaxRecordData) throw std::length_error("BIFF record longer than 8224 bytes");
    const std::size_t need = 4 + length;
    // A record never spans two blocks, which forEach relies on when it walks each block header by
    // header.
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < need) {
        const std::size_t cap =
            std::max(nextBlockSize(blocks_.empty() ? 0 : blocks_.back().capacity, kFirstBlock), need);
        blocks_.push_back({allocateBlock(cap), 0, cap});
    }
    Block& b = blocks_.back();
    std::uint8_t* p = b.bytes.get() + b.used;
    storeU16(p, identifier);
    // Fits 16 bits because length was checked against 8224.
    storeU16(p + 2, static_cast<std::uint16_t>(length));
    // Zeroed so that fields a caller leaves unset are written as 0.
    std::memset(p + 4, 0, length);
    b.used += need;
    bytes_ += need;
    ++count_;
    return p + 4;
}

void TcxRecordChain::append(std::uint16_t identifier, std::span<const std::uint8_t> data) {
    std::uint8_t* p = append(identifier, data.size());
    if (!data.empty()) std::memcpy(p, data.data(), data.size());
}

void TcxRecordChain::writeTo(std::ostream& out) const {
    for (const Block& b : blocks_)
        out.write(reinterpret_cast<const char*>(b.bytes.get()), static_cast<std::streamsize>(b.used));
}

}  // namespace gridmont::biff
