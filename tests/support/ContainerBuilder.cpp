/*
 * Builds a compound document in memory from streams and storages added under a root entry. build()
 * packs every stream under 4096 bytes into a mini stream of 64-byte mini sectors and counts the
 * sectors everything else needs. It then grows the FAT until its links cover all sectors,
 * including its own and the DIFAT's, and orders the sectors in a fixed sequence that options may
 * rearrange or shuffle. Finally it writes FAT, DIFAT, mini FAT, data, directory and header into a
 * zero-filled buffer. Each call rebuilds layout_, whose sector numbers let tests patch the bytes
 * afterwards.
 */
#include "support/ContainerBuilder.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>

namespace gridmont::test {

namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFFu;
constexpr std::uint32_t kEnd = 0xFFFFFFFEu;
constexpr std::uint32_t kFatSect = 0xFFFFFFFDu;
constexpr std::uint32_t kDifSect = 0xFFFFFFFCu;
// Shares the free-sector value; it marks absent siblings, children and parents.
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;
// Streams shorter than this go into the mini stream, and the header records the same value.
constexpr std::size_t kCutoff = 4096;

// Decodes by lead byte alone: its range sets the sequence length and each following byte adds its
// low six bits unchecked; a sequence cut off at the end uses the bytes present. For example, C3 A9
// gives (0x03 << 6) | 0x29 = 0xE9.
std::u16string utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp;
        std::size_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if (c < 0xE0) {
            cp = c & 0x1Fu;
            n = 2;
        } else if (c < 0xF0) {
            cp = c & 0x0Fu;
            n = 3;
        } else {
            cp = c & 0x07u;
            n = 4;
        }
        for (std::size_t k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
        i += n;
        // Code points above 0xFFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// [MS-CFB] 2.6.4: shorter names first, then code units compared upper-cased.
bool cfbLess(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto up = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return up(a[i]) < up(b[i]);
    }
    return false;
}

// Rounds up: ceilDiv(4095, 64) = 64 and ceilDiv(0, b) = 0.
std::uint32_t ceilDiv(std::size_t a, std::size_t b) { return static_cast<std::uint32_t>((a + b - 1) / b); }

}  // namespace

// vector::at throws std::out_of_range for an offset past the end rather than writing outside the
// buffer.
void putU32(std::vector<std::uint8_t>& file, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void putU16(std::vector<std::uint8_t>& file, std::size_t offset, std::uint16_t value) {
    file.at(offset) = static_cast<std::uint8_t>(value);
    file.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Byte i depends only on i and tag, so repeated calls give identical bytes; tag adds a fixed
// offset before the mixing.
std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint8_t tag) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) {
        std::uint32_t v = static_cast<std::uint32_t>(i) * 0x9E3779B1u + tag * 0x85EBCA6Bu;
        v ^= v >> 15;
        out[i] = static_cast<std::uint8_t>(v);
    }
    return out;
}

// Entry 0 is always the root, with no parent, and is the default parent for addStream and
// addStorage.
ContainerBuilder::ContainerBuilder(unsigned sectorShift) : shift_(sectorShift) {
    if (shift_ != 9 && shift_ != 12) throw std::invalid_argument("sector shift must be 9 or 12");
    nodes_.push_back({u"Root Entry", 5, kNoStream, {}, {}});
}

// The returned id is the position in nodes_ and so the directory entry index. parent must already
// exist, since at() throws otherwise, and children are kept in the order added.
std::uint32_t ContainerBuilder::addStream(std::string name, std::vector<std::uint8_t> data, std::uint32_t parent) {
    const auto id = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back({utf16(name), 2, parent, std::move(data), {}});
    nodes_.at(parent).children.push_back(id);
    return id;
}

std::uint32_t ContainerBuilder::addStorage(std::string name, std::uint32_t parent) {
    const auto id = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back({utf16(name), 1, parent, {}, {}});
    nodes_.at(parent).children.push_back(id);
    return id;
}

// A balanced tree over ids whose in-order walk is the order of ids.
std::uint32_t ContainerBuilder::buildTree(std::vector<std::uint32_t> ids, std::vector<std::uint32_t>& left,
                                          std::vector<std::uint32_t>& right) const {
    // An empty list yields kNoStream, which ends the sibling links at the leaves.
    if (ids.empty()) return kNoStream;
    // The middle id becomes the subtree root and each half recurses, keeping depth logarithmic:
    // ids {4, 7, 9} give root 7, left 4, right 9, filled into left and right by entry id.
    const std::size_t mid = ids.size() / 2;
    const std::uint32_t node = ids[mid];
    left[node] = buildTree({ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(mid)}, left, right);
    right[node] = buildTree({ids.begin() + static_cast<std::ptrdiff_t>(mid) + 1, ids.end()}, left, right);
    return node;
}

