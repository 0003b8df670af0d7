// The container our saves write: exact bytes of the small, large and DIFAT
// layouts, and the FAT geometry for every stream size.
#include "storage/CompoundFile.h"
#include "storage/WorkBookReader.h"
#include "storage/WorkBookWriter.h"
#include "support/ContainerBuilder.h"

#include "common/LittleEndian.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using gridmont::loadU16;
using gridmont::loadU32;
using gridmont::storage::EcxExcelDataWriter;
using gridmont::storage::TcxWorkBookWriter;

// Sentinels found in FAT and DIFAT links: free sector, end of chain, a sector holding FAT, and a
// sector holding DIFAT.
constexpr std::uint32_t kFree = 0xFFFFFFFFu;
constexpr std::uint32_t kEnd = 0xFFFFFFFEu;
constexpr std::uint32_t kFatSect = 0xFFFFFFFDu;
constexpr std::uint32_t kDifSect = 0xFFFFFFFCu;

// Returns only what WriteDocument emits, the sectors in front of the stream; the stream bytes and
// their padding are appended by the caller, as WrittenFilesReadBack does.
std::vector<std::uint8_t> container(std::int32_t streamSize) {
    std::vector<std::uint8_t> out;
    TcxWorkBookWriter().WriteDocument(streamSize, out);
    return out;
}

// Link i of the 32-bit array in sector n.
std::uint32_t link(const std::vector<std::uint8_t>& f, std::uint32_t sector, std::uint32_t i) {
    // The 512-byte header comes before sector 0, so sector n starts at (n + 1) * 512; link(f, 2,
    // 1) reads bytes 1540..1543.
    return loadU32(f.data() + (sector + 1) * 512 + 4 * i);
}
std::uint32_t headerU32(const std::vector<std::uint8_t>& f, std::size_t at) { return loadU32(f.data() + at); }
// Field of directory entry e (directory sector 1).
std::uint32_t entryU32(const std::vector<std::uint8_t>& f, int e, std::size_t at) {
    // The header's first directory sector is 1 in every layout checked here, so entries start at
    // 1024, 128 bytes apart; entry 1 starts at 1152.
    return loadU32(f.data() + 1024 + 128 * e + at);
}

// Checks what every layout shares: signature, zero class id, minor version 0x3E, major version 3,
// byte order mark, sector shift 9 (512 bytes), mini shift 6 (64 bytes), directory at sector 1 and
// a 4096-byte mini stream cutoff.
void expectCommonHeaderAndDirectory(const std::vector<std::uint8_t>& f) {
    const std::uint8_t sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    EXPECT_TRUE(std::equal(std::begin(sig), std::end(sig), f.begin()));
    EXPECT_TRUE(std::all_of(f.begin() + 8, f.begin() + 24, [](auto c) { return c == 0; }));
    EXPECT_EQ(loadU16(f.data() + 24), 0x3E);
    EXPECT_EQ(loadU16(f.data() + 26), 3);
    EXPECT_EQ(loadU16(f.data() + 28), 0xFFFE);
    EXPECT_EQ(loadU16(f.data() + 30), 9);
    EXPECT_EQ(loadU16(f.data() + 32), 6);
    EXPECT_EQ(headerU32(f, 48), 1u);
    EXPECT_EQ(headerU32(f, 56), 4096u);
    // Root Entry (type 5, red) whose child is Workbook (type 2, black).
    const char16_t* rootName = u"Root Entry";
    for (int i = 0; i < 10; ++i) EXPECT_EQ(loadU16(f.data() + 1024 + 2 * i), rootName[i]);
    EXPECT_EQ(loadU16(f.data() + 1024 + 20), 0);
    // The name length in bytes counts the terminator: (10 + 1) * 2 = 22 here, and (8 + 1) * 2 = 18
    // for Workbook.
    EXPECT_EQ(loadU16(f.data() + 1024 + 64), 22);
    EXPECT_EQ(f[1024 + 66], 5);
    EXPECT_EQ(f[1024 + 67], 0);
    // The root has no left or right sibling, and its child at offset 76 is entry 1.
    EXPECT_EQ(entryU32(f, 0, 68), kFree);
    EXPECT_EQ(entryU32(f, 0, 72), kFree);
    EXPECT_EQ(entryU32(f, 0, 76), 1u);
    const char16_t* bookName = u"Workbook";
    for (int i = 0; i < 8; ++i) EXPECT_EQ(loadU16(f.data() + 1152 + 2 * i), bookName[i]);
    EXPECT_EQ(loadU16(f.data() + 1152 + 64), 18);
    EXPECT_EQ(f[1152 + 66], 2);
    EXPECT_EQ(f[1152 + 67], 1);
    for (std::size_t at : {68, 72, 76}) EXPECT_EQ(entryU32(f, 1, at), kFree);
    EXPECT_TRUE(std::all_of(f.begin() + 1024 + 256, f.begin() + 1536, [](auto c) { return c == 0; }))
        << "entries 2 and 3 are zero";
}

