#include "storage/CompoundFile.h"
#include "common/Utf8.h"

#include "common/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gridmont::storage {

namespace {

// [MS-CFB] 2.2 Compound File Header
constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kHeaderMajorVersion = 26;
constexpr std::size_t kHeaderSectorShift = 30;
constexpr std::size_t kHeaderFirstDirSector = 48;
constexpr std::size_t kHeaderFirstMiniFatSector = 60;
constexpr std::size_t kHeaderFirstDifatSector = 68;
constexpr std::size_t kHeaderDifat = 76;
constexpr std::uint32_t kHeaderDifatEntries = 109;

// [MS-CFB] 2.6.1 Compound File Directory Entry
constexpr std::uint32_t kEntrySize = 128;
constexpr std::size_t kEntryNameLength = 64;
constexpr std::size_t kEntryType = 66;
constexpr std::size_t kEntryLeft = 68;
constexpr std::size_t kEntryRight = 72;
constexpr std::size_t kEntryChild = 76;
constexpr std::size_t kEntryStart = 116;
constexpr std::size_t kEntrySize32 = 120;
constexpr std::uint8_t kTypeStorage = 1;
constexpr std::uint8_t kTypeStream = 2;
constexpr std::uint8_t kTypeRoot = 5;

constexpr std::string_view kErrorTexts[] = {
    "the file is too short for a compound document header",
    "the compound document signature is missing",
    "the compound document's sector size is neither 512 nor 4096",
    "the compound document's directory cannot be read",
};

bool isRegular(std::uint32_t sector) { return sector <= CompoundFile::kMaxRegSect; }

// Units of `unit` bytes that hold `size` bytes; no overflow for sizes near
// 2^64, which a version 4 directory entry can claim.
std::uint64_t unitsFor(std::uint64_t size, std::uint64_t unit) { return size / unit + (size % unit != 0); }

// A set of sector numbers below a known bound, for cycle detection.
class SeenSet {
public:
    explicit SeenSet(std::uint64_t bound) : bits_((bound + 63) / 64, 0) {}
    // False when n was already there.
    bool insert(std::uint64_t n) {
        auto& word = bits_[n / 64];
        const std::uint64_t bit = std::uint64_t{1} << (n % 64);
        if (word & bit) return false;
        word |= bit;
        return true;
    }

private:
    std::vector<std::uint64_t> bits_;
};

}  // namespace

std::string_view compoundErrorText(CompoundError e) { return kErrorTexts[static_cast<std::size_t>(e)]; }

bool CompoundFile::hasSignature(std::span<const std::uint8_t> file) {
    return file.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), file.begin());
}

