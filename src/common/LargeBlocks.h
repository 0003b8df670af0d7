// Memory for large buffers (the writer's record chains and shared strings,
// the book's cell chunks and texts, the reader's shared strings).
// Fresh memory costs a page fault per 4 KiB page when first touched; blocks
// of 2 MiB are aligned and marked for transparent huge pages, so the kernel
// can back each with one page and a large buffer takes far fewer faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gridmont {

inline constexpr std::size_t kLargeBlock = std::size_t{2} << 20;

struct LargeBlockFree {
    void operator()(std::uint8_t* p) const noexcept;
};
using LargeBlockPtr = std::unique_ptr<std::uint8_t[], LargeBlockFree>;

// The size of the next block of a store that grows block by block: `first`
// for the first (previous == 0), then doubling up to kLargeBlock, so small
// stores stay small and large ones get whole huge pages.
constexpr std::size_t nextBlockSize(std::size_t previous, std::size_t first) {
    return previous == 0 ? first : (previous * 2 < kLargeBlock ? previous * 2 : kLargeBlock);
}

// Uninitialised memory of `size` bytes; sizes of kLargeBlock and above are
// huge-page aligned. Throws std::bad_alloc.
LargeBlockPtr allocateBlock(std::size_t size);

}  // namespace gridmont
