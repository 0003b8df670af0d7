// The "Workbook" stream copied into one block: found wherever the directory
// holds it, read through the real mini stream and mini FAT, with ten zeroed
// units behind it, and "no data" for every failure; or borrowed in place
// when its sectors form one run.
#include "storage/WorkBookReader.h"
#include "support/ContainerBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using gridmont::storage::TcxWorkBookReader;
using gridmont::test::ContainerBuilder;
using gridmont::test::numbered;
using gridmont::test::patternBytes;
using gridmont::test::putU32;

bool allZero(std::span<const std::uint8_t> s) {
    return std::all_of(s.begin(), s.end(), [](std::uint8_t c) { return c == 0; });
}

// Checks the block: the stream, the rest of its last unit, ten zero units.
void expectBlock(const TcxWorkBookReader& r, const std::vector<std::uint8_t>& stream, std::uint32_t unit) {
    ASSERT_TRUE(r.hasData());
    EXPECT_EQ(r.streamSize(), static_cast<std::int32_t>(stream.size()));
    EXPECT_EQ(r.unitSize(), unit);
    const std::size_t whole = (stream.size() + unit - 1) / unit * unit;
    ASSERT_EQ(r.data().size(), whole + 10 * unit);
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), r.data().begin()));
    EXPECT_TRUE(allZero(r.data().subspan(whole)));
}

struct Case {
    const char* name;
    unsigned shift;
    std::size_t size;
    int entriesBefore;  // other streams ahead of "Workbook" in the directory
    std::uint32_t seed;
    bool miniLast;
};

class WorkBookReaderLayouts : public ::testing::TestWithParam<Case> {};

TEST_P(WorkBookReaderLayouts, FindsAndCopiesTheStream) {
    const Case& c = GetParam();
    ContainerBuilder b(c.shift);
    b.keepInsertionOrder().miniStreamLast(c.miniLast);
    if (c.seed) b.shuffleSectors(c.seed);
    // Small companions so the mini stream does not start with the workbook.
    for (int i = 0; i < c.entriesBefore; ++i) b.addStream(numbered("Stream", i), patternBytes(130, 9));
    const auto stream = patternBytes(c.size, 1);
    b.addStream("Workbook", stream);
    b.addStream("\x05SummaryInformation", patternBytes(200, 2));
    const TcxWorkBookReader r(b.build());
    expectBlock(r, stream, c.size < 4096 ? 64 : (1u << c.shift));
}

INSTANTIATE_TEST_SUITE_P(
    Storage, WorkBookReaderLayouts,
    ::testing::Values(
        // The directory of other writers: "Workbook" beyond the first four
        // entries, in a later directory sector.
        Case{"fifthEntry", 9, 5000, 4, 0, false}, Case{"laterDirectorySector", 9, 3000, 9, 0, false},
        // Mini stream not at sector 3, not contiguous.
        Case{"miniStreamScattered", 9, 4095, 3, 17, true}, Case{"miniStreamAtTheEnd", 9, 100, 0, 0, true},
        // Mini FAT of more than one sector (over 128 mini sectors in use).
        Case{"secondMiniFatSector", 9, 3000, 120, 23, false}, Case{"sectors4096", 12, 70000, 2, 0, false},
        Case{"sectors4096Small", 12, 4000, 2, 31, true}, Case{"unevenTail", 9, 4097, 0, 0, false}),
    [](const auto& pi) { return std::string(pi.param.name); });

TEST(WorkBookReader, TailOfTheLastUnitIsWhatTheFileHolds) {
    // Our own writer's file: the workbook's last sector is padded with zeros
    // by the caller; patch that padding to show it is copied, not cleared.
    ContainerBuilder b;
    b.addStream("Workbook", patternBytes(5000, 3));
    auto file = b.build();
    const std::size_t last = b.layout().sectorOffset(b.layout().streamSectors[1].back());
    file[last + 5000 - 9 * 512] = 0xAB;  // first byte after the stream
    const TcxWorkBookReader r(file);
    ASSERT_TRUE(r.hasData());
    EXPECT_EQ(r.data()[5000], 0xAB);
    EXPECT_TRUE(allZero(r.data().subspan(10 * 512)));
}