// A 1-byte stream goes into the mini stream. The header plus FAT (sector 0), directory (1) and
// mini FAT (2) make 2048 bytes, and the caller's stream lands in sector 3. With 511 bytes of
// padding the file is 2560 bytes, five 512-byte blocks.
TEST(WorkBookWriter, OneByteStreamUsesTheSmallLayout) {
    const auto f = container(1);
    ASSERT_EQ(f.size(), 2048u);
    EXPECT_EQ(f.size() + 1 + TcxWorkBookWriter::PaddingSize(1), 2560u);
    expectCommonHeaderAndDirectory(f);
    EXPECT_EQ(headerU32(f, 44), 1u);
    EXPECT_EQ(headerU32(f, 60), 2u);
    EXPECT_EQ(headerU32(f, 64), 1u);
    EXPECT_EQ(headerU32(f, 68), kEnd);
    EXPECT_EQ(headerU32(f, 72), 0u);
    EXPECT_EQ(headerU32(f, 76), 0u);
    // Only the first header DIFAT slot is used; the other 108 stay free.
    for (int k = 1; k < 109; ++k) EXPECT_EQ(headerU32(f, 76 + 4 * k), kFree) << k;
    // Sector 0 is the FAT itself, then one-sector chains for directory, mini FAT and mini stream
    // (sector 3); sector 4 onwards is free.
    const std::uint32_t fat[] = {kFatSect, kEnd, kEnd, kEnd, kFree};
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(link(f, 0, i), fat[i]) << i;
    EXPECT_EQ(link(f, 0, 127), kFree);
    EXPECT_EQ(link(f, 2, 0), kEnd);
    EXPECT_EQ(link(f, 2, 1), kFree);
    // The root owns the mini stream at sector 3, sized a whole 512-byte sector though one 64-byte
    // mini sector holds data. The Workbook starts at mini sector 0 with size 1 and a zero high
    // size word.
    EXPECT_EQ(entryU32(f, 0, 116), 3u);
    EXPECT_EQ(entryU32(f, 0, 120), 512u);
    EXPECT_EQ(entryU32(f, 1, 116), 0u);
    EXPECT_EQ(entryU32(f, 1, 120), 1u);
    EXPECT_EQ(entryU32(f, 1, 124), 0u);
}

// 4095 bytes need ceil(4095 / 64) = 64 mini sectors, 4096 bytes of mini stream. That is 8 sectors
// (3..10) and half of the one mini FAT sector's 128 links.
TEST(WorkBookWriter, LargestSmallStreamFillsTheMiniFat) {
    const auto f = container(4095);
    ASSERT_EQ(f.size(), 2048u);
    for (std::uint32_t n = 3; n <= 9; ++n) EXPECT_EQ(link(f, 0, n), n + 1) << n;
    EXPECT_EQ(link(f, 0, 10), kEnd);
    EXPECT_EQ(link(f, 0, 11), kFree);
    for (std::uint32_t i = 0; i < 63; ++i) EXPECT_EQ(link(f, 2, i), i + 1) << i;
    EXPECT_EQ(link(f, 2, 63), kEnd);
    for (std::uint32_t i = 64; i < 128; ++i) EXPECT_EQ(link(f, 2, i), kFree) << i;
    EXPECT_EQ(entryU32(f, 0, 120), 8u * 512);
}

