#include "storage/WorkBookWriter.h"

#include "common/LittleEndian.h"

#include <array>
#include <cstring>
#include <string_view>

namespace gridmont::storage {

namespace {

constexpr std::int32_t kSector = 512;
constexpr std::int32_t kLinksPerSector = 128;
constexpr std::int32_t kHeaderFatEntries = 109;
constexpr std::int32_t kDifatEntries = 127;  // the 128th link points to the next DIFAT sector
constexpr std::int32_t kFirstDifatSector = 111;
constexpr std::int32_t kSmallLimit = 4096;

constexpr std::uint32_t kFree = 0xFFFFFFFFu;
constexpr std::uint32_t kEnd = 0xFFFFFFFEu;
constexpr std::uint32_t kFatSect = 0xFFFFFFFDu;
constexpr std::uint32_t kDifSect = 0xFFFFFFFCu;

// The first 76 header bytes, up to the FAT sector list. [MS-CFB] 2.2
constexpr std::array<std::uint8_t, 76> kHeaderTemplate = {
    0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1,                          // signature
    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,  // class identifier
    0x3E, 0x00,                                                              // minor version
    0x03, 0x00,                                                              // major version 3
    0xFE, 0xFF,                                                              // byte order mark
    0x09, 0x00,                                                              // sector size 2^9
    0x06, 0x00,                                                              // mini sector size 2^6
    0,    0,    0,    0,    0,    0,                                         // reserved
    0,    0,    0,    0,                                                     // directory sectors
    1,    0,    0,    0,                                                     // FAT sectors
    1,    0,    0,    0,                                                     // first directory sector
    0,    0,    0,    0,                                                     // transaction signature
    0x00, 0x10, 0,    0,                                                     // mini stream cut-off 4096
    0xFE, 0xFF, 0xFF, 0xFF,                                                  // first mini FAT sector
    0,    0,    0,    0,                                                     // mini FAT sectors
    0xFE, 0xFF, 0xFF, 0xFF,                                                  // first DIFAT sector
    0,    0,    0,    0,                                                     // DIFAT sectors
};
constexpr std::size_t kFatSectorCountAt = 44;
constexpr std::size_t kFirstMiniFatAt = 60;
constexpr std::size_t kMiniFatCountAt = 64;
constexpr std::size_t kFirstDifatAt = 68;
constexpr std::size_t kDifatCountAt = 72;
constexpr std::size_t kHeaderFatListAt = 76;

// [MS-CFB] 2.6.1 directory entry fields
constexpr std::size_t kEntryNameLengthAt = 64;
constexpr std::size_t kEntryTypeAt = 66;
constexpr std::size_t kEntryColourAt = 67;
constexpr std::size_t kEntryLeftAt = 68;
constexpr std::size_t kEntryRightAt = 72;
constexpr std::size_t kEntryChildAt = 76;
constexpr std::size_t kEntryStartAt = 116;
constexpr std::size_t kEntrySizeAt = 120;

std::int32_t ceilDiv(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>((a + b - 1) / b); }

// Fills one directory entry: name (ASCII here) without terminator, type,
// colour, no siblings and no child.
void fillEntry(std::uint8_t* e, std::string_view name, std::uint8_t type) {
    for (std::size_t i = 0; i < name.size(); ++i) storeU16(e + 2 * i, static_cast<std::uint8_t>(name[i]));
    storeU16(e + kEntryNameLengthAt, static_cast<std::uint16_t>((name.size() + 1) * 2));
    e[kEntryTypeAt] = type;
    e[kEntryColourAt] = type == 2 ? 1 : 0;
    storeU32(e + kEntryLeftAt, kFree);
    storeU32(e + kEntryRightAt, kFree);
    storeU32(e + kEntryChildAt, kFree);
}

}  // namespace

EcxExcelDataWriter::EcxExcelDataWriter(std::string detail) : Error(kMessage, std::move(detail)) {}

void TcxWorkBookWriter::FatGeometry(std::int32_t sectorCount, std::int32_t& fatSectors, std::int32_t& difatSectors) {
    std::int64_t f = ceilDiv(std::int64_t{sectorCount} + 3, kDifatEntries);
    std::int64_t d = 0;
    for (;;) {
        d = f > kHeaderFatEntries ? ceilDiv(f - kHeaderFatEntries, kDifatEntries) : 0;
        if (kLinksPerSector * f >= f + d + 1 + sectorCount) break;
        ++f;
    }
    fatSectors = static_cast<std::int32_t>(f);
    difatSectors = static_cast<std::int32_t>(d);
}

std::int64_t TcxWorkBookWriter::BlockSize(std::int32_t streamSize) {
    if (streamSize <= 0) return 0;
    if (streamSize < kSmallLimit) return 4 * kSector;
    std::int32_t f = 0, d = 0;
    FatGeometry(ceilDiv(streamSize, kSector), f, d);
    return (std::int64_t{f} + d + 2) * kSector;
}

std::int32_t TcxWorkBookWriter::PaddingSize(std::int32_t streamSize) {
    if (streamSize <= 0 || streamSize % kSector == 0) return 0;
    return kSector - streamSize % kSector;
}

void TcxWorkBookWriter::WriteDocument(std::int32_t streamSize, std::ostream& out) {
    block_.clear();
    if (streamSize <= 0) throw EcxExcelDataWriter("stream size " + std::to_string(streamSize));
    if (!out) throw EcxExcelDataWriter("output stream is failing");
    build(streamSize);
    // The block lives only during this call, also when the write fails.
    std::vector<std::uint8_t> block = std::move(block_);
    block_ = {};
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    if (!out) throw EcxExcelDataWriter("writing the container failed");
}

void TcxWorkBookWriter::WriteDocument(std::int32_t streamSize, std::vector<std::uint8_t>& out) {
    block_.clear();
    if (streamSize <= 0) throw EcxExcelDataWriter("stream size " + std::to_string(streamSize));
    build(streamSize);
    // Room for the padded stream as well, so the file grows only once.
    out.reserve(out.size() + block_.size() + static_cast<std::size_t>(sectorCount_) * kSector);
    out.insert(out.end(), block_.begin(), block_.end());
    block_ = {};
}

void TcxWorkBookWriter::build(std::int32_t streamSize) {
    streamSize_ = streamSize;
    sectorCount_ = ceilDiv(streamSize, kSector);
    small_ = streamSize < kSmallLimit;
    fatSectors_ = 1;
    difatSectors_ = 0;
    if (!small_) FatGeometry(sectorCount_, fatSectors_, difatSectors_);
    block_.assign(static_cast<std::size_t>(BlockSize(streamSize)), 0);
    BuildHeader();
    BuildDirectory();
    BuildAllocation();
}

std::uint32_t TcxWorkBookWriter::fatSectorLocation(std::int32_t k) const {
    if (k == 0) return 0;
    if (k < kHeaderFatEntries) return static_cast<std::uint32_t>(k + 1);
    // From sector 110 upwards, stepping over DIFAT sector j at 111 + 128 j:
    // 110, 112..238, 240..366, ...
    const std::int32_t i = k - kHeaderFatEntries;
    if (i == 0) return 110;
    return static_cast<std::uint32_t>(112 + 128 * ((i - 1) / kDifatEntries) + (i - 1) % kDifatEntries);
}

// Header: the fixed template, the FAT sector list unused, then the counts of
// this layout.
void TcxWorkBookWriter::BuildHeader() {
    std::uint8_t* h = block_.data();
    std::memcpy(h, kHeaderTemplate.data(), kHeaderTemplate.size());
    for (std::int32_t k = 0; k < kHeaderFatEntries; ++k) storeU32(h + kHeaderFatListAt + 4 * k, kFree);
    if (small_) {
        storeU32(h + kFirstMiniFatAt, 2);
        storeU32(h + kMiniFatCountAt, 1);
        return;
    }
    storeU32(h + kFatSectorCountAt, static_cast<std::uint32_t>(fatSectors_));
    if (fatSectors_ > kHeaderFatEntries) {
        storeU32(h + kDifatCountAt, static_cast<std::uint32_t>(difatSectors_));
        storeU32(h + kFirstDifatAt, kFirstDifatSector);
    }
}

// Directory sector 1: "Root Entry" with the one child "Workbook".
void TcxWorkBookWriter::BuildDirectory() {
    std::uint8_t* dir = sector(1);
    std::memset(dir, 0, kSector);
    std::uint8_t* root = dir;
    std::uint8_t* book = dir + 128;
    fillEntry(root, "Root Entry", 5);
    fillEntry(book, "Workbook", 2);
    storeU32(root + kEntryChildAt, 1);
    if (small_) {
        storeU32(root + kEntryStartAt, 3);
        storeU32(root + kEntrySizeAt, static_cast<std::uint32_t>(sectorCount_) * kSector);
    } else {
        storeU32(root + kEntryStartAt, kEnd);
        storeU32(book + kEntryStartAt, static_cast<std::uint32_t>(fatSectors_ + difatSectors_ + 1));
    }
    storeU32(book + kEntrySizeAt, static_cast<std::uint32_t>(streamSize_));
}

// FAT of the large layout: the container sectors, then the stream's chain,
// then free entries up to the end of the last FAT sector.
void TcxWorkBookWriter::BuildAllocation() {
    std::uint8_t* h = block_.data();
    if (small_) {
        storeU32(h + kHeaderFatListAt, 0);
        BuildSmallAllocation();
        return;
    }
    for (std::int32_t k = 0; k < fatSectors_ && k < kHeaderFatEntries; ++k)
        storeU32(h + kHeaderFatListAt + 4 * k, fatSectorLocation(k));
    if (difatSectors_ > 0) BuildDIFAT();

    const std::int64_t container = std::int64_t{fatSectors_} + difatSectors_;  // last container sector
    const std::int64_t lastStream = container + sectorCount_;
    for (std::int32_t k = 0; k < fatSectors_; ++k) {
        std::uint8_t* fat = sector(fatSectorLocation(k));
        for (std::int32_t e = 0; e < kLinksPerSector; ++e) {
            const std::int64_t s = std::int64_t{k} * kLinksPerSector + e;
            std::uint32_t link;
            if (s == 0) {
                link = kFatSect;
            } else if (s == 1) {
                link = kEnd;
            } else if (s <= container) {
                const bool difat = s >= kFirstDifatSector && (s - kFirstDifatSector) % 128 == 0 &&
                                   (s - kFirstDifatSector) / 128 < difatSectors_;
                link = difat ? kDifSect : kFatSect;
            } else if (s < lastStream) {
                link = static_cast<std::uint32_t>(s + 1);
            } else if (s == lastStream) {
                link = kEnd;
            } else {
                link = kFree;
            }
            storeU32(fat + 4 * e, link);
        }
    }
}

// DIFAT sector j lists FAT sectors 109 + 127 j onwards and links to the next
// DIFAT sector; the last one is padded with free links.
void TcxWorkBookWriter::BuildDIFAT() {
    for (std::int32_t j = 0; j < difatSectors_; ++j) {
        std::uint8_t* difat = sector(kFirstDifatSector + 128 * j);
        for (std::int32_t e = 0; e < kDifatEntries; ++e) {
            const std::int32_t k = kHeaderFatEntries + kDifatEntries * j + e;
            storeU32(difat + 4 * e, k < fatSectors_ ? fatSectorLocation(k) : kFree);
        }
        const bool more = j + 1 < difatSectors_;
        storeU32(difat + 4 * kDifatEntries,
                 more ? static_cast<std::uint32_t>(kFirstDifatSector + 128 * (j + 1)) : kFree);
    }
}

// Small layout: FAT sector 0 chains the mini stream (sectors 3 to S + 2);
// the mini FAT in sector 2 chains the workbook's mini sectors 0 to m - 1.
void TcxWorkBookWriter::BuildSmallAllocation() {
    std::uint8_t* fat = sector(0);
    for (std::int32_t e = 0; e < kLinksPerSector; ++e) storeU32(fat + 4 * e, kFree);
    storeU32(fat + 0, kFatSect);
    storeU32(fat + 4, kEnd);
    storeU32(fat + 8, kEnd);
    for (std::int32_t n = 3; n <= sectorCount_ + 1; ++n) storeU32(fat + 4 * n, static_cast<std::uint32_t>(n + 1));
    storeU32(fat + 4 * (sectorCount_ + 2), kEnd);

    std::uint8_t* miniFat = sector(2);
    const std::int32_t m = ceilDiv(streamSize_, 64);
    for (std::int32_t i = 0; i < kLinksPerSector; ++i) {
        const std::uint32_t link = i < m - 1 ? static_cast<std::uint32_t>(i + 1) : (i == m - 1 ? kEnd : kFree);
        storeU32(miniFat + 4 * i, link);
    }
}

}  // namespace gridmont::storage
