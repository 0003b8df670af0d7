// Texts stored back to back in blocks that never move, each addressed by a
// 32-bit id that stays the same for the text's life. A text costs its bytes
// plus a 16-byte entry instead of a heap string of its own, and a large pool
// grows in 2 MiB blocks backed by huge pages (LargeBlocks.h): loading tens of
// thousands of long texts takes a few page faults, not one per 4 KiB.
//
// Blocks start small (4 KiB) and double up to 2 MiB, so a small sheet stays
// small. Released texts leave their bytes behind until the dead bytes
// outweigh the live ones; then the live texts are packed into fresh blocks
// (ids unchanged), so editing a cell over and over does not grow the pool
// without bound.
#pragma once

#include "common/LargeBlocks.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gridmont {

class TextPool {
public:
    using Id = std::uint32_t;

    TextPool() = default;
    TextPool(TextPool&&) noexcept = default;
    TextPool& operator=(TextPool&&) noexcept = default;

    // Stores a copy of `text` under a free id (a released one first).
    Id add(std::string_view text);
    // The text of a live id; views stay valid until that id is released or
    // the pool is packed by a later release.
    std::string_view at(Id id) const { return {entries_[id].data, entries_[id].size}; }
    // Frees the id. Its bytes count as dead until the pool is packed.
    void release(Id id);

    // Ids handed out and not released.
    std::size_t liveCount() const { return entries_.size() - free_.size(); }
    // One past the highest id handed out; ids below it that were released
    // read as empty texts. For a pool that never releases, ids are 0..size-1
    // in the order the texts were added.
    std::size_t size() const { return entries_.size(); }
    // Bytes held: blocks and entries (for measurements).
    std::size_t storageBytes() const;

private:
    struct Entry {
        const char* data = nullptr;
        std::uint32_t size = 0;
    };
    struct Block {
        LargeBlockPtr bytes;
        std::size_t used = 0;
        std::size_t capacity = 0;
    };
    char* room(std::size_t size);
    // Starts a block with room for `bytes` (packing puts every live text in one).
    void reserve(std::size_t bytes);
    void pack();

    std::vector<Block> blocks_;
    std::vector<Entry> entries_;
    std::vector<Id> free_;
    std::size_t liveBytes_ = 0;
    std::size_t deadBytes_ = 0;
};

}  // namespace gridmont