// At 4096 bytes the stream leaves the mini stream: there is no mini FAT, so the header, FAT and
// directory take 1536 bytes, and the stream fills 8 whole sectors with no padding.
TEST(WorkBookWriter, SmallestLargeStream) {
    const auto f = container(4096);
    ASSERT_EQ(f.size(), 1536u);
    EXPECT_EQ(f.size() + 4096, 5632u);
    expectCommonHeaderAndDirectory(f);
    EXPECT_EQ(headerU32(f, 44), 1u);
    EXPECT_EQ(headerU32(f, 60), kEnd);
    EXPECT_EQ(headerU32(f, 64), 0u);
    // The root's mini stream is empty: start kEnd, size 0.
    EXPECT_EQ(entryU32(f, 0, 116), kEnd);
    EXPECT_EQ(entryU32(f, 0, 120), 0u);
    EXPECT_EQ(entryU32(f, 1, 116), 2u);
    EXPECT_EQ(entryU32(f, 1, 120), 4096u);
    EXPECT_EQ(link(f, 0, 0), kFatSect);
    EXPECT_EQ(link(f, 0, 1), kEnd);
    for (std::uint32_t n = 2; n <= 8; ++n) EXPECT_EQ(link(f, 0, n), n + 1) << n;
    EXPECT_EQ(link(f, 0, 9), kEnd);
    for (std::uint32_t n = 10; n < 128; ++n) EXPECT_EQ(link(f, 0, n), kFree) << n;
}

// One FAT sector's 128 links would cover FAT, directory and 125 stream sectors, yet the plain
// count ceil((125 + 3) / 127) = 2 is used. The second FAT sector sits after the directory at
// sector 2 and the stream takes 3..127, so FAT 0 ends exactly full and FAT 1 lists only free
// sectors.
TEST(WorkBookWriter, FatThatEndsOnASectorBoundaryGetsASpareFatSector) {
    const auto f = container(125 * 512);
    ASSERT_EQ(f.size(), 4u * 512);  // header, FAT 0, directory, FAT 1
    EXPECT_EQ(headerU32(f, 44), 2u);
    EXPECT_EQ(headerU32(f, 76), 0u);
    EXPECT_EQ(headerU32(f, 80), 2u);
    EXPECT_EQ(headerU32(f, 84), kFree);
    EXPECT_EQ(link(f, 0, 2), kFatSect);
    EXPECT_EQ(entryU32(f, 1, 116), 3u);
    for (std::uint32_t n = 3; n < 127; ++n) ASSERT_EQ(link(f, 0, n), n + 1) << n;
    EXPECT_EQ(link(f, 0, 127), kEnd);
    for (std::uint32_t i = 0; i < 128; ++i) EXPECT_EQ(link(f, 2, i), kFree) << i;
}

// 13840 sectors need exactly 109 FAT sectors, all listed in the header. One more sector needs a
// 110th, which only a DIFAT sector can list.
TEST(WorkBookWriter, DifatStartsAfter109FatSectors) {
    const auto without = container(13840 * 512);
    EXPECT_EQ(headerU32(without, 44), 109u);
    EXPECT_EQ(headerU32(without, 68), kEnd);
    EXPECT_EQ(headerU32(without, 72), 0u);
    EXPECT_EQ(entryU32(without, 1, 116), 110u);
    EXPECT_EQ(without.size(), 111u * 512);

    // FAT 109 follows FAT 108 at sector 110, the DIFAT sector takes 111, the stream starts at 112,
    // and header plus 112 sectors make 113 blocks.
    const auto f = container(13841 * 512);
    ASSERT_EQ(f.size(), 113u * 512);
    EXPECT_EQ(headerU32(f, 44), 110u);
    EXPECT_EQ(headerU32(f, 68), 111u);
    EXPECT_EQ(headerU32(f, 72), 1u);
    EXPECT_EQ(headerU32(f, 76 + 4 * 108), 109u);
    EXPECT_EQ(link(f, 111, 0), 110u);  // FAT sector 109 lies at sector 110
    for (std::uint32_t i = 1; i < 128; ++i) EXPECT_EQ(link(f, 111, i), kFree) << i;
    EXPECT_EQ(link(f, 0, 110), kFatSect);
    // FAT 0 entry 111 marks the DIFAT sector.
    EXPECT_EQ(link(f, 0, 111), kDifSect);
    EXPECT_EQ(entryU32(f, 1, 116), 112u);
    // Stream sectors 112 .. 13952: the last link is the first entry of FAT
    // sector 109 (at sector 110); the rest of it is free.
    EXPECT_EQ(link(f, 109, 127), 13952u);
    EXPECT_EQ(link(f, 110, 0), kEnd);
    for (std::uint32_t i = 1; i < 128; ++i) EXPECT_EQ(link(f, 110, i), kFree) << i;
}

