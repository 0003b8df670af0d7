#include "biff/writer/SSTStringTable.h"

#include "biff/reader/RecordIds.h"
#include "common/LittleEndian.h"
#include "common/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace gridmont::biff {

namespace {

// A hash of the UTF-16 units: two independent multiply-rotate lanes over 16
// bytes at a time (tens of megabytes of text hash in a few milliseconds),
// then a final mix so that the low bits, which pick the slot, depend on
// every unit.
std::uint32_t hashUnits(std::u16string_view units) {
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
    const auto* p = reinterpret_cast<const unsigned char*>(units.data());
    std::size_t n = 2 * units.size();
    std::uint64_t a = k2 ^ n, b = k1;
    auto word = [](const unsigned char* q) {
        std::uint64_t w;
        std::memcpy(&w, q, 8);
        return w;
    };
    for (; n >= 16; p += 16, n -= 16) {
        a = std::rotl((a ^ word(p)) * k1, 31);
        b = std::rotl((b ^ word(p + 8)) * k2, 29);
    }
    if (n > 0) {
        unsigned char tail[16] = {};
        std::memcpy(tail, p, n);
        a = std::rotl((a ^ word(tail)) * k1, 31);
        b = std::rotl((b ^ word(tail + 8)) * k2, 29);
    }
    std::uint64_t h = a ^ std::rotl(b, 32);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h);
}

}  // namespace

void TSSTStringTable::ClearSharedStrings() {
    owned_ = TextPool();
    source_ = nullptr;
    sourceStrings_ = {};
    blocks_.clear();
    strings_.clear();
    index_ = {};
    total_ = 0;
    extSstLength_ = 0;
    stringsPerBucket_ = 0;
    buckets_.fill(0);
}

TSSTStringTable::Block& TSSTStringTable::newBlock(std::uint16_t identifier) {
    Block& b = blocks_.emplace_back();
    b.identifier = identifier;
    return b;
}

std::uint32_t TSSTStringTable::AddSharedString(std::u16string_view text) {
    // Through UTF-8, so a lone surrogate is stored as U+FFFD.
    const std::string utf8 = utf16ToUtf8(text);
    utf8ToUtf16(utf8, units_);
    return add(utf8, false, units_);
}

std::uint32_t TSSTStringTable::AddSharedStringView(std::string_view utf8) {
    utf8ToUtf16(utf8, units_);
    return add(utf8, true, units_);
}

std::uint32_t TSSTStringTable::AddSharedStringView(std::string_view utf8, std::u16string_view units) {
    return add(utf8, true, units);
}

std::uint32_t TSSTStringTable::add(std::string_view utf8, bool borrowed, std::u16string_view units) {
    const std::uint32_t h = hashUnits(units);
    std::int64_t i = find(units, h);
    if (i < 0) {
        i = SharedStringCount();
        append(utf8, borrowed, kNoSource, h, units.size());
    }
    ++total_;
    return static_cast<std::uint32_t>(i);
}

std::optional<std::uint32_t> TSSTStringTable::ReuseSourceString(const SourceTexts& source, std::uint32_t index) {
    if (&source != source_ || index >= sourceStrings_.size() || sourceStrings_[index] == 0) return std::nullopt;
    ++total_;
    return sourceStrings_[index] - 1;
}

std::uint32_t TSSTStringTable::AddSourceString(const SourceTexts& source, std::uint32_t index,
                                               std::u16string_view units) {
    if (source_ && &source != source_) throw std::logic_error("shared strings from two sources");
    if (index >= source.size()) throw std::out_of_range("source text " + std::to_string(index));
    if (!source_) {
        // Typically most of the source's texts are coming: room for all of
        // them up front spares the table its step-by-step growth (untouched
        // room costs nothing).
        source_ = &source;
        sourceStrings_ = ZeroedArray<std::uint32_t>(source.size());
        strings_.reserve(strings_.size() + source.size());
        growIndex(strings_.size() + source.size());
    }
    if (sourceStrings_[index] != 0) {
        ++total_;
        return sourceStrings_[index] - 1;
    }
    const std::uint32_t h = hashUnits(units);
    std::int64_t i = find(units, h);
    if (i < 0) {
        i = SharedStringCount();
        append({}, false, index, h, units.size());
    }
    ++total_;
    sourceStrings_[index] = static_cast<std::uint32_t>(i) + 1;
    return static_cast<std::uint32_t>(i);
}

std::int64_t TSSTStringTable::FindSharedString(std::u16string_view text) const {
    const std::u16string units = utf8ToUtf16(utf16ToUtf8(text));
    return find(units, hashUnits(units));
}

void TSSTStringTable::unitsOf(const Entry& e, std::u16string& out) const {
    if (e.source != kNoSource) source_->utf16(e.source, out);
    else utf8ToUtf16(e.text(), out);
}

std::int64_t TSSTStringTable::find(std::u16string_view units, std::uint32_t h) const {
    if (index_.empty()) return -1;
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t v = index_[slot];
        if (v == 0) return -1;
        const Entry& e = strings_[v - 1];
        if (e.hash != h) continue;
        unitsOf(e, compare_);
        if (std::u16string_view(compare_) == units) return v - 1;
    }
}

void TSSTStringTable::growIndex(std::size_t strings) {
    std::size_t slots = index_.empty() ? 1024 : index_.size();
    while (slots < 2 * strings) slots *= 2;
    if (slots == index_.size()) return;
    ZeroedArray<std::uint32_t> bigger(slots);
    const std::size_t mask = slots - 1;
    for (std::uint32_t i = 0; i < strings_.size(); ++i) {
        std::size_t slot = strings_[i].hash & mask;
        while (bigger[slot] != 0) slot = (slot + 1) & mask;
        bigger[slot] = i + 1;
    }
    index_ = std::move(bigger);
}

