// A compound document (OLE2 structured storage) parsed in place over the
// bytes of a whole file. [MS-CFB]
//
// The object borrows the bytes: the caller keeps them alive (for instance in
// a gridmont::MappedFile) as long as the CompoundFile is used. Nothing is
// copied on open; readStream() copies one stream out.
//
// Files of any writer are read as the format says: the sector size from the
// header (512 or 4096), the FAT listed by the header and the whole DIFAT
// chain, the whole directory chain, the mini stream through the root entry's
// chain and the whole mini FAT chain. Every chain walk is bounded by the
// number of sectors the file holds and guarded against cycles; a sector past
// the end of the file, a cycle or a size the file cannot hold gives no data
// (std::nullopt), never an overrun, a hang or a huge allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gridmont::storage {

enum class EntryKind : std::uint8_t { Storage, Stream };

// One element of a storage, as an enumeration lists it.
struct DirEntry {
    std::string name;  // UTF-8
    EntryKind kind = EntryKind::Stream;
    std::uint64_t size = 0;   // stream size in bytes; 0 for storages
    std::uint32_t index = 0;  // position in the directory
};

// Why open() refused a file; texts in compoundErrorText().
enum class CompoundError : std::uint8_t {
    TooShort,
    BadSignature,
    BadSectorSize,
    BadDirectory,
};
std::string_view compoundErrorText(CompoundError e);

// Whether two element names are the same name: [MS-CFB] 2.6.4 compares names
// without regard to case (a "WORKBOOK" stream is the "Workbook" stream). Only
// ASCII letters are folded; the names looked up here are ASCII.
bool sameEntryName(std::string_view a, std::string_view b);

class CompoundFile {
public:
    static constexpr std::uint32_t kFreeSect = 0xFFFFFFFFu;
    static constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
    static constexpr std::uint32_t kFatSect = 0xFFFFFFFDu;
    static constexpr std::uint32_t kDifSect = 0xFFFFFFFCu;
    static constexpr std::uint32_t kMaxRegSect = 0xFFFFFFFAu;
    static constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;  // sibling/child "none"
    static constexpr std::uint32_t kMiniStreamCutoff = 4096;
    static constexpr std::uint32_t kMiniSectorSize = 64;

    // True when the bytes begin with the compound document signature
    // D0 CF 11 E0 A1 B1 1A E1.
    static bool hasSignature(std::span<const std::uint8_t> file);

    // Parses the header, the FAT location, the directory chain and the mini
    // stream. Returns nullopt (and the reason in *why) when the bytes are not
    // a readable compound document.
    static std::optional<CompoundFile> open(std::span<const std::uint8_t> file, std::string* why = nullptr);
    // The bytes must outlive the CompoundFile: a temporary buffer cannot.
    static std::optional<CompoundFile> open(std::vector<std::uint8_t>&& file, std::string* why = nullptr) = delete;

    // The root storage's children in enumeration order (the in-order walk of
    // the root's red-black tree, which is the order structured storage lists
    // them in). Unused and unknown entries are left out.
    const std::vector<DirEntry>& rootEntries() const { return rootEntries_; }

    // The root child of that name (whole name, compared as sameEntryName
    // does; a child spelt exactly so wins over one in other letter case), or
    // nullptr.
    const DirEntry* findRootEntry(std::string_view name) const;

    // The children of any storage entry, in enumeration order (index 0 is the
    // root). Empty for a stream or an index out of range.
    std::vector<DirEntry> children(std::uint32_t storageIndex) const;

    // Copies the stream's bytes (exactly entry.size of them). nullopt when its
    // chain is broken (cycle, sector past the end of the file, special value
    // inside the chain, chain shorter than the size) or when entry is not a
    // stream of this file.
    std::optional<std::vector<std::uint8_t>> readStream(const DirEntry& entry) const;

    // The stream's bytes in place, without a copy, when its sectors follow
    // one another in the file (as most writers lay out a large stream);
    // nullopt for a mini stream, a fragmented or broken chain, or a stream
    // the file does not hold completely. Valid as long as the file's bytes.
    std::optional<std::span<const std::uint8_t>> contiguousStream(const DirEntry& entry) const;

    // Like readStream, but copies whole units (64-byte mini sectors for a
    // stream under 4096 bytes, sectors otherwise): the stream, the rest of
    // its last unit as the file holds it (zeros where the file ends inside
    // that unit), then spareUnits (at most 1024) zeroed units.
    std::optional<std::vector<std::uint8_t>> readStreamUnits(const DirEntry& entry, std::size_t spareUnits) const;

    // Unit size readStreamUnits uses for a stream of that size.
    std::uint32_t unitSizeFor(std::uint64_t streamSize) const {
        return streamSize < kMiniStreamCutoff ? kMiniSectorSize : sectorSize_;
    }

    std::uint32_t sectorSize() const { return sectorSize_; }
    std::uint16_t majorVersion() const { return majorVersion_; }
    // Number of directory entries (all directory sectors).
    std::uint32_t entryCount() const { return entryCount_; }

private:
    CompoundFile() = default;

    struct RawEntry {
        std::uint8_t type = 0;
        std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
        std::uint32_t start = kEndOfChain;
        std::uint64_t size = 0;
    };

    // Whole sectors the file holds (a last partial sector counts).
    std::uint64_t sectorOffset(std::uint32_t sector) const;
    bool sectorInFile(std::uint32_t sector) const;
    std::optional<std::uint32_t> fatNext(std::uint32_t sector) const;
    std::optional<std::uint32_t> miniFatNext(std::uint32_t miniSector) const;
    // Follows a FAT chain from start until ENDOFCHAIN or limit sectors.
    // False on a cycle, a bad link or a sector outside the file.
    bool collectChain(std::uint32_t start, std::uint64_t limit, std::vector<std::uint32_t>& out) const;
    RawEntry rawEntry(std::uint32_t index) const;
    std::string entryName(std::uint32_t index) const;
    std::vector<DirEntry> listChildren(std::uint32_t storageIndex) const;
    bool copyRegular(std::uint32_t start, std::uint64_t units, std::uint8_t* out) const;
    bool copyMini(std::uint32_t start, std::uint64_t units, std::uint8_t* out) const;

    std::span<const std::uint8_t> file_;
    std::uint32_t sectorSize_ = 512;
    std::uint16_t majorVersion_ = 3;
    std::uint32_t sectorsInFile_ = 0;
    std::uint32_t entryCount_ = 0;
    std::vector<std::uint32_t> fatSectors_;      // FAT sector numbers, in FAT order
    std::vector<std::uint32_t> dirSectors_;      // directory chain
    std::vector<std::uint32_t> miniFatSectors_;  // mini FAT chain
    std::vector<std::uint32_t> miniStream_;      // root entry's chain (the mini stream)
    std::uint64_t miniStreamSize_ = 0;           // bytes of mini stream actually held
    std::vector<DirEntry> rootEntries_;
};

}  // namespace gridmont::storage
