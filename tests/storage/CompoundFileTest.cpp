// The container reader over layouts other writers produce, and over broken
// files: every failure is "no data", never a crash, a hang or an overrun.
#include "storage/CompoundFile.h"
#include "support/ContainerBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using gridmont::storage::CompoundFile;
using gridmont::storage::DirEntry;
using gridmont::storage::EntryKind;
using gridmont::test::ContainerBuilder;
using gridmont::test::numbered;
using gridmont::test::patternBytes;
using gridmont::test::putU32;

// Written into FAT links and entry fields to stand for the end of a chain; the damage cases below
// rely on this meaning.
constexpr std::uint32_t kEnd = 0xFFFFFFFEu;
// Written into a FAT link to mark a free sector in the middle of a chain.
constexpr std::uint32_t kFree = 0xFFFFFFFFu;

// Keeps the order of the entries, so the tests can compare the enumeration order against an
// expected list.
std::vector<std::string> names(const std::vector<DirEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

// Stream sizes around the unit boundaries that matter: empty, one mini
// sector, the mini stream cut-off, one sector, several FAT sectors' worth.
const std::size_t kSizes[] = {0, 1, 63, 64, 65, 4095, 4096, 4097, 70000};

struct Layout {
    const char* name;
    unsigned shift;
    std::uint32_t seed;
    bool miniLast;
    std::uint32_t minFat;
    int fillers;            // streams added before the real ones
    std::size_t bigStream;  // an extra stream of that size, when not 0
};

// Each instantiation below runs the same round trip over one Layout.
class CompoundLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(CompoundLayouts, EveryStreamReadsBackWithItsBytes) {
    const Layout& p = GetParam();
    ContainerBuilder b(p.shift);
    b.miniStreamLast(p.miniLast).minFatSectors(p.minFat);
    if (p.seed) b.shuffleSectors(p.seed);
    // Filler streams are 100 bytes, so they land in the mini stream and push the real streams'
    // directory entries into later directory sectors.
    for (int i = 0; i < p.fillers; ++i) b.addStream(numbered("Filler", i), patternBytes(100, 200));
    if (p.bigStream) b.addStream("Big", patternBytes(p.bigStream, 99));
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < std::size(kSizes); ++i)
        ids.push_back(b.addStream(numbered("S", i), patternBytes(kSizes[i], static_cast<std::uint8_t>(i))));
    const auto file = b.build();
    // With 512-byte sectors, 109 FAT sectors of 128 links each cover 13952 sectors, or 7,143,424
    // bytes. The 7,300,000-byte stream needs 14258 sectors, so the builder must have used a DIFAT.
    // The same holds for more than 109 forced FAT sectors.
    if (p.minFat > 109 || p.bigStream > 109 * 128 * 512) {
        ASSERT_FALSE(b.layout().difat.empty());
    }

    std::string why;
    const auto cf = CompoundFile::open(file, &why);
    ASSERT_TRUE(cf) << why;
    EXPECT_EQ(cf->sectorSize(), 1u << p.shift);
    // Counts every stream added: the nine sizes, the fillers, and one more if Big exists. For
    // example, directoryOfManySectors expects 9 + 40 = 49 root entries.
    EXPECT_EQ(cf->rootEntries().size(),
              std::size(kSizes) + static_cast<std::size_t>(p.fillers) + (p.bigStream ? 1 : 0));
    if (p.bigStream) {
        EXPECT_EQ(cf->readStream(*cf->findRootEntry("Big")), patternBytes(p.bigStream, 99));
    }
    for (std::size_t i = 0; i < std::size(kSizes); ++i) {
        const DirEntry* e = cf->findRootEntry(numbered("S", i));
        ASSERT_NE(e, nullptr) << i;
        // The index the reader reports must be the directory slot the builder assigned.
        EXPECT_EQ(e->index, ids[i]);
        EXPECT_EQ(e->kind, EntryKind::Stream);
        EXPECT_EQ(e->size, kSizes[i]);
        const auto data = cf->readStream(*e);
        ASSERT_TRUE(data) << "stream of " << kSizes[i] << " bytes";
        EXPECT_EQ(*data, patternBytes(kSizes[i], static_cast<std::uint8_t>(i))) << kSizes[i];

        // Whole units, then the spare ones zeroed.
        const auto units = cf->readStreamUnits(*e, 3);
        ASSERT_TRUE(units);
        // The unit size is taken from the reader rather than hard-coded, so the size cut-off and
        // the sector size are both the reader's own.
        const std::uint32_t unit = cf->unitSizeFor(kSizes[i]);
        // Rounds up to whole units. With 64-byte units, 65 bytes gives 128. With 512-byte units,
        // 4097 gives 4608. An empty stream gives 0, so only the three zero units remain.
        const std::size_t whole = (kSizes[i] + unit - 1) / unit * unit;
        ASSERT_EQ(units->size(), whole + 3 * unit);
        EXPECT_TRUE(std::equal(data->begin(), data->end(), units->begin()));
        EXPECT_TRUE(std::all_of(units->begin() + static_cast<std::ptrdiff_t>(whole), units->end(),
                                [](std::uint8_t c) { return c == 0; }));
    }
}

