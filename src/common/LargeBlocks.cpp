#include "common/LargeBlocks.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace gridmont {

void LargeBlockFree::operator()(std::uint8_t* p) const noexcept { std::free(p); }

LargeBlockPtr allocateBlock(std::size_t size) {
    void* p = nullptr;
    if (size >= kHugeWorthy) {
        const std::size_t rounded = (size + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
        p = std::aligned_alloc(kLargeBlock, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (p) ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint; failure changes nothing
#endif
    } else {
        p = std::malloc(size);
    }
    if (!p) throw std::bad_alloc();
    return LargeBlockPtr(static_cast<std::uint8_t*>(p));
}

}  // namespace gridmont
