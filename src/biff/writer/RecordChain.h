// A chain of BIFF records held in memory in the order they will be written.
// Records sit back to back in their final bytes (identifier, length, data,
// little-endian), in blocks that never move, so appending costs no copy of
// what came before and writing the chain is a plain copy of its blocks.
#pragma once

#include "common/LargeBlocks.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

namespace gridmont::biff {

// Largest data length of one BIFF8 record ([MS-XLS] 2.1.4).
inline constexpr std::size_t kMaxRecordData = 8224;

// One record of a chain as stored: identifier and data.
struct TcxRecordNode {
    std::uint16_t identifier = 0;
    std::span<const std::uint8_t> data;
};

class TcxRecordChain {
public:
    TcxRecordChain() = default;
    TcxRecordChain(TcxRecordChain&&) noexcept = default;
    TcxRecordChain& operator=(TcxRecordChain&&) noexcept = default;

    // Appends a record with `length` zero bytes of data and returns that data,
    // which stays valid as long as the chain. Throws std::length_error when
    // length exceeds kMaxRecordData.
    std::uint8_t* append(std::uint16_t identifier, std::size_t length);
    // Appends a record with the given data.
    void append(std::uint16_t identifier, std::span<const std::uint8_t> data);

    // Bytes the chain occupies when written, record headers included.
    std::uint64_t byteSize() const { return bytes_; }
    std::size_t recordCount() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Writes every record in order.
    void writeTo(std::ostream& out) const;

    // Calls f(TcxRecordNode) for every record in order.
    template <class F>
    void forEach(F&& f) const {
        for (const Block& b : blocks_) {
            std::size_t at = 0;
            while (at < b.used) {
                const std::uint8_t* p = b.bytes.get() + at;
                const std::size_t len = static_cast<std::size_t>(p[2] | (p[3] << 8));
                f(TcxRecordNode{static_cast<std::uint16_t>(p[0] | (p[1] << 8)), {p + 4, len}});
                at += 4 + len;
            }
        }
    }

private:
    struct Block {
        LargeBlockPtr bytes;
        std::size_t used = 0;
        std::size_t capacity = 0;
    };
    std::vector<Block> blocks_;
    std::uint64_t bytes_ = 0;
    std::size_t count_ = 0;
};

}  // namespace gridmont::biff
