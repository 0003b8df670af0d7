// Memory for large buffers (the writer's record chains and shared strings,
// the book's cell chunks and texts, the reader's shared strings).
// Fresh memory costs a page fault per 4 KiB page when first touched; blocks
// of 2 MiB are aligned and marked for transparent huge pages, so the kernel
// can back each with one page and a large buffer takes far fewer faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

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

// A fixed-size array of zeroed elements (trivial types: ids, counts). Large
// arrays come from calloc, whose fresh pages are zero already: a page costs
// a fault only when the array's user first touches it, not when the array is
// made (a lookup table sized for the worst case costs only what it uses).
template <class T>
class ZeroedArray {
    static_assert(std::is_trivially_copyable_v<T>);
    struct Free {
        void operator()(T* p) const noexcept { std::free(p); }
    };

public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t n) : data_(n ? static_cast<T*>(std::calloc(n, sizeof(T))) : nullptr), size_(n) {
        if (n && !data_) throw std::bad_alloc();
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