// The DIFAT places FAT sector k >= 109 by a skip count c: before placing k
// (i = k - 109), c grows when i + c - 1 is 0 or a positive multiple of 128;
// FAT sector k then lies at 110 + i + c.
TEST(WorkBookWriter, ManyDifatSectorsListEveryFatSectorAndSkipThemselves) {
    // 4,194,303 * 512 is the largest multiple of 512 that still fits a positive int32 size.
    for (const std::int32_t sectors : {40'000, 100'000, 4'194'303}) {
        SCOPED_TRACE(sectors);
        std::int32_t F = 0, D = 0;
        TcxWorkBookWriter::FatGeometry(sectors, F, D);
        const auto f = container(sectors * 512);
        // Header, F FAT sectors, D DIFAT sectors and one directory sector; streams this large have
        // no mini FAT.
        ASSERT_EQ(f.size(), (std::size_t(F) + D + 2) * 512);
        ASSERT_EQ(headerU32(f, 44), std::uint32_t(F));
        ASSERT_EQ(headerU32(f, 72), std::uint32_t(D));
        std::vector<std::uint32_t> expected;
        // FAT 0 is at sector 0 and FAT k at k + 1, since the directory takes sector 1.
        for (std::int32_t k = 0; k < std::min(F, 109); ++k) expected.push_back(k == 0 ? 0 : k + 1);
        for (std::int32_t k = 109, c = 0; k < F; ++k) {
            const std::int32_t i = k - 109;
            if (i + c - 1 == 0 || (i + c - 1 > 0 && (i + c - 1) % 128 == 0)) ++c;
            expected.push_back(std::uint32_t(110 + i + c));
        }
        std::vector<std::uint32_t> listed;
        for (int k = 0; k < 109; ++k) listed.push_back(headerU32(f, 76 + 4 * k));
        // Each DIFAT sector holds 127 FAT sector numbers and, in its last slot, the next DIFAT
        // sector. The chain must sit at 111, 239, 367 and so on, and the last next-link is
        // expected to be kFree.
        for (std::uint32_t d = headerU32(f, 68), j = 0; j < std::uint32_t(D); ++j) {
            ASSERT_EQ(d, 111 + 128 * j);
            for (int e = 0; e < 127; ++e) listed.push_back(link(f, d, e));
            d = link(f, d, 127);
            if (j + 1 == std::uint32_t(D)) {
                EXPECT_EQ(d, kFree);
            }
        }
        listed.resize(std::size_t(F));  // the rest of the last DIFAT sector
        EXPECT_EQ(listed, expected);
        // Each listed FAT sector is marked as one, each DIFAT sector as one.
        auto fatLink = [&](std::uint32_t s) { return link(f, expected[s / 128], s % 128); };
        for (std::uint32_t s : expected) ASSERT_EQ(fatLink(s), kFatSect) << s;
        for (std::int32_t j = 0; j < D; ++j) ASSERT_EQ(fatLink(111 + 128 * j), kDifSect) << j;
        // The stream begins after all FAT, DIFAT and directory sectors.
        const std::uint32_t first = std::uint32_t(F + D + 1);
        EXPECT_EQ(fatLink(first), first + 1);
        EXPECT_EQ(fatLink(first + sectors - 1), kEnd);
        // Checked only when the FAT has a link for the sector after the stream; otherwise fatLink
        // would index past expected.
        if (std::int64_t(first) + sectors < std::int64_t(F) * 128) {
            EXPECT_EQ(fatLink(first + sectors), kFree);
        }
    }
}