std::vector<std::uint8_t> ContainerBuilder::build() {
    // per is the number of 32-bit links in one sector: 128 for 512-byte sectors, 1024 for 4096.
    const std::uint32_t ss = 1u << shift_;
    const std::uint32_t per = ss / 4;
    const auto n = static_cast<std::uint32_t>(nodes_.size());
    layout_ = ContainerLayout{};
    layout_.sectorSize = ss;
    layout_.streamSectors.assign(n, {});
    // Every entry starts with no regular sectors and mini start kEnd; streams given space
    // overwrite these below.
    layout_.miniStart.assign(n, kEnd);

    // Mini stream: every stream under the cut-off, in mini sectors in entry order.
    std::vector<std::uint8_t> mini;
    std::vector<std::uint32_t> miniFat;
    for (std::uint32_t i = 1; i < n; ++i) {
        const Node& node = nodes_[i];
        // Empty streams get no mini sectors and keep start kEnd; 4096 bytes and up go to regular
        // sectors instead.
        if (node.type != 2 || node.data.empty() || node.data.size() >= kCutoff) continue;
        const auto first = static_cast<std::uint32_t>(mini.size() / 64);
        const std::uint32_t count = ceilDiv(node.data.size(), 64);
        layout_.miniStart[i] = first;
        mini.insert(mini.end(), node.data.begin(), node.data.end());
        // Each stream is padded to whole mini sectors and chained consecutively: 100 bytes at mini
        // sector 0 take mini sectors 0 and 1 with links 1 and kEnd, padding the mini stream to 128
        // bytes.
        mini.resize(std::size_t{first + count} * 64, 0);
        for (std::uint32_t k = 0; k < count; ++k) miniFat.push_back(k + 1 < count ? first + k + 1 : kEnd);
    }

    // Pieces, one per sector, in file order before any shuffle.
    enum Kind : std::uint8_t { Fat, Difat, Dir, MiniFat, MiniStream, Stream };
    struct Piece {
        Kind kind;
        std::uint32_t owner, index;
    };
    const std::uint32_t dirSectors = ceilDiv(std::size_t{n} * 128, ss);
    const std::uint32_t miniFatSectors = ceilDiv(miniFat.size() * 4, ss);
    const std::uint32_t miniStreamSectors = ceilDiv(mini.size(), ss);
    // Counts every sector except FAT and DIFAT: directory (128 bytes per entry), mini FAT, mini
    // stream and regular stream sectors.
    std::size_t others = dirSectors + miniFatSectors + miniStreamSectors;
    for (std::uint32_t i = 1; i < n; ++i)
        if (nodes_[i].type == 2 && nodes_[i].data.size() >= kCutoff) others += ceilDiv(nodes_[i].data.size(), ss);
    // f grows until f * per links cover all sectors, FAT and DIFAT included, with per - 1 FAT
    // numbers per DIFAT sector. With 512-byte sectors, others = 127 fits one FAT sector (128 >=
    // 128), while 128 needs two.
    std::uint32_t f = std::max<std::uint32_t>(minFat_, 1), d = 0;
    for (;;) {
        d = f > 109 ? ceilDiv(f - 109, per - 1) : 0;
        if (std::size_t{f} * per >= others + f + d) break;
        ++f;
    }

    // A piece's position in this list becomes its sector number; the mini stream goes before or
    // after the regular streams.
    std::vector<Piece> pieces;
    for (std::uint32_t k = 0; k < f; ++k) pieces.push_back({Fat, 0, k});
    for (std::uint32_t k = 0; k < d; ++k) pieces.push_back({Difat, 0, k});
    for (std::uint32_t k = 0; k < dirSectors; ++k) pieces.push_back({Dir, 0, k});
    for (std::uint32_t k = 0; k < miniFatSectors; ++k) pieces.push_back({MiniFat, 0, k});
    auto addMini = [&] {
        for (std::uint32_t k = 0; k < miniStreamSectors; ++k) pieces.push_back({MiniStream, 0, k});
    };
    if (!miniStreamLast_) addMini();
    for (std::uint32_t i = 1; i < n; ++i)
        if (nodes_[i].type == 2 && nodes_[i].data.size() >= kCutoff)
            for (std::uint32_t k = 0; k < ceilDiv(nodes_[i].data.size(), ss); ++k) pieces.push_back({Stream, i, k});
    if (miniStreamLast_) addMini();
    // Fisher-Yates shuffle driven by mt19937; a seed of 0 keeps the listed order.
    if (shuffleSeed_) {
        std::mt19937 rng(shuffleSeed_);
        for (std::size_t i = pieces.size(); i > 1; --i) std::swap(pieces[i - 1], pieces[rng() % i]);
    }

    layout_.fat.resize(f);
    layout_.difat.resize(d);
    layout_.directory.resize(dirSectors);
    layout_.miniFat.resize(miniFatSectors);
    layout_.miniStream.resize(miniStreamSectors);
    for (std::uint32_t i = 1; i < n; ++i)
        if (nodes_[i].type == 2 && nodes_[i].data.size() >= kCutoff)
            layout_.streamSectors[i].resize(ceilDiv(nodes_[i].data.size(), ss));
    // Each kind's sectors are recorded by p.index, so every layout list is in chain order even
    // after shuffling.
    for (std::uint32_t s = 0; s < pieces.size(); ++s) {
        const Piece& p = pieces[s];
        switch (p.kind) {
        case Fat: layout_.fat[p.index] = s; break;
        case Difat: layout_.difat[p.index] = s; break;
        case Dir: layout_.directory[p.index] = s; break;
        case MiniFat: layout_.miniFat[p.index] = s; break;
        case MiniStream: layout_.miniStream[p.index] = s; break;
        case Stream: layout_.streamSectors[p.owner][p.index] = s; break;
        }
    }

    const auto total = static_cast<std::uint32_t>(pieces.size());
    // One extra sector-size block in front holds the header, so sector s starts at (s + 1) * ss as
    // sectorOffset computes. The zeroed buffer supplies name terminators and padding.
    std::vector<std::uint8_t> file((std::size_t{total} + 1) * ss, 0);
    auto put = [&](std::size_t at, std::uint32_t v) { putU32(file, at, v); };

    // FAT
    std::vector<std::uint32_t> links(std::size_t{f} * per, kFree);
    // Links each sector to the next in list order and the last to kEnd; links past the last sector
    // stay free.
    auto chain = [&](const std::vector<std::uint32_t>& sectors) {
        for (std::size_t k = 0; k < sectors.size(); ++k)
            links[sectors[k]] = k + 1 < sectors.size() ? sectors[k + 1] : kEnd;
    };
    for (auto s : layout_.fat) links[s] = kFatSect;
    for (auto s : layout_.difat) links[s] = kDifSect;
    chain(layout_.directory);
    chain(layout_.miniFat);
    chain(layout_.miniStream);
    for (const auto& sectors : layout_.streamSectors) chain(sectors);
    for (std::uint32_t k = 0; k < f; ++k)
        for (std::uint32_t e = 0; e < per; ++e)
            put(layout_.sectorOffset(layout_.fat[k]) + 4 * e, links[std::size_t{k} * per + e]);

    // DIFAT: FAT sectors 109 onwards, per - 1 to a sector, then the next link.
    for (std::uint32_t j = 0; j < d; ++j) {
        const std::size_t at = layout_.sectorOffset(layout_.difat[j]);
        for (std::uint32_t e = 0; e + 1 < per; ++e) {
            const std::size_t k = 109 + std::size_t{j} * (per - 1) + e;
            put(at + 4 * e, k < f ? layout_.fat[k] : kFree);
        }
        put(at + 4 * (per - 1), j + 1 < d ? layout_.difat[j + 1] : kEnd);
    }

    // Mini FAT and mini stream contents.
    for (std::size_t m = 0; m < std::size_t{miniFatSectors} * per; ++m)
        put(layout_.sectorOffset(layout_.miniFat[m / per]) + 4 * (m % per), m < miniFat.size() ? miniFat[m] : kFree);
    // Copied one sector at a time since mini stream sectors need not be adjacent; a short last
    // chunk leaves the rest of that sector zero.
    for (std::size_t b = 0; b < mini.size(); b += ss) {
        const std::size_t len = std::min<std::size_t>(ss, mini.size() - b);
        std::copy_n(mini.begin() + static_cast<std::ptrdiff_t>(b), len,
                    file.begin() + static_cast<std::ptrdiff_t>(layout_.sectorOffset(layout_.miniStream[b / ss])));
    }
    // Entries with no regular sectors (small streams, storages, the root) have empty lists and
    // copy nothing.
    for (std::uint32_t i = 1; i < n; ++i) {
        const auto& sectors = layout_.streamSectors[i];
        for (std::size_t k = 0; k < sectors.size(); ++k) {
            const std::size_t b = k * ss;
            const std::size_t len = std::min<std::size_t>(ss, nodes_[i].data.size() - b);
            std::copy_n(nodes_[i].data.begin() + static_cast<std::ptrdiff_t>(b), len,
                        file.begin() + static_cast<std::ptrdiff_t>(layout_.sectorOffset(sectors[k])));
        }
    }

    // Directory.
    std::vector<std::uint32_t> left(n, kNoStream), right(n, kNoStream), child(n, kNoStream);
    // Each entry's children form one balanced tree. stable_sort keeps add order among names
    // cfbLess treats as equal, and keepInsertionOrder uses add order unsorted.
    for (std::uint32_t i = 0; i < n; ++i) {
        auto ids = nodes_[i].children;
        if (!insertionOrder_)
            std::stable_sort(ids.begin(), ids.end(),
                             [&](auto a, auto b) { return cfbLess(nodes_[a].name, nodes_[b].name); });
        child[i] = buildTree(ids, left, right);
    }
    // 4 entries per sector at 512 bytes, 32 at 4096. Slots past the last entry get only the three
    // no-link values; the rest stays zero.
    const std::uint32_t perDir = ss / 128;
    for (std::uint32_t i = 0; i < dirSectors * perDir; ++i) {
        const std::size_t at = layout_.sectorOffset(layout_.directory[i / perDir]) + 128 * (i % perDir);
        if (i >= n) {  // free entry
            put(at + 68, kNoStream);
            put(at + 72, kNoStream);
            put(at + 76, kNoStream);
            continue;
        }
        const Node& node = nodes_[i];
        // Names are cut to 31 code units, and the length field counts the terminator.
        for (std::size_t c = 0; c < node.name.size() && c < 31; ++c) putU16(file, at + 2 * c, node.name[c]);
        putU16(file, at + 64, static_cast<std::uint16_t>((std::min<std::size_t>(node.name.size(), 31) + 1) * 2));
        file[at + 66] = node.type;
        file[at + 67] = 1;  // black
        put(at + 68, left[i]);
        put(at + 72, right[i]);
        put(at + 76, child[i]);
        std::uint32_t start = kEnd;
        std::uint64_t size = 0;
        // The root describes the mini stream: its first sector and its padded size, a multiple of
        // 64. A large stream points to its first sector, a small one to its first mini sector, and
        // an empty one keeps kEnd and size 0.
        if (node.type == 5) {
            start = miniStreamSectors ? layout_.miniStream[0] : kEnd;
            size = mini.size();
        } else if (node.type == 2) {
            size = node.data.size();
            if (!layout_.streamSectors[i].empty()) start = layout_.streamSectors[i][0];
            else if (!node.data.empty()) start = layout_.miniStart[i];
        }
        // Storages keep start and size zero.
        if (node.type != 1) {
            put(at + 116, start);
            put(at + 120, static_cast<std::uint32_t>(size));
            put(at + 124, static_cast<std::uint32_t>(size >> 32));
        }
    }

    // Header. [MS-CFB] 2.2
    static constexpr std::uint8_t kSig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(kSig), std::end(kSig), file.begin());
    putU16(file, 24, 0x3E);
    // Version 4 with 4096-byte sectors, else 3; the directory sector count at offset 40 is 0 for
    // version 3.
    putU16(file, 26, shift_ == 12 ? 4 : 3);
    putU16(file, 28, 0xFFFE);
    putU16(file, 30, static_cast<std::uint16_t>(shift_));
    putU16(file, 32, 6);
    put(40, shift_ == 12 ? dirSectors : 0);
    put(44, f);
    put(48, layout_.directory[0]);
    put(56, 4096);
    // First mini FAT and DIFAT sectors are kEnd when there are none; the header lists the first
    // 109 FAT sectors and the DIFAT the rest.
    put(60, miniFatSectors ? layout_.miniFat[0] : kEnd);
    put(64, miniFatSectors);
    put(68, d ? layout_.difat[0] : kEnd);
    put(72, d);
    for (std::uint32_t k = 0; k < 109; ++k) put(76 + 4 * k, k < f ? layout_.fat[k] : kFree);
    return file;
}

}  // namespace gridmont::test