// The lambda turns each Layout's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Storage, CompoundLayouts,
                         ::testing::Values(Layout{"plain512", 9, 0, false, 0, 0, 0},
                                           Layout{"sectors4096", 12, 0, false, 0, 0, 0},
                                           Layout{"miniStreamLast", 9, 0, true, 0, 0, 0},
                                           Layout{"scattered", 9, 7, false, 0, 0, 0},
                                           Layout{"scattered4096", 12, 11, true, 0, 0, 0},
                                           // FAT sectors listed in the DIFAT hold the links of a stream
                                           // scattered over more than 109 * 128 sectors.
                                           Layout{"difatScattered", 9, 3, false, 0, 0, 7'300'000},
                                           // More FAT sectors listed than the file needs, in a DIFAT.
                                           Layout{"spareFatSectors", 9, 0, false, 240, 0, 0},
                                           Layout{"spareFatSectors4096", 12, 0, false, 1100, 0, 0},
                                           Layout{"directoryOfManySectors", 9, 5, false, 0, 40, 0},
                                           Layout{"directoryOfManySectors4096", 12, 5, true, 0, 70, 0}),
                         [](const auto& pi) { return std::string(pi.param.name); });

TEST(CompoundFile, EnumerationFollowsTheTreeInOrder) {
    // Real writers keep siblings sorted by length, then upper-cased name.
    ContainerBuilder sorted;
    sorted.addStream("Workbook", patternBytes(10));
    sorted.addStream("\x05SummaryInformation", patternBytes(10));
    sorted.addStream("Book", patternBytes(10));
    sorted.addStorage("_VBA_PROJECT_CUR");
    const auto sortedFile = sorted.build();
    auto cf = CompoundFile::open(sortedFile);
    ASSERT_TRUE(cf);
    // The expected order is by name length, then upper-cased name: 4, 8, 16, then 20 characters,
    // with the leading \x05 counted as one character.
    EXPECT_EQ(names(cf->rootEntries()),
              (std::vector<std::string>{"Book", "Workbook", "_VBA_PROJECT_CUR", "\x05SummaryInformation"}));
    EXPECT_EQ(cf->findRootEntry("_VBA_PROJECT_CUR")->kind, EntryKind::Storage);

    // Whatever order the tree gives is the enumeration order.
    ContainerBuilder unsorted;
    // The builder links siblings in insertion order instead of sorting them. The reader must
    // report that order unchanged, with no sorting of its own.
    unsorted.keepInsertionOrder();
    for (const char* n : {"Zeta", "Alpha", "Workbook", "Book", "Mid"}) unsorted.addStream(n, patternBytes(1));
    const auto unsortedFile = unsorted.build();
    cf = CompoundFile::open(unsortedFile);
    ASSERT_TRUE(cf);
    EXPECT_EQ(names(cf->rootEntries()), (std::vector<std::string>{"Zeta", "Alpha", "Workbook", "Book", "Mid"}));
}

