#include "biff/writer/SSTStringTable.h"

#include "biff/reader/RecordIds.h"
#include "common/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <new>
#include <type_traits>
#include <cstring>

namespace gridmont::biff {

namespace {

std::size_t charCount(std::u16string_view text) { return std::min<std::size_t>(text.size(), 32767); }

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

std::uint32_t hashText(std::u16string_view text) {
    return static_cast<std::uint32_t>(std::hash<std::u16string_view>{}(text.substr(0, charCount(text))));
}

// Copies `count` characters of text as UTF-16LE.
void putChars(std::uint8_t* out, const char16_t* chars, std::size_t count) {
    if constexpr (kLittleEndian) {
        std::memcpy(out, chars, 2 * count);
    } else {
        for (std::size_t i = 0; i < count; ++i) storeU16(out + 2 * i, chars[i]);
    }
}

// Whether `count` stored UTF-16LE characters equal chars.
bool sameChars(const std::uint8_t* stored, const char16_t* chars, std::size_t count) {
    if constexpr (kLittleEndian) {
        return std::memcmp(stored, chars, 2 * count) == 0;
    } else {
        for (std::size_t i = 0; i < count; ++i)
            if (loadU16(stored + 2 * i) != chars[i]) return false;
        return true;
    }
}

}  // namespace

void TSSTStringTable::ClearSharedStrings() {
    blocks_.clear();
    arenas_.clear();
    strings_.clear();
    index_.clear();
    total_ = 0;
    extSstLength_ = 0;
    stringsPerBucket_ = 0;
    buckets_.fill(0);
}

TSSTStringTable::Block& TSSTStringTable::newBlock(std::uint16_t identifier) {
    static_assert(std::is_trivially_destructible_v<Block>);
    constexpr std::size_t kPerArena = kLargeBlock / sizeof(Block);
    const std::size_t slot = blocks_.size() % kPerArena;
    if (slot == 0) arenas_.push_back(allocateBlock(kLargeBlock));
    Block* b = new (arenas_.back().get() + slot * sizeof(Block)) Block;
    b->stringsBegun = 0;
    b->firstStringOffset = 0;
    b->identifier = identifier;
    b->length = 0;
    blocks_.push_back(b);
    return *b;
}

std::uint32_t TSSTStringTable::AddSharedString(std::u16string_view text) {
    std::int64_t i = FindSharedString(text);
    if (i < 0) {
        i = SharedStringCount();
        AppendSharedString(text);
    }
    ++total_;
    // The SST header: total references, then distinct strings.
    storeU32(blocks_.front()->data.data(), total_);
    return static_cast<std::uint32_t>(i);
}

// Compares the stored bytes of e with text, following the string into the
// CONTINUE blocks after their option byte.
bool TSSTStringTable::storedEquals(const Entry& e, std::u16string_view text) const {
    std::size_t chars = e.byteLength / 2;
    if (chars != charCount(text)) return false;
    std::size_t block = e.block;
    std::size_t at = e.offset + 3u;
    std::size_t done = 0;
    while (done < chars) {
        const Block& b = *blocks_[block];
        const std::size_t here = std::min<std::size_t>((b.length - at) / 2, chars - done);
        if (!sameChars(b.data.data() + at, text.data() + done, here)) return false;
        done += here;
        ++block;
        at = 1;  // past the option byte of the CONTINUE block
    }
    return true;
}

std::int64_t TSSTStringTable::FindSharedString(std::u16string_view text) const {
    if (index_.empty()) return -1;
    const std::uint32_t h = hashText(text);
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t v = index_[slot];
        if (v == 0) return -1;
        const Entry& e = strings_[v - 1];
        if (e.hash == h && storedEquals(e, text)) return v - 1;
    }
}