std::optional<CompoundFile> CompoundFile::open(std::span<const std::uint8_t> file, std::string* why) {
    auto refuse = [why](CompoundError e) -> std::optional<CompoundFile> {
        if (why) *why = compoundErrorText(e);
        return std::nullopt;
    };
    if (file.size() < kHeaderSize) return refuse(CompoundError::TooShort);
    if (!hasSignature(file)) return refuse(CompoundError::BadSignature);

    CompoundFile cf;
    cf.file_ = file;
    const std::uint8_t* h = file.data();
    cf.majorVersion_ = loadU16(h + kHeaderMajorVersion);
    const std::uint16_t shift = loadU16(h + kHeaderSectorShift);
    if (shift != 9 && shift != 12) return refuse(CompoundError::BadSectorSize);
    cf.sectorSize_ = 1u << shift;
    // Sector n lies at (n + 1) * sectorSize; a last partial sector counts.
    const std::uint64_t body = file.size() > cf.sectorSize_ ? file.size() - cf.sectorSize_ : 0;
    cf.sectorsInFile_ =
        static_cast<std::uint32_t>(std::min<std::uint64_t>((body + cf.sectorSize_ - 1) / cf.sectorSize_, kMaxRegSect));

    // [MS-CFB] 2.5 The FAT sectors: 109 in the header, the rest in the DIFAT
    // chain, each list ending at its first free entry. The header's count of
    // FAT sectors is not trusted (some writers get it wrong); instead no file
    // needs more FAT sectors than its own sectors fill, which also bounds
    // what a hostile DIFAT can make us collect.
    const std::uint32_t perSector = cf.sectorSize_ / 4;
    const std::uint64_t fatWanted = cf.sectorsInFile_ / perSector + 1;
    for (std::uint32_t i = 0; i < kHeaderDifatEntries && cf.fatSectors_.size() < fatWanted; ++i) {
        const std::uint32_t s = loadU32(h + kHeaderDifat + 4 * i);
        if (!isRegular(s)) break;
        cf.fatSectors_.push_back(s);
    }
    if (cf.fatSectors_.size() == kHeaderDifatEntries) {
        SeenSet seen(cf.sectorsInFile_);
        std::uint32_t d = loadU32(h + kHeaderFirstDifatSector);
        while (cf.fatSectors_.size() < fatWanted && isRegular(d) && cf.sectorInFile(d) && seen.insert(d)) {
            const std::uint64_t at = cf.sectorOffset(d);
            if (at + cf.sectorSize_ > file.size()) break;
            const std::uint8_t* p = file.data() + at;
            bool more = true;
            for (std::uint32_t i = 0; i + 1 < perSector && cf.fatSectors_.size() < fatWanted; ++i) {
                const std::uint32_t s = loadU32(p + 4 * i);
                if (!isRegular(s)) {
                    more = false;
                    break;
                }
                cf.fatSectors_.push_back(s);
            }
            if (!more) break;
            d = loadU32(p + 4 * (perSector - 1));
        }
    }

    // [MS-CFB] 2.6 The directory: every sector of its chain. A chain that
    // breaks after some sectors still gives the entries read so far.
    cf.collectChain(loadU32(h + kHeaderFirstDirSector), cf.sectorsInFile_, cf.dirSectors_);
    if (cf.dirSectors_.empty()) return refuse(CompoundError::BadDirectory);
    cf.entryCount_ = static_cast<std::uint32_t>(cf.dirSectors_.size() * (cf.sectorSize_ / kEntrySize));
    const RawEntry root = cf.rawEntry(0);
    if (root.type != kTypeRoot && root.type != kTypeStorage) return refuse(CompoundError::BadDirectory);

    // [MS-CFB] 2.6.2 The mini stream is the root entry's stream; its chain
    // and the mini FAT chain are read whole. What a broken chain leaves out
    // makes the small streams that lie there unreadable, nothing else.
    const std::uint64_t rootSectors = std::min<std::uint64_t>(unitsFor(root.size, cf.sectorSize_), cf.sectorsInFile_);
    if (rootSectors > 0) cf.collectChain(root.start, rootSectors, cf.miniStream_);
    cf.miniStreamSize_ = std::min<std::uint64_t>(root.size, std::uint64_t{cf.sectorSize_} * cf.miniStream_.size());
    cf.collectChain(loadU32(h + kHeaderFirstMiniFatSector), cf.sectorsInFile_, cf.miniFatSectors_);

    cf.rootEntries_ = cf.listChildren(0);
    return cf;
}

bool sameEntryName(std::string_view a, std::string_view b) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

const DirEntry* CompoundFile::findRootEntry(std::string_view name) const {
    const DirEntry* found = nullptr;
    for (const auto& e : rootEntries_) {
        if (e.name == name) return &e;
        if (!found && sameEntryName(e.name, name)) found = &e;
    }
    return found;
}

std::vector<DirEntry> CompoundFile::children(std::uint32_t storageIndex) const {
    if (storageIndex >= entryCount_) return {};
    return listChildren(storageIndex);
}

std::uint64_t CompoundFile::sectorOffset(std::uint32_t sector) const {
    return (std::uint64_t{sector} + 1) * sectorSize_;
}

bool CompoundFile::sectorInFile(std::uint32_t sector) const { return sector < sectorsInFile_; }

std::optional<std::uint32_t> CompoundFile::fatNext(std::uint32_t sector) const {
    const std::uint32_t perSector = sectorSize_ / 4;
    const std::size_t k = sector / perSector;
    if (k >= fatSectors_.size() || !sectorInFile(fatSectors_[k])) return std::nullopt;
    const std::uint64_t at = sectorOffset(fatSectors_[k]) + 4u * (sector % perSector);
    if (at + 4 > file_.size()) return std::nullopt;
    return loadU32(file_.data() + at);
}

