#include "common/TextPool.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace gridmont {

namespace {
constexpr std::size_t kFirstBlock = 4096;
// Packing copies every live text; below this much dead space it is not worth it.
constexpr std::size_t kPackThreshold = 64 * 1024;
}  // namespace

char* TextPool::room(std::size_t size) {
    if (!blocks_.empty()) {
        Block& last = blocks_.back();
        if (last.capacity - last.used >= size) {
            char* p = reinterpret_cast<char*>(last.bytes.get()) + last.used;
            last.used += size;
            return p;
        }
    }
    const std::size_t next = nextBlockSize(blocks_.empty() ? 0 : blocks_.back().capacity, kFirstBlock);
    const std::size_t capacity = std::max(next, size);
    blocks_.push_back({allocateBlock(capacity), size, capacity});
    return reinterpret_cast<char*>(blocks_.back().bytes.get());
}

void TextPool::reserve(std::size_t bytes) {
    if (!blocks_.empty() && blocks_.back().capacity - blocks_.back().used >= bytes) return;
    // Rounded up to whole 2 MiB blocks when large, so the block is huge-page
    // backed; untouched room costs no memory.
    const std::size_t capacity =
        bytes >= kHugeWorthy ? (bytes + kLargeBlock - 1) / kLargeBlock * kLargeBlock : std::max(bytes, kFirstBlock);
    blocks_.push_back({allocateBlock(capacity), 0, capacity});
}

TextPool::Id TextPool::add(std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("text too long");
    char* p = text.empty() ? nullptr : room(text.size());
    if (p) std::memcpy(p, text.data(), text.size());
    const Entry e{p, static_cast<std::uint32_t>(text.size())};
    liveBytes_ += text.size();
    if (!free_.empty()) {
        const Id id = free_.back();
        free_.pop_back();
        entries_[id] = e;
        return id;
    }
    if (entries_.size() > std::numeric_limits<Id>::max()) throw std::length_error("too many texts");
    entries_.push_back(e);
    return static_cast<Id>(entries_.size() - 1);
}

void TextPool::release(Id id) {
    Entry& e = entries_[id];
    liveBytes_ -= e.size;
    deadBytes_ += e.size;
    e = Entry{};
    free_.push_back(id);
    if (deadBytes_ > kPackThreshold && deadBytes_ > liveBytes_) pack();
}

void TextPool::pack() {
    std::vector<Block> old = std::move(blocks_);
    blocks_.clear();
    if (liveBytes_ > 0) reserve(liveBytes_);
    for (Entry& e : entries_) {
        if (e.size == 0) continue;
        char* p = room(e.size);
        std::memcpy(p, e.data, e.size);
        e.data = p;
    }
    deadBytes_ = 0;
}

std::size_t TextPool::storageBytes() const {
    std::size_t bytes = entries_.capacity() * sizeof(Entry) + free_.capacity() * sizeof(Id);
    for (const Block& b : blocks_) bytes += b.capacity;
    return bytes;
}

}  // namespace gridmont
