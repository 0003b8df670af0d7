// The writer's shared string table: every distinct long cell text once, laid
// out as it arrives in an SST record and its CONTINUE records, closed by an
// EXTSST index. [MS-XLS] 2.4.265 SST, 2.4.58 CONTINUE, 2.4.107 EXTSST.
//
// The table keeps each text as UTF-8, or as an index into the loaded file's
// source texts, and only the layout of the records (their lengths, where
// each string's header lies); the 16-bit characters are made while the
// records are written. Texts handed in as views (the book's save) are not
// copied at all, so saving tens of megabytes of text costs no second copy of
// it in memory, and source texts go from the file's characters to the
// records without being decoded.
//
// Equal strings are found through a hash of their UTF-16 form, the one form
// both kinds of text share, so a typed text equal to one from the file is
// still stored once.
#pragma once

#include "common/LargeBlocks.h"
#include "common/SourceTexts.h"
#include "common/TextPool.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace gridmont::biff {

class TSSTStringTable {
public:
    // Data bytes of one SST or CONTINUE record (the writer's block size).
    static constexpr std::size_t kBlockData = 8192;
    static constexpr std::size_t kMaxBuckets = 127;
    // Characters kept of a longer text (the caller refuses longer texts).
    static constexpr std::size_t kMaxChars = 32767;

    // One SST or CONTINUE record as it will be written.
    struct Block {
        std::uint16_t stringsBegun = 0;  // strings whose header lies in this block
        std::uint16_t firstStringOffset = 0;
        std::uint16_t identifier = 0;  // 0x00FC for block 0, 0x003C after
        std::uint16_t length = 0;      // data length
    };
    // Where a string's characters come from.
    enum class Origin : std::uint8_t {
        Utf8,            // the UTF-8 text at `utf8`
        Source,          // source text `size`, converted when written
        SourceAsStored,  // source text `size`, whose file bytes are written as they are
    };
    // One distinct string: its text and where its header lies.
    struct Entry {
        const char* utf8 = nullptr;
        std::uint32_t size = 0;  // Utf8: its bytes; otherwise the source text's index
        std::uint32_t block = 0;
        std::uint16_t chars = 0;   // UTF-16 units written (at most kMaxChars)
        std::uint16_t offset = 0;  // offset of the header in the block's data
        Origin origin = Origin::Utf8;
        std::string_view text() const { return {utf8, size}; }  // Utf8 only
    };

    TSSTStringTable() { ClearSharedStrings(); }

    // The index of Text among the distinct strings, storing a copy when it is
    // new (as UTF-8: a lone surrogate is kept as U+FFFD); counts one more
    // reference.
    std::uint32_t AddSharedString(std::u16string_view text);
    // The same for a UTF-8 text that the table borrows: its bytes must stay
    // valid and unchanged until the records are written. `units`, when the
    // caller has made them, is utf8ToUtf16(utf8).
    std::uint32_t AddSharedStringView(std::string_view utf8);
    std::uint32_t AddSharedStringView(std::string_view utf8, std::u16string_view units);
    // The same for text `index` of `source` (as source.utf16(index) gives
    // it): the table keeps the index, and `source` must outlive the writing.
    // A text added before is found by its index without looking at it
    // again. A table takes texts of one source only.
    std::uint32_t AddSourceString(const SourceTexts& source, std::uint32_t index);
    // Index of a stored string equal to Text, or -1.
    std::int64_t FindSharedString(std::u16string_view text) const;
    // Stores Text (copied) as a new string without looking for an equal one.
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
    const std::vector<Block>& blocks() const { return blocks_; }
    const auto& strings() const { return strings_; }
    std::uint16_t extSstLength() const { return extSstLength_; }
    std::uint16_t stringsPerBucket() const { return stringsPerBucket_; }
    std::uint32_t bucketPosition(std::size_t j) const { return buckets_[j]; }

private:
    // A slot of the open-addressed lookup table: 1 + the string's index (0
    // when free) and the hash of its UTF-16 form, so probing touches only
    // the table.
    struct Slot {
        std::uint32_t string;
        std::uint32_t hash;
    };
    std::uint32_t add(std::string_view utf8, bool borrowed, std::u16string_view units);
    // `units` UTF-16 units at `bytes`, in the byte order of this machine.
    std::int64_t find(const std::uint8_t* bytes, std::size_t units, std::uint32_t hash) const;
    // Lays out a new string: UTF-8 (copied unless borrowed) or a source index.
    void append(std::string_view utf8, bool borrowed, Origin origin, std::uint32_t source, std::uint32_t hash,
                std::size_t units);
    void insert(std::uint32_t string, std::uint32_t hash);
    // Replaces `out` with the UTF-16 form of a stored string.
    void unitsOf(const Entry& e, std::u16string& out) const;
    Block& newBlock(std::uint16_t identifier);
    // Makes the lookup table large enough for `strings` strings.
    void growIndex(std::size_t strings);

    TextPool owned_;  // the texts added as copies
    const SourceTexts* source_ = nullptr;
    // Per source text: 1 + its string index, 0 when not added.
    ZeroedArray<std::uint32_t> sourceStrings_;
    std::u16string units_;                    // scratch: a text being added
    mutable std::u16string compare_;          // scratch: a stored string being compared
    std::vector<SourceTexts::Piece> pieces_;  // scratch: a source text's pieces
    std::vector<Block> blocks_;
    std::vector<Entry, LargeAllocator<Entry>> strings_;
    std::uint32_t total_ = 0;
    ZeroedArray<Slot> index_;
    // EXTSST: data length (0 until built), strings per bucket, bucket positions.
    std::uint16_t extSstLength_ = 0;
    std::uint16_t stringsPerBucket_ = 0;
    std::array<std::uint32_t, kMaxBuckets> buckets_{};
};

}  // namespace gridmont::biff