std::optional<std::uint32_t> CompoundFile::miniFatNext(std::uint32_t miniSector) const {
    const std::uint32_t perSector = sectorSize_ / 4;
    const std::size_t k = miniSector / perSector;
    if (k >= miniFatSectors_.size()) return std::nullopt;
    const std::uint64_t at = sectorOffset(miniFatSectors_[k]) + 4u * (miniSector % perSector);
    if (at + 4 > file_.size()) return std::nullopt;
    return loadU32(file_.data() + at);
}

bool CompoundFile::collectChain(std::uint32_t start, std::uint64_t limit, std::vector<std::uint32_t>& out) const {
    SeenSet seen(sectorsInFile_);
    std::uint32_t s = start;
    while (s != kEndOfChain && out.size() < limit) {
        if (!isRegular(s) || !sectorInFile(s) || !seen.insert(s)) return false;
        out.push_back(s);
        const auto next = fatNext(s);
        if (!next) return false;
        s = *next;
    }
    return true;
}

CompoundFile::RawEntry CompoundFile::rawEntry(std::uint32_t index) const {
    RawEntry e;
    const std::uint32_t perSector = sectorSize_ / kEntrySize;
    if (index >= entryCount_) return e;
    const std::uint64_t at = sectorOffset(dirSectors_[index / perSector]) + kEntrySize * (index % perSector);
    if (at + kEntrySize > file_.size()) return e;  // cut off by the end of the file: unused
    const std::uint8_t* p = file_.data() + at;
    e.type = p[kEntryType];
    e.left = loadU32(p + kEntryLeft);
    e.right = loadU32(p + kEntryRight);
    e.child = loadU32(p + kEntryChild);
    e.start = loadU32(p + kEntryStart);
    // Version 3 files may hold anything in the high half of the size.
    e.size = loadU32(p + kEntrySize32);
    if (majorVersion_ >= 4) e.size |= std::uint64_t{loadU32(p + kEntrySize32 + 4)} << 32;
    return e;
}

