// Block sizes of growing stores and the zeroed arrays on both sides of the
// huge-page threshold.
#include "common/LargeBlocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace gridmont;

TEST(LargeBlocks, StoresDoubleToAQuarterMegabyteThenTakeHugePages) {
    std::vector<std::size_t> sizes;
    // Each size is fed back as the next call's current size, with a 64 KiB floor. It goes 64 KiB,
    // 128 KiB, 256 KiB, then kLargeBlock for every later call.
    for (std::size_t s = 0, i = 0; i < 10; ++i) sizes.push_back(s = nextBlockSize(s, 64 * 1024));
    const std::vector<std::size_t> expected = {64 << 10,    128 << 10,   256 << 10,   kLargeBlock, kLargeBlock,
                                               kLargeBlock, kLargeBlock, kLargeBlock, kLargeBlock, kLargeBlock};
    EXPECT_EQ(sizes, expected);
}

TEST(LargeBlocks, ZeroedArraysAreZeroOnBothSidesOfTheHugePageSize) {
    // The elements are 8 bytes, so kHugeWorthy/8 - 1 and kHugeWorthy/8 put the byte size just
    // below and at the threshold. The last size is well past it, and 0 and 1 test the empty and
    // smallest arrays.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, kHugeWorthy / 8 - 1, kHugeWorthy / 8,
                          3 * kHugeWorthy / 8 + 5}) {
        ZeroedArray<std::uint64_t> a(n);
        ASSERT_EQ(a.size(), n);
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < n; ++i) nonZero += a[i] != 0;
        EXPECT_EQ(nonZero, 0u) << n;
        if (n) a[n - 1] = 7;  // writable to its end
    }
}

TEST(LargeBlocks, VectorsMoveBetweenHeapAndHugePagesAsTheyGrow) {
    std::vector<std::uint32_t, LargeAllocator<std::uint32_t>> v;
    // 600,000 four-byte elements is about 2.3 MiB. The sum must be 600,000 × 599,999 / 2 =
    // 179,999,700,000, which checks that every element survived each reallocation.
    for (std::uint32_t i = 0; i < 600'000; ++i) v.push_back(i);  // crosses 1 MiB
    std::uint64_t sum = 0;
    for (auto x : v) sum += x;
    EXPECT_EQ(sum, 600'000ull * 599'999 / 2);
    v.resize(10);
    // Shrinking reallocates below the threshold; the last kept element, 9, must survive the copy.
    v.shrink_to_fit();  // back to the heap
    EXPECT_EQ(v.back(), 9u);
}

}  // namespace
