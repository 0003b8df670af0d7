// Memory for large buffers (the writer's record chains and shared strings,
// the book's cell chunks and texts, the reader's shared strings).
// Fresh memory costs a page fault per 4 KiB page when first touched (on the
// virtual machines we run on, about 15 µs each, more than the work done on
// most pages); blocks of 1 MiB and more are rounded up to whole 2 MiB,
// aligned and marked for transparent huge pages, so the kernel can back each
// 2 MiB with one page and a large buffer takes far fewer faults.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace gridmont {

inline constexpr std::size_t kLargeBlock = std::size_t{2} << 20;
// From this size on a block is worth a huge page of its own.
inline constexpr std::size_t kHugeWorthy = std::size_t{1} << 20;

struct LargeBlockFree {
    void operator()(std::uint8_t* p) const noexcept;
};
using LargeBlockPtr = std::unique_ptr<std::uint8_t[], LargeBlockFree>;

// The size of the next block of a store that grows block by block: `first`
// for the first (previous == 0), then doubling up to 256 KiB; a store that
// has grown past that is a large one and goes on in whole huge pages. So a
// small store stays small, and a large one takes at most half a megabyte in
// small pages.
constexpr std::size_t nextBlockSize(std::size_t previous, std::size_t first) {
    constexpr std::size_t kLastSmall = std::size_t{256} << 10;
    return previous == 0 ? first : previous < kLastSmall ? std::min(previous * 2, kLastSmall) : kLargeBlock;
}

// Uninitialised memory of `size` bytes; from kHugeWorthy on, the size is
// rounded up to whole huge pages and the block is huge-page aligned.
// Throws std::bad_alloc.
LargeBlockPtr allocateBlock(std::size_t size);

// A std::allocator for vectors that grow large (tables of a record or an
// entry per string): arrays of kHugeWorthy and more come from
// allocateBlock, smaller ones from the usual heap.
template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        if (n * sizeof(T) < kHugeWorthy) return std::allocator<T>().allocate(n);
        return reinterpret_cast<T*>(allocateBlock(n * sizeof(T)).release());
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < kHugeWorthy) std::allocator<T>().deallocate(p, n);
        else LargeBlockFree()(reinterpret_cast<std::uint8_t*>(p));
    }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const noexcept {
        return true;
    }
};

// A fixed-size array of zeroed elements (trivial types: ids, counts). Up to
// kHugeWorthy it comes from calloc, whose fresh pages are zero already: a
// page costs a fault only when first touched, not when the array is made.
// A larger one is zeroed in huge pages (allocateBlock).
template <class T>
class ZeroedArray {
    static_assert(std::is_trivially_copyable_v<T>);
    struct Free {
        void operator()(T* p) const noexcept { std::free(p); }
    };

public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t n) : size_(n) {
        if (n == 0) return;
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        if (n * sizeof(T) < kHugeWorthy) {
            data_.reset(static_cast<T*>(std::calloc(n, sizeof(T))));
            if (!data_) throw std::bad_alloc();
        } else {
            data_.reset(reinterpret_cast<T*>(allocateBlock(n * sizeof(T)).release()));
            std::memset(static_cast<void*>(data_.get()), 0, n * sizeof(T));
        }
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    std::unique_ptr<T[], Free> data_;
    std::size_t size_ = 0;
};

}  // namespace gridmont