std::string CompoundFile::entryName(std::uint32_t index) const {
    const std::uint32_t perSector = sectorSize_ / kEntrySize;
    const std::uint64_t at = sectorOffset(dirSectors_[index / perSector]) + kEntrySize * (index % perSector);
    const std::uint8_t* p = file_.data() + at;
    // The length field counts bytes with the terminator; a bad one falls back
    // to the terminator alone.
    const std::uint16_t bytes = loadU16(p + kEntryNameLength);
    std::size_t units = (bytes >= 2 && bytes <= 64) ? bytes / 2 - 1 : 32;
    std::string name;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t cu = loadU16(p + 2 * i);
        if (cu == 0) break;
        if (cu >= 0xD800 && cu < 0xDC00 && i + 1 < units) {
            const std::uint32_t lo = loadU16(p + 2 * (i + 1));
            if (lo >= 0xDC00 && lo < 0xE000) {
                cu = 0x10000 + ((cu - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            } else {
                cu = 0xFFFD;
            }
        } else if (cu >= 0xD800 && cu < 0xE000) {
            cu = 0xFFFD;
        }
        appendUtf8(name, cu);
    }
    return name;
}

// In-order walk of a storage's red-black tree. Each entry is visited once, so
// a tree whose links loop ends after at most entryCount_ steps.
std::vector<DirEntry> CompoundFile::listChildren(std::uint32_t storageIndex) const {
    std::vector<DirEntry> out;
    const RawEntry parent = rawEntry(storageIndex);
    if (parent.type != kTypeRoot && parent.type != kTypeStorage) return out;
    SeenSet seen(entryCount_);
    seen.insert(storageIndex);
    std::vector<std::uint32_t> stack;
    std::uint32_t cur = parent.child;
    for (;;) {
        while (cur < entryCount_ && seen.insert(cur)) {
            stack.push_back(cur);
            cur = rawEntry(cur).left;
        }
        if (stack.empty()) break;
        const std::uint32_t n = stack.back();
        stack.pop_back();
        const RawEntry e = rawEntry(n);
        if (e.type == kTypeStorage || e.type == kTypeStream) {
            const bool stream = e.type == kTypeStream;
            out.push_back({entryName(n), stream ? EntryKind::Stream : EntryKind::Storage, stream ? e.size : 0, n});
        }
        cur = e.right;
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> CompoundFile::readStream(const DirEntry& entry) const {
    auto data = readStreamUnits(entry, 0);
    if (data) data->resize(static_cast<std::size_t>(rawEntry(entry.index).size));
    return data;
}

std::optional<std::span<const std::uint8_t>> CompoundFile::contiguousStream(const DirEntry& entry) const {
    if (entry.index >= entryCount_) return std::nullopt;
    const RawEntry e = rawEntry(entry.index);
    if (e.type != kTypeStream || e.size < kMiniStreamCutoff) return std::nullopt;
    const std::uint64_t units = unitsFor(e.size, sectorSize_);
    if (units > sectorsInFile_) return std::nullopt;
    std::vector<std::uint32_t> chain;
    if (!collectChain(e.start, units, chain) || chain.size() != units) return std::nullopt;
    for (std::size_t i = 1; i < chain.size(); ++i)
        if (chain[i] != chain[0] + i) return std::nullopt;
    const std::uint64_t at = sectorOffset(chain[0]);
    if (at > file_.size() || e.size > file_.size() - at) return std::nullopt;
    return file_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(e.size));
}

std::optional<std::vector<std::uint8_t>> CompoundFile::readStreamUnits(const DirEntry& entry,
                                                                       std::size_t spareUnits) const {
    if (entry.index >= entryCount_) return std::nullopt;
    const RawEntry e = rawEntry(entry.index);
    if (e.type != kTypeStream) return std::nullopt;
    const bool small = e.size < kMiniStreamCutoff;
    const std::uint32_t unit = small ? kMiniSectorSize : sectorSize_;
    const std::uint64_t units = unitsFor(e.size, unit);
    // A stream cannot hold more units than the file (or the mini stream) has:
    // refuse absurd sizes before allocating anything.
    const std::uint64_t available = small ? (miniStreamSize_ + unit - 1) / unit : sectorsInFile_;
    if (units > available || spareUnits > 1024) return std::nullopt;
    std::vector<std::uint8_t> data(static_cast<std::size_t>((units + spareUnits) * unit), 0);
    const bool ok = small ? copyMini(e.start, units, data.data()) : copyRegular(e.start, units, data.data());
    if (!ok) return std::nullopt;
    return data;
}

// Copies `units` sectors of the chain from start; the part of a sector beyond
// the end of the file stays zero.
bool CompoundFile::copyRegular(std::uint32_t start, std::uint64_t units, std::uint8_t* out) const {
    SeenSet seen(sectorsInFile_);
    std::uint32_t s = start;
    for (std::uint64_t i = 0; i < units; ++i) {
        if (!isRegular(s) || !sectorInFile(s) || !seen.insert(s)) return false;
        const std::uint64_t at = sectorOffset(s);
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sectorSize_, file_.size() - at));
        std::memcpy(out + i * sectorSize_, file_.data() + at, n);
        if (i + 1 < units) {
            const auto next = fatNext(s);
            if (!next) return false;
            s = *next;
        }
    }
    return true;
}

// Copies `units` mini sectors of the mini FAT chain from start out of the
// mini stream.
bool CompoundFile::copyMini(std::uint32_t start, std::uint64_t units, std::uint8_t* out) const {
    const std::uint64_t miniCount = (miniStreamSize_ + kMiniSectorSize - 1) / kMiniSectorSize;
    SeenSet seen(miniCount);
    std::uint32_t m = start;
    for (std::uint64_t i = 0; i < units; ++i) {
        if (m >= miniCount || !seen.insert(m)) return false;
        const std::uint64_t offset = std::uint64_t{m} * kMiniSectorSize;
        const std::uint64_t at = sectorOffset(miniStream_[offset / sectorSize_]) + offset % sectorSize_;
        if (at >= file_.size()) return false;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kMiniSectorSize, file_.size() - at));
        std::memcpy(out + i * kMiniSectorSize, file_.data() + at, n);
        if (i + 1 < units) {
            const auto next = miniFatNext(m);
            if (!next) return false;
            m = *next;
        }
    }
    return true;
}

}  // namespace gridmont::storage