void TSSTStringTable::growIndex() {
    std::vector<std::uint32_t> bigger(index_.empty() ? 1024 : index_.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (std::uint32_t i = 0; i < strings_.size(); ++i) {
        std::size_t slot = strings_[i].hash & mask;
        while (bigger[slot] != 0) slot = (slot + 1) & mask;
        bigger[slot] = i + 1;
    }
    index_ = std::move(bigger);
}

void TSSTStringTable::AppendSharedString(std::u16string_view text) {
    if (blocks_.empty()) {
        Block& sst = newBlock(rid::kSst);
        sst.length = 8;  // total references and distinct strings
        sst.firstStringOffset = 8;
        std::memset(sst.data.data(), 0, 8);
    }
    const std::size_t chars = charCount(text);
    const std::size_t bytes = 2 * chars;
    Block* b = blocks_.back();
    if (b->length + 4u > kBlockData) b = &newBlock(rid::kContinue);

    // The header (count and option byte) stays with the first part; a part
    // never splits a character.
    const std::size_t room = kBlockData - (b->length + 3u);
    std::size_t part = bytes < room ? bytes : room - (room % 2);
    if (b->stringsBegun == 0) b->firstStringOffset = b->length;
    const Entry e{hashText(text), static_cast<std::uint32_t>(blocks_.size() - 1),
                  static_cast<std::uint16_t>(bytes), b->length};
    strings_.push_back(e);
    ++b->stringsBegun;

    std::uint8_t* p = b->data.data() + b->length;
    storeU16(p, static_cast<std::uint16_t>(chars));
    p[2] = 1;  // 16-bit characters
    putChars(p + 3, text.data(), part / 2);
    b->length = static_cast<std::uint16_t>(b->length + 3 + part);

    std::size_t done = part;
    while (done < bytes) {
        Block& c = newBlock(rid::kContinue);
        const std::size_t piece = std::min<std::size_t>(bytes - done, kBlockData - 2);
        c.data[0] = 1;
        putChars(c.data.data() + 1, text.data() + done / 2, piece / 2);
        c.length = static_cast<std::uint16_t>(1 + piece);
        done += piece;
    }

    storeU32(blocks_.front()->data.data() + 4, SharedStringCount());

    if (2 * strings_.size() > index_.size()) {
        growIndex();
    } else {
        const std::size_t mask = index_.size() - 1;
        std::size_t slot = e.hash & mask;
        while (index_[slot] != 0) slot = (slot + 1) & mask;
        index_[slot] = static_cast<std::uint32_t>(strings_.size());
    }
}

std::uint64_t TSSTStringTable::TotalSize() {
    std::uint64_t size = 0;
    for (const auto& b : blocks_) size += 4u + b->length;
    if (size == 0) return 0;
    BuildExtSST(0);
    return size + 4u + extSstLength_;
}

void TSSTStringTable::BuildExtSST(std::uint32_t sstOffset) {
    if (blocks_.empty()) return;
    const std::uint64_t count = strings_.size();
    std::uint64_t d = 8, n = 1;
    while (count > n * d) {
        d += 8;
        if (n < kMaxBuckets && count > n * d) ++n;
    }
    while (n > 1 && count < (n - 1) * d) --n;
    // A bucket must start at an existing string.
    while (n > 1 && (n - 1) * d >= count) --n;
    extSstLength_ = static_cast<std::uint16_t>(8 * n + 2);
    stringsPerBucket_ = static_cast<std::uint16_t>(d);

    // Stream position of the start of each block.
    std::uint32_t blockStart = sstOffset;
    std::size_t nextBlock = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const Entry& s = strings_[j * d];
        while (nextBlock < s.block) blockStart += 4u + blocks_[nextBlock++]->length;
        buckets_[j] = blockStart + 4u + s.offset;
    }
    std::fill(buckets_.begin() + static_cast<std::ptrdiff_t>(n), buckets_.end(), 0);
}

void TSSTStringTable::WriteRecords(std::ostream& out, std::uint32_t sstOffset) {
    BuildExtSST(sstOffset);
    if (extSstLength_ == 0) return;
    std::uint8_t head[4];
    for (const auto& b : blocks_) {
        storeU16(head, b->identifier);
        storeU16(head + 2, b->length);
        out.write(reinterpret_cast<const char*>(head), 4);
        out.write(reinterpret_cast<const char*>(b->data.data()), b->length);
    }
    const std::size_t n = (extSstLength_ - 2u) / 8u;
    std::vector<std::uint8_t> ext(4u + extSstLength_, 0);
    storeU16(ext.data(), rid::kExtSst);
    storeU16(ext.data() + 2, extSstLength_);
    storeU16(ext.data() + 4, stringsPerBucket_);
    for (std::size_t j = 0; j < n; ++j) storeU32(ext.data() + 6 + 8 * j, buckets_[j]);
    out.write(reinterpret_cast<const char*>(ext.data()), static_cast<std::streamsize>(ext.size()));
}

}  // namespace gridmont::biff