TEST(WorkBookReader, NoDataForEveryFailure) {
    ContainerBuilder b;
    b.addStream("Workbook", patternBytes(9000, 1));
    const auto good = b.build();
    const auto L = b.layout();
    const auto& sectors = L.streamSectors[1];
    auto rename = [&](std::vector<std::uint8_t>& f, std::u16string name) {
        std::fill_n(f.begin() + static_cast<std::ptrdiff_t>(L.entryOffset(1)), 64, 0);
        for (std::size_t i = 0; i < name.size(); ++i) gridmont::test::putU16(f, L.entryOffset(1) + 2 * i, name[i]);
        gridmont::test::putU16(f, L.entryOffset(1) + 64, static_cast<std::uint16_t>(2 * name.size() + 2));
    };
    struct Damage {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
    } cases[] = {
        {"wrong signature", [](auto& f) { f[0] = 0xD1; }},
        {"too short", [](auto& f) { f.resize(511); }},
        {"Excel 95 name", [&](auto& f) { rename(f, u"Book"); }},
        {"longer name", [&](auto& f) { rename(f, u"Workbook1"); }},
        {"a storage, not a stream", [&](auto& f) { f[L.entryOffset(1) + 66] = 1; }},
        {"negative size", [&](auto& f) { putU32(f, L.entryOffset(1) + 120, 0x80000000u); }},
        {"size -1", [&](auto& f) { putU32(f, L.entryOffset(1) + 120, 0xFFFFFFFFu); }},
        {"size beyond the file", [&](auto& f) { putU32(f, L.entryOffset(1) + 120, 0x7FFFFFF0u); }},
        {"FAT cycle", [&](auto& f) { putU32(f, L.fatLinkOffset(sectors[10]), sectors[1]); }},
        {"sector past the end", [&](auto& f) { putU32(f, L.fatLinkOffset(sectors[4]), 70000); }},
        {"file cut before the last sector", [&](auto& f) { f.resize(L.sectorOffset(sectors.back())); }},
        {"first FAT sector past the end", [&](auto& f) { putU32(f, 76, 123456); }},
    };
    for (const auto& c : cases) {
        auto file = good;
        c.apply(file);
        for (const auto mode : {TcxWorkBookReader::Mode::Copy, TcxWorkBookReader::Mode::InPlaceWhenContiguous}) {
            const TcxWorkBookReader r(file, mode);
            EXPECT_FALSE(r.hasData()) << c.what;
            EXPECT_TRUE(r.data().empty()) << c.what;
            EXPECT_EQ(r.streamSize(), 0) << c.what;
        }
    }
    const TcxWorkBookReader intact(good);
    EXPECT_TRUE(intact.hasData());
    // Element names compare without regard to case: "WORKBOOK" is the stream.
    auto capitals = good;
    rename(capitals, u"WORKBOOK");
    const TcxWorkBookReader inCapitals(capitals);
    ASSERT_TRUE(inCapitals.hasData());
    EXPECT_TRUE(std::ranges::equal(inCapitals.stream(), patternBytes(9000, 1)));
}

TEST(WorkBookReader, InPlaceModeBorrowsOnlyAStreamInOneRunOfSectors) {
    struct Layout {
        const char* what;
        std::size_t size;
        std::uint32_t shuffleSeed;
        bool expectInPlace;
    } layouts[] = {
        {"contiguous", 70000, 0, true},
        {"scattered sectors", 70000, 5, false},
        {"in the mini stream", 3000, 0, false},
    };
    for (const auto& l : layouts) {
        ContainerBuilder b;
        if (l.shuffleSeed) b.shuffleSectors(l.shuffleSeed);
        const auto stream = patternBytes(l.size, 4);
        b.addStream("Workbook", stream);
        const auto file = b.build();
        const TcxWorkBookReader r(file, TcxWorkBookReader::Mode::InPlaceWhenContiguous);
        ASSERT_TRUE(r.hasData()) << l.what;
        EXPECT_EQ(r.inPlace(), l.expectInPlace) << l.what;
        EXPECT_EQ(r.data().data() >= file.data() && r.data().data() < file.data() + file.size(), l.expectInPlace)
            << l.what;
        ASSERT_EQ(r.stream().size(), stream.size()) << l.what;
        EXPECT_TRUE(std::equal(stream.begin(), stream.end(), r.stream().begin())) << l.what;
    }
}

TEST(WorkBookReader, EmptyStreamHasTheSpareUnitsOnly) {
    ContainerBuilder b;
    b.addStream("Workbook", {});
    const TcxWorkBookReader r(b.build());
    ASSERT_TRUE(r.hasData());
    EXPECT_EQ(r.streamSize(), 0);
    EXPECT_EQ(r.data().size(), 10u * 64);
    EXPECT_TRUE(allZero(r.data()));
}

TEST(WorkBookReader, FileCutInsideTheLastSectorReadsZerosThere) {
    ContainerBuilder b;
    b.addStream("Workbook", patternBytes(6000, 6));
    auto file = b.build();
    const std::size_t last = b.layout().sectorOffset(b.layout().streamSectors[1].back());
    file.resize(last + 10);
    const TcxWorkBookReader r(file);
    auto expected = patternBytes(6000, 6);
    std::fill(expected.begin() + 11 * 512 + 10, expected.end(), 0);
    expectBlock(r, expected, 512);
}

}  // namespace