void TSSTStringTable::AppendSharedString(std::u16string_view text) {
    const std::string utf8 = utf16ToUtf8(text);
    utf8ToUtf16(utf8, units_);
    append(utf8, false, kNoSource, hashUnits(units_), units_.size());
}

// Lays the string out: its header (count and option byte) stays with the
// first part, which takes what the current block has room for without
// splitting a character; the rest goes to CONTINUE blocks that each start
// with an option byte of their own.
void TSSTStringTable::append(std::string_view utf8, bool borrowed, std::uint32_t source, std::uint32_t hash,
                             std::size_t units) {
    if (utf8.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("shared string longer than 4 GiB");
    if (blocks_.empty()) {
        Block& sst = newBlock(rid::kSst);
        sst.length = 8;  // total references and distinct strings
        sst.firstStringOffset = 8;
    }
    const std::size_t chars = std::min(units, kMaxChars);
    const std::size_t bytes = 2 * chars;
    if (blocks_.back().length + 4u > kBlockData) newBlock(rid::kContinue);
    Block* b = &blocks_.back();
    const std::size_t room = kBlockData - (b->length + 3u);
    const std::size_t part = bytes < room ? bytes : room - (room % 2);
    if (b->stringsBegun == 0) b->firstStringOffset = b->length;
    Entry e;
    e.utf8 = borrowed ? utf8.data() : nullptr;
    e.utf8Size = static_cast<std::uint32_t>(utf8.size());
    e.hash = hash;
    e.block = static_cast<std::uint32_t>(blocks_.size() - 1);
    e.chars = static_cast<std::uint16_t>(chars);
    e.offset = b->length;
    e.source = source;
    if (!borrowed && !utf8.empty()) e.utf8 = owned_.at(owned_.add(utf8)).data();
    ++b->stringsBegun;
    b->length = static_cast<std::uint16_t>(b->length + 3 + part);
    for (std::size_t done = part; done < bytes;) {
        const std::size_t piece = std::min<std::size_t>(bytes - done, kBlockData - 2);
        newBlock(rid::kContinue).length = static_cast<std::uint16_t>(1 + piece);
        done += piece;
    }
    strings_.push_back(e);

    if (2 * strings_.size() > index_.size()) {
        growIndex(strings_.size());
    } else {
        const std::size_t mask = index_.size() - 1;
        std::size_t slot = e.hash & mask;
        while (index_[slot] != 0) slot = (slot + 1) & mask;
        index_[slot] = static_cast<std::uint32_t>(strings_.size());
    }
}

std::uint64_t TSSTStringTable::TotalSize() {
    std::uint64_t size = 0;
    for (const Block& b : blocks_) size += 4u + b.length;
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
        while (nextBlock < s.block) blockStart += 4u + blocks_[nextBlock++].length;
        buckets_[j] = blockStart + 4u + s.offset;
    }
    std::fill(buckets_.begin() + static_cast<std::ptrdiff_t>(n), buckets_.end(), 0);
}

// Follows the layout made by append(), one block at a time in a buffer of a
// record's size, converting each string to 16-bit characters on the way.
void TSSTStringTable::WriteRecords(std::ostream& out, std::uint32_t sstOffset) {
    BuildExtSST(sstOffset);
    if (extSstLength_ == 0) return;
    std::uint8_t record[4 + kBlockData];
    std::size_t current = 0;  // the block being filled
    std::size_t used = 0;     // its data bytes so far
    auto flush = [&] {
        const Block& b = blocks_[current];
        if (used != b.length) throw std::logic_error("shared string table layout changed while writing");
        storeU16(record, b.identifier);
        storeU16(record + 2, b.length);
        out.write(reinterpret_cast<const char*>(record), static_cast<std::streamsize>(4 + used));
        ++current;
        used = 0;
    };
    std::uint8_t* data = record + 4;
    storeU32(data, total_);
    storeU32(data + 4, SharedStringCount());
    used = 8;
    std::u16string chars;
    for (const Entry& e : strings_) {
        while (current < e.block) flush();
        unitsOf(e, chars);
        if (chars.size() < e.chars) throw std::logic_error("shared string changed while the table held it");
        storeU16(data + used, e.chars);
        data[used + 2] = 1;  // 16-bit characters
        used += 3;
        std::size_t done = 0;
        for (;;) {
            const std::size_t piece = std::min<std::size_t>(e.chars - done, (blocks_[current].length - used) / 2);
            if constexpr (std::endian::native == std::endian::little)
                std::memcpy(data + used, chars.data() + done, 2 * piece);
            else
                for (std::size_t k = 0; k < piece; ++k) storeU16(data + used + 2 * k, chars[done + k]);
            used += 2 * piece;
            done += piece;
            if (done == e.chars) break;
            flush();
            data[0] = 1;  // the CONTINUE's own option byte
            used = 1;
        }
    }
    while (current < blocks_.size()) flush();

    const std::size_t n = (extSstLength_ - 2u) / 8u;
    std::uint8_t ext[4 + 2 + 8 * kMaxBuckets] = {};
    storeU16(ext, rid::kExtSst);
    storeU16(ext + 2, extSstLength_);
    storeU16(ext + 4, stringsPerBucket_);
    for (std::size_t j = 0; j < n; ++j) storeU32(ext + 6 + 8 * j, buckets_[j]);
    out.write(reinterpret_cast<const char*>(ext), static_cast<std::streamsize>(4u + extSstLength_));
}

}  // namespace gridmont::biff