TEST(CompoundFile, RootEntriesAreFoundInAnyLetterCase) {
    ContainerBuilder b;
    b.keepInsertionOrder();
    b.addStream("WORKBOOK", patternBytes(10, 1));
    b.addStream("Book", patternBytes(10, 2));
    const auto file = b.build();
    const auto cf = CompoundFile::open(file);
    ASSERT_TRUE(cf);
    ASSERT_NE(cf->findRootEntry("Workbook"), nullptr);
    EXPECT_EQ(cf->findRootEntry("Workbook")->name, "WORKBOOK");
    EXPECT_EQ(cf->findRootEntry("BOOK")->name, "Book");
    EXPECT_EQ(cf->findRootEntry("Boo"), nullptr);
    EXPECT_EQ(cf->findRootEntry("Workbook1"), nullptr);

    // Of two that differ only in case (which a writer should not make), the
    // one spelt exactly so wins.
    ContainerBuilder twice;
    twice.keepInsertionOrder();
    twice.addStream("WORKBOOK", patternBytes(10, 1));
    twice.addStream("Workbook", patternBytes(10, 2));
    const auto twiceFile = twice.build();
    const auto both = CompoundFile::open(twiceFile);
    ASSERT_TRUE(both);
    // "Workbook" is spelt exactly like the second entry and picks it. "workbook" matches neither
    // exactly, and the test expects the upper-case one.
    EXPECT_EQ(both->findRootEntry("Workbook")->name, "Workbook");
    EXPECT_EQ(both->findRootEntry("workbook")->name, "WORKBOOK");
}

TEST(CompoundFile, NestedStreamsAreNotRootEntriesAndNamesDecode) {
    ContainerBuilder b;
    // The returned storage id is both the parent passed to addStream and the argument to
    // children().
    const auto storage = b.addStorage("MBD0001");
    b.addStream("Workbook", patternBytes(5000, 1), storage);
    // A name with characters beyond ASCII, one of them outside the 16-bit range, must decode and
    // be found again by the same string.
    b.addStream("\u00dcbersicht \u20ac \U0001F600", patternBytes(7, 2));
    const auto file = b.build();
    const auto cf = CompoundFile::open(file);
    ASSERT_TRUE(cf);
    // The 5000-byte Workbook lives inside MBD0001, so a root-level lookup must not see it.
    EXPECT_EQ(cf->findRootEntry("Workbook"), nullptr);
    EXPECT_NE(cf->findRootEntry("\u00dcbersicht \u20ac \U0001F600"), nullptr);
    const auto inner = cf->children(storage);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].name, "Workbook");
    EXPECT_EQ(cf->readStream(inner[0]), patternBytes(5000, 1));
    // Asking for the children of a stream's index yields an empty list rather than failing.
    EXPECT_TRUE(cf->children(inner[0].index).empty());  // a stream has no children
}

