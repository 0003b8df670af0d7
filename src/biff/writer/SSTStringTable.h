// The writer's shared string table: one copy of every distinct long cell text,
// laid out as it arrives in the bytes of an SST record and its CONTINUE
// records, closed by an EXTSST index. [MS-XLS] 2.4.265 SST, 2.4.58 CONTINUE,
// 2.4.107 EXTSST.
#pragma once

#include "common/LargeBlocks.h"

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

namespace gridmont::biff {

class TSSTStringTable {
public:
    // Data bytes of one SST or CONTINUE record (the writer's block size).
    static constexpr std::size_t kBlockData = 8192;
    static constexpr std::size_t kMaxBuckets = 127;

    // One SST or CONTINUE record as it will be written.
    struct Block {
        std::uint16_t stringsBegun = 0;     // strings whose header lies in this block
        std::uint16_t firstStringOffset = 0;
        std::uint16_t identifier = 0;       // 0x00FC for block 0, 0x003C after
        std::uint16_t length = 0;           // data length
        std::array<std::uint8_t, kBlockData> data;
    };
    // One distinct string: where its header lies.
    struct Entry {
        std::uint32_t hash;        // hash of the text (for the lookup table)
        std::uint32_t block;
        std::uint16_t byteLength;  // 2 × characters
        std::uint16_t offset;      // offset of the header in the block's data
    };

    TSSTStringTable() { ClearSharedStrings(); }

    // The index of Text among the distinct strings, storing it when it is new;
    // counts one more reference. Text holds at most 32,767 characters (the
    // caller refuses longer texts; longer ones are cut here).
    std::uint32_t AddSharedString(std::u16string_view text);
    // Index of a stored string equal to Text, or -1.
    std::int64_t FindSharedString(std::u16string_view text) const;
    // Stores Text as a new string without looking for an equal one.
    void AppendSharedString(std::u16string_view text);

    std::uint32_t SharedStringCount() const { return static_cast<std::uint32_t>(strings_.size()); }
    std::uint32_t TotalReferences() const { return total_; }

    // Byte size of the SST, CONTINUE and EXTSST records with their headers;
    // 0 when no string was added.
    std::uint64_t TotalSize();
    // Fills the EXTSST record for an SST record at SSTOffset in the stream.
    void BuildExtSST(std::uint32_t sstOffset);
    // Writes SST, CONTINUE… and EXTSST (nothing when no string was added).
    void WriteRecords(std::ostream& out, std::uint32_t sstOffset);
    void ClearSharedStrings();

    // Inspection for tests and the record dump.
    const std::vector<Block*>& blocks() const { return blocks_; }
    const std::vector<Entry>& strings() const { return strings_; }
    std::uint16_t extSstLength() const { return extSstLength_; }
    std::uint16_t stringsPerBucket() const { return stringsPerBucket_; }
    std::uint32_t bucketPosition(std::size_t j) const { return buckets_[j]; }

private:
    Block& newBlock(std::uint16_t identifier);
    bool storedEquals(const Entry& e, std::u16string_view text) const;
    void growIndex();

    // Blocks live in 2 MiB arenas (LargeBlocks.h), 255 to an arena.
    std::vector<Block*> blocks_;
    std::vector<LargeBlockPtr> arenas_;
    std::vector<Entry> strings_;
    std::uint32_t total_ = 0;
    // Open-addressed lookup table: string index + 1 per slot, 0 when free.
    std::vector<std::uint32_t> index_;
    // EXTSST: data length (0 until built), strings per bucket, bucket positions.
    std::uint16_t extSstLength_ = 0;
    std::uint16_t stringsPerBucket_ = 0;
    std::array<std::uint32_t, kMaxBuckets> buckets_{};
};

}  // namespace gridmont::biff