// 8 sectors (4096 bytes) is the smallest size shown in the large layout. F FAT sectors of 128
// links must cover themselves, D DIFAT sectors, the directory and s stream sectors, with D =
// ceil((F - 109) / 127).
TEST(WorkBookWriter, FatGeometryGivesEverySectorALink) {
    for (std::int32_t s = 8; s <= 200'000; ++s) {
        std::int32_t F = 0, D = 0;
        TcxWorkBookWriter::FatGeometry(s, F, D);
        ASSERT_GE(std::int64_t(128) * F, std::int64_t(F) + D + 1 + s) << s;
        ASSERT_EQ(D, F > 109 ? (F - 109 + 126) / 127 : 0) << s;
        // Below 46,225 sectors the plain formula already suffices.
        if (s < 46'225) {
            ASSERT_EQ(F, (s + 3 + 126) / 127) << s;
        }
        // Grown by no more than needed.
        if (F > (s + 3 + 126) / 127) {
            const std::int32_t f = F - 1, d = f > 109 ? (f - 109 + 126) / 127 : 0;
            ASSERT_LT(std::int64_t(128) * f, std::int64_t(f) + d + 1 + s) << s;
        }
    }
    // At 46,225 the plain count is 364 with D = 3, but 128 * 364 = 46592 is one short of 364 + 3 +
    // 1 + 46225 = 46593, so F must grow to 365.
    std::int32_t F = 0, D = 0;
    TcxWorkBookWriter::FatGeometry(46'225, F, D);
    EXPECT_GT(F, (46'225 + 3 + 126) / 127);
}

// Sizes of zero and below throw before anything reaches either output, and BlockSize gives 0 for
// them; a stream already in a bad state also makes WriteDocument throw.
TEST(WorkBookWriter, RefusesNonPositiveSizesAndFailingStreams) {
    for (const std::int32_t size : {0, -1, INT32_MIN}) {
        std::ostringstream out;
        try {
            TcxWorkBookWriter().WriteDocument(size, out);
            // Reached only if WriteDocument returned without throwing.
            ADD_FAILURE() << size;
        } catch (const EcxExcelDataWriter& e) {
            EXPECT_STREQ(e.what(), "Error store workbook stream");
        }
        EXPECT_TRUE(out.str().empty());
        std::vector<std::uint8_t> mem;
        EXPECT_THROW(TcxWorkBookWriter().WriteDocument(size, mem), EcxExcelDataWriter);
        EXPECT_TRUE(mem.empty());
        EXPECT_EQ(TcxWorkBookWriter::BlockSize(size), 0);
    }
    std::ostringstream failing;
    failing.setstate(std::ios::badbit);
    EXPECT_THROW(TcxWorkBookWriter().WriteDocument(100, failing), EcxExcelDataWriter);
}

// BlockSize must equal the bytes sent to a stream, and the stream and vector outputs must match
// byte for byte; 70,001 is not a multiple of 512.
TEST(WorkBookWriter, StreamAndMemoryOutputAgree) {
    for (const std::int32_t size : {1, 4095, 4096, 70'001}) {
        std::ostringstream out;
        TcxWorkBookWriter().WriteDocument(size, out);
        const std::string s = out.str();
        const auto mem = container(size);
        EXPECT_EQ(std::int64_t(s.size()), TcxWorkBookWriter::BlockSize(size));
        EXPECT_TRUE(std::equal(mem.begin(), mem.end(), reinterpret_cast<const std::uint8_t*>(s.data()))) << size;
    }
}

// What we write, with the stream and its padding behind it, is read back with
// the same bytes.
TEST(WorkBookWriter, WrittenFilesReadBack) {
    // Sizes sit on each boundary: 63/64 around one mini sector, 4095..4097 around the cutoff, 125
    // sectors for the spare FAT sector, and a partial sector past the first DIFAT.
    for (const std::int32_t size : {1, 63, 64, 4095, 4096, 4097, 125 * 512, 13'841 * 512 + 77}) {
        SCOPED_TRACE(size);
        auto file = container(size);
        const auto stream = gridmont::test::patternBytes(std::size_t(size), 5);
        file.insert(file.end(), stream.begin(), stream.end());
        file.resize(file.size() + std::size_t(TcxWorkBookWriter::PaddingSize(size)), 0);
        EXPECT_EQ(file.size() % 512, 0u);
        // Both the general compound file reader and the workbook reader must find exactly this
        // stream.
        const auto cf = gridmont::storage::CompoundFile::open(file);
        ASSERT_TRUE(cf);
        ASSERT_EQ(cf->rootEntries().size(), 1u);
        EXPECT_EQ(cf->readStream(cf->rootEntries()[0]), stream);
        const gridmont::storage::TcxWorkBookReader reader(file);
        ASSERT_TRUE(reader.hasData());
        EXPECT_EQ(reader.streamSize(), size);
        EXPECT_TRUE(std::equal(stream.begin(), stream.end(), reader.data().begin()));
    }
}

}  // namespace