TEST(CompoundFile, RefusesWhatIsNoCompoundDocument) {
    ContainerBuilder b;
    b.addStream("Workbook", patternBytes(100));
    const auto good = b.build();
    // The layout is copied before the cases so the last lambda can find the root entry's offset.
    const auto layout = b.layout();
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"shorter than a header", [](auto& f) { f.resize(300); }},
        {"empty", [](auto& f) { f.clear(); }},
        {"signature", [](auto& f) { f[7] = 0; }},
        {"sector shift 10", [](auto& f) { gridmont::test::putU16(f, 30, 10); }},
        {"directory past the end", [](auto& f) { putU32(f, 48, 5000); }},
        {"directory start special", [](auto& f) { putU32(f, 48, kEnd); }},
        {"root entry unused", [&](auto& f) { f[layout.entryOffset(0) + 66] = 0; }},
    };
    for (auto& c : cases) {
        // Each case damages a fresh copy, so damage never piles up from one case to the next.
        auto file = good;
        c.damage(file);
        std::string why;
        EXPECT_FALSE(CompoundFile::open(file, &why)) << c.what;
        // A refused file must also explain itself through the reason string.
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

// Damage to one stream's chain makes that stream unreadable and leaves the
// file and its other streams alone.
TEST(CompoundFile, BrokenChainsGiveNoData) {
    ContainerBuilder b;
    // Big and Other are large enough for regular sectors; Small, at 1000 bytes, goes into the mini
    // stream.
    const auto big = b.addStream("Big", patternBytes(20000, 1));
    const auto small = b.addStream("Small", patternBytes(1000, 2));
    b.addStream("Other", patternBytes(9000, 3));
    const auto good = b.build();
    const auto L = b.layout();
    // The sectors of Big in chain order, indexed by its directory id. Damage is written through
    // fatLinkOffset of these sectors.
    const auto& bs = L.streamSectors[big];
    // The first mini sector of Small. Its 1000 bytes span 16 mini sectors, so ms + 1 and ms + 4
    // are links inside its chain.
    const std::uint32_t ms = L.miniStart[small];
    struct Case {
        const char* what;
        std::uint32_t entry;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"FAT cycle back to the first sector", big, [&](auto& f) { putU32(f, L.fatLinkOffset(bs[5]), bs[0]); }},
        {"FAT link to itself", big, [&](auto& f) { putU32(f, L.fatLinkOffset(bs[2]), bs[2]); }},
        {"link past the end of the file", big, [&](auto& f) { putU32(f, L.fatLinkOffset(bs[3]), 100000); }},
        {"free sector inside the chain", big, [&](auto& f) { putU32(f, L.fatLinkOffset(bs[3]), kFree); }},
        {"chain shorter than the size", big, [&](auto& f) { putU32(f, L.fatLinkOffset(bs[3]), kEnd); }},
        {"first sector special", big, [&](auto& f) { putU32(f, L.entryOffset(big) + 116, kEnd); }},
        {"size larger than the file", big, [&](auto& f) { putU32(f, L.entryOffset(big) + 120, 0x7FFFFFFF); }},
        {"size 4 GiB - 1", big, [&](auto& f) { putU32(f, L.entryOffset(big) + 120, 0xFFFFFFFF); }},
        {"mini FAT cycle", small, [&](auto& f) { putU32(f, L.miniFatLinkOffset(ms + 4), ms); }},
        {"mini FAT link past the mini stream", small, [&](auto& f) { putU32(f, L.miniFatLinkOffset(ms + 1), 5000); }},
        {"mini start past the mini stream", small, [&](auto& f) { putU32(f, L.entryOffset(small) + 116, 900); }},
        {"mini stream chain cut", small, [&](auto& f) { putU32(f, L.fatLinkOffset(L.miniStream[0]), kEnd); }},
        {"mini FAT chain past the end", small, [&](auto& f) { putU32(f, 60, 99999); }},
    };
    for (auto& c : cases) {
        auto file = good;
        c.damage(file);
        const auto cf = CompoundFile::open(file);
        ASSERT_TRUE(cf) << c.what;
        const DirEntry* victim = nullptr;
        // The victim is found by its directory index, so it carries whatever size or start the
        // damaged directory now holds.
        for (const auto& e : cf->rootEntries())
            if (e.index == c.entry) victim = &e;
        ASSERT_NE(victim, nullptr) << c.what;
        EXPECT_FALSE(cf->readStream(*victim)) << c.what;
        // Other shares no chain with the damaged stream and must still read back whole. For the
        // mini stream cases, this shows the damage stayed in the mini stream.
        EXPECT_EQ(cf->readStream(*cf->findRootEntry("Other")), patternBytes(9000, 3)) << c.what;
    }
    // An entry that is not a stream of this file.
    const auto cf = CompoundFile::open(good);
    // Entries made by hand, not taken from this file's directory, must give no data either.
    EXPECT_FALSE(cf->readStream(DirEntry{"x", EntryKind::Stream, 10, 999}));
    EXPECT_FALSE(cf->readStream(DirEntry{"Root Entry", EntryKind::Stream, 0, 0}));
}

