// Builds compound documents for tests, in layouts our own writer never
// produces: 4096-byte sectors, directories of many sectors, storages, the
// mini stream anywhere, sectors scattered over the file, a DIFAT on a small
// file. The result is a valid document; tests that want a broken one patch
// the bytes through the layout the builder reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gridmont::test {

// Where build() put every structure (sector numbers, in chain order).
struct ContainerLayout {
    std::uint32_t sectorSize = 512;
    std::vector<std::uint32_t> fat, difat, directory, miniFat, miniStream;
    std::vector<std::vector<std::uint32_t>> streamSectors;  // per entry; empty for mini streams and storages
    std::vector<std::uint32_t> miniStart;                   // per entry: first mini sector, or 0xFFFFFFFE

    std::size_t sectorOffset(std::uint32_t sector) const { return (std::size_t{sector} + 1) * sectorSize; }
    std::size_t entryOffset(std::uint32_t index) const {
        const std::uint32_t per = sectorSize / 128;
        return sectorOffset(directory[index / per]) + 128 * (index % per);
    }
    // Byte offset of the FAT link of `sector`.
    std::size_t fatLinkOffset(std::uint32_t sector) const {
        const std::uint32_t per = sectorSize / 4;
        return sectorOffset(fat[sector / per]) + 4 * (sector % per);
    }
    // Byte offset of the mini FAT link of mini sector m.
    std::size_t miniFatLinkOffset(std::uint32_t m) const {
        const std::uint32_t per = sectorSize / 4;
        return sectorOffset(miniFat[m / per]) + 4 * (m % per);
    }
};

class ContainerBuilder {
public:
    // sectorShift 9 (512-byte sectors, version 3) or 12 (4096, version 4).
    explicit ContainerBuilder(unsigned sectorShift = 9);

    // Adds a stream (a child of `parent`, 0 being the root); returns its
    // directory index. Names are UTF-8.
    std::uint32_t addStream(std::string name, std::vector<std::uint8_t> data, std::uint32_t parent = 0);
    std::uint32_t addStorage(std::string name, std::uint32_t parent = 0);

    // Siblings are kept in the order they were added (the tree is built so
    // that an in-order walk gives that order) instead of the sorted order
    // real writers use.
    ContainerBuilder& keepInsertionOrder(bool on = true) {
        insertionOrder_ = on;
        return *this;
    }
    // The mini stream's sectors after every other stream instead of before.
    ContainerBuilder& miniStreamLast(bool on = true) {
        miniStreamLast_ = on;
        return *this;
    }
    // Scatters all sectors (FAT, DIFAT, directory, streams) over the file in
    // a pseudo-random order fixed by the seed.
    ContainerBuilder& shuffleSectors(std::uint32_t seed) {
        shuffleSeed_ = seed;
        return *this;
    }
    // Lists at least n FAT sectors; more than 109 puts some in a DIFAT chain.
    ContainerBuilder& minFatSectors(std::uint32_t n) {
        minFat_ = n;
        return *this;
    }

    std::vector<std::uint8_t> build();
    const ContainerLayout& layout() const { return layout_; }

private:
    struct Node {
        std::u16string name;
        std::uint8_t type;  // 1 storage, 2 stream, 5 root
        std::uint32_t parent;
        std::vector<std::uint8_t> data;
        std::vector<std::uint32_t> children;
    };
    std::uint32_t buildTree(std::vector<std::uint32_t> ids, std::vector<std::uint32_t>& left,
                            std::vector<std::uint32_t>& right) const;

    unsigned shift_;
    std::vector<Node> nodes_;
    bool insertionOrder_ = false;
    bool miniStreamLast_ = false;
    std::uint32_t shuffleSeed_ = 0;
    std::uint32_t minFat_ = 0;
    ContainerLayout layout_;
};

// Little-endian patches for tests that break a built file.
void putU32(std::vector<std::uint8_t>& file, std::size_t offset, std::uint32_t value);
void putU16(std::vector<std::uint8_t>& file, std::size_t offset, std::uint16_t value);

// Deterministic test bytes: byte i of a stream tagged `tag`.
std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint8_t tag = 0);

// "S3": a prefix and a number, for entry names (built by appending: GCC 12
// warns wrongly on "S" + std::to_string).
inline std::string numbered(const char* prefix, std::size_t n) {
    std::string s = prefix;
    s += std::to_string(n);
    return s;
}

}  // namespace gridmont::test