TEST(CompoundFile, CutOffFileGivesZerosOnlyForTheMissingTail) {
    ContainerBuilder b;
    b.addStream("Last", patternBytes(5000, 4));
    auto file = b.build();
    // The stream's last sector holds 5000 - 9 * 512 = 392 bytes; cut at 100.
    const std::size_t lastSector = b.layout().sectorOffset(b.layout().streamSectors[1].back());
    // The stream's last sector must end the file, so the resize below cuts inside it.
    ASSERT_EQ(lastSector + 512, file.size());
    file.resize(lastSector + 100);
    const auto cf = CompoundFile::open(file);
    ASSERT_TRUE(cf);
    const auto data = cf->readStream(*cf->findRootEntry("Last"));
    ASSERT_TRUE(data);
    auto expected = patternBytes(5000, 4);
    // The 9 full sectors plus the 100 surviving bytes make 4708 real bytes; everything after them
    // must read as zero.
    std::fill(expected.begin() + 9 * 512 + 100, expected.end(), 0);
    EXPECT_EQ(*data, expected);
    // Cut before the last sector begins: that sector is past the end.
    file.resize(lastSector);
    const auto cut = CompoundFile::open(file);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->readStream(*cut->findRootEntry("Last")));
}

TEST(CompoundFile, ContiguousStreamsAreServedInPlace) {
    ContainerBuilder plain;
    const auto big = plain.addStream("Big", patternBytes(9000, 1));
    plain.addStream("Small", patternBytes(900, 2));
    auto file = plain.build();
    auto cf = CompoundFile::open(file);
    ASSERT_TRUE(cf);
    const auto span = cf->contiguousStream(*cf->findRootEntry("Big"));
    ASSERT_TRUE(span);
    // The span points into the caller's buffer at the stream's first sector, so no copy was made.
    EXPECT_EQ(span->data(), file.data() + plain.layout().sectorOffset(plain.layout().streamSectors[big][0]));
    EXPECT_TRUE(std::equal(span->begin(), span->end(), patternBytes(9000, 1).begin()));
    EXPECT_EQ(span->size(), 9000u);
    EXPECT_FALSE(cf->contiguousStream(*cf->findRootEntry("Small")));  // in the mini stream

    // The last sector holds 9000 - 17 * 512 = 296 bytes of the stream: a cut
    // behind them leaves the stream whole, a cut into them does not.
    file.resize(file.size() - 200);
    cf = CompoundFile::open(file);
    EXPECT_TRUE(cf->contiguousStream(*cf->findRootEntry("Big")));
    file.resize(file.size() - 100);
    cf = CompoundFile::open(file);
    EXPECT_FALSE(cf->contiguousStream(*cf->findRootEntry("Big")));

    ContainerBuilder scattered;
    // Shuffled sectors break the single run. contiguousStream must then refuse, while readStream
    // still gathers the bytes.
    scattered.shuffleSectors(5);
    scattered.addStream("Big", patternBytes(40000, 1));
    const auto scatteredFile = scattered.build();
    cf = CompoundFile::open(scatteredFile);
    EXPECT_FALSE(cf->contiguousStream(*cf->findRootEntry("Big")));
    EXPECT_EQ(cf->readStream(*cf->findRootEntry("Big")), patternBytes(40000, 1));
}

// A version 4 entry holds a 64-bit size; one near 2^64 must not wrap around
// into a small number of sectors. (Found by the fuzzer.)
TEST(CompoundFile, HugeVersion4SizesGiveNoData) {
    ContainerBuilder b(12);
    const auto id = b.addStream("Big", patternBytes(5000, 1));
    auto file = b.build();
    // Two sizes near 2^64 and one just past 32 bits. The last one's low half is 0, so a reader
    // that kept only the low half would see an empty stream.
    for (const std::uint64_t size : {0xFFFFFFFFFFFFFFF0ull, 0xFFFFFFFFFFFFFFFFull, 0x100000000ull}) {
        putU32(file, b.layout().entryOffset(id) + 120, static_cast<std::uint32_t>(size));
        // The high half of the 64-bit size goes in the four bytes after the low half.
        putU32(file, b.layout().entryOffset(id) + 124, static_cast<std::uint32_t>(size >> 32));
        const auto cf = CompoundFile::open(file);
        ASSERT_TRUE(cf);
        const DirEntry* e = cf->findRootEntry("Big");
        ASSERT_NE(e, nullptr);
        // The reader must keep the full 64-bit size it was given.
        EXPECT_EQ(e->size, size);
        EXPECT_FALSE(cf->readStream(*e)) << size;
        EXPECT_FALSE(cf->contiguousStream(*e)) << size;
    }
}

// Some writers get the header's counts wrong; the lists themselves decide.
TEST(CompoundFile, HeaderCountsAreNotTrusted) {
    ContainerBuilder b;
    b.shuffleSectors(9);
    // 200,000 / 512 rounds up to 391 sectors. Three FAT sectors hold only 384 links, so a fourth
    // is needed.
    b.addStream("Workbook", patternBytes(200'000, 1));  // 391 sectors, 4 FAT sectors
    b.addStream("Small", patternBytes(300, 2));
    auto file = b.build();
    ASSERT_EQ(b.layout().fat.size(), 4u);
    // Both header counts are understated. The reader must follow the FAT and mini FAT lists
    // themselves to read either stream.
    putU32(file, 44, 1);  // FAT sectors
    putU32(file, 64, 0);  // mini FAT sectors
    const auto cf = CompoundFile::open(file);
    ASSERT_TRUE(cf);
    EXPECT_EQ(cf->readStream(*cf->findRootEntry("Workbook")), patternBytes(200'000, 1));
    EXPECT_EQ(cf->readStream(*cf->findRootEntry("Small")), patternBytes(300, 2));
}

TEST(CompoundFile, LoopingTreesAndDifatsEnd) {
    ContainerBuilder b;
    // The header lists 109 FAT sectors; the other 191 need two DIFAT sectors of 127 entries each.
    b.minFatSectors(300);  // two DIFAT sectors
    for (const char* n : {"A", "B", "C", "D", "E"}) b.addStream(n, patternBytes(5000));
    auto file = b.build();
    const auto L = b.layout();
    ASSERT_EQ(L.difat.size(), 2u);
    // Every node's left and right point back at the root's child.
    for (std::uint32_t i = 1; i <= 5; ++i) {
        // Offset 68 is set to entry 3 and offset 72 to the node itself, so a tree walk can never
        // run out of nodes on its own.
        putU32(file, L.entryOffset(i) + 68, 3);
        putU32(file, L.entryOffset(i) + 72, i);
    }
    // The DIFAT chain loops onto itself. The file is padded to a size that
    // needs all 300 FAT sectors, so the walk does reach the loop.
    putU32(file, L.sectorOffset(L.difat[1]) + 508, L.difat[0]);
    // 300 FAT sectors cover 38,400 sectors. Padding to 38,401 sectors of 512 bytes (19,661,312
    // bytes) means all 300 are needed.
    file.resize((300 * 128 + 1) * 512, 0);
    const auto cf = CompoundFile::open(file);
    ASSERT_TRUE(cf);
    // The looping tree must neither hang nor repeat entries, so at most the five real streams come
    // back.
    EXPECT_LE(cf->rootEntries().size(), 5u);
}

}  // namespace
