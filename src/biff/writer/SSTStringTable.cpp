#include "biff/writer/SSTStringTable.h"

#include "biff/records/RecordIds.h"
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

// A hash of UTF-16 units in this machine's byte order: two independent
// multiply-rotate lanes over 16 bytes at a time (tens of megabytes of text
// hash in a few milliseconds), then a final mix so that the low bits, which
// pick the slot, depend on every unit. On the way it tells whether any unit
// is a surrogate (meaningful for little-endian bytes).
std::uint32_t hashUnits(const std::uint8_t* p, std::size_t units, bool& surrogate) {
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
    constexpr std::uint64_t top5 = 0xF800F800F800F800ull, d8 = 0xD800D800D800D800ull;
    constexpr std::uint64_t ones = 0x0001000100010001ull, highs = 0x8000800080008000ull;
    std::size_t n = 2 * units;
    std::uint64_t a = k2 ^ n, b = k1, zeroLanes = 0;
    auto word = [](const std::uint8_t* q) {
        std::uint64_t w;
        std::memcpy(&w, q, 8);
        return w;
    };
    // A 16-bit lane of x is zero exactly where a unit is a surrogate.
    auto mark = [&](std::uint64_t w) {
        const std::uint64_t x = (w & top5) ^ d8;
        zeroLanes |= (x - ones) & ~x & highs;
    };
    for (; n >= 16; p += 16, n -= 16) {
        const std::uint64_t w0 = word(p), w1 = word(p + 8);
        mark(w0);
        mark(w1);
        a = std::rotl((a ^ w0) * k1, 31);
        b = std::rotl((b ^ w1) * k2, 29);
    }
    if (n > 0) {
        // Padded with 0xFF bytes, which are not surrogate units.
        std::uint8_t tail[16];
        std::memset(tail, 0xFF, sizeof tail);
        std::memcpy(tail, p, n);
        const std::uint64_t w0 = word(tail), w1 = word(tail + 8);
        mark(w0);
        mark(w1);
        a = std::rotl((a ^ w0) * k1, 31);
        b = std::rotl((b ^ w1) * k2, 29);
    }
    surrogate = zeroLanes != 0;
    std::uint64_t h = a ^ std::rotl(b, 32);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h);
}

std::uint32_t hashUnits(std::u16string_view units) {
    bool surrogate = false;
    return hashUnits(reinterpret_cast<const std::uint8_t*>(units.data()), units.size(), surrogate);
}

const std::uint8_t* bytesOf(std::u16string_view units) { return reinterpret_cast<const std::uint8_t*>(units.data()); }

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
    std::int64_t i = find(bytesOf(units), units.size(), h);
    if (i < 0) {
        i = SharedStringCount();
        append(utf8, borrowed, Origin::Utf8, 0, h, units.size());
    }
    ++total_;
    return static_cast<std::uint32_t>(i);
}

std::uint32_t TSSTStringTable::AddSourceString(const SourceTexts& source, std::uint32_t index) {
    if (source_ && &source != source_) throw std::logic_error("shared strings from two sources");
    if (index >= source.size()) throw std::out_of_range("source text " + std::to_string(index));
    if (!source_) {
        // Typically most of the source's texts are coming: room for all of
        // them up front spares the table its step-by-step growth.
        source_ = &source;
        sourceStrings_ = ZeroedArray<std::uint32_t>(source.size());
        strings_.reserve(strings_.size() + source.size());
        growIndex(strings_.size() + source.size());
    }
    if (sourceStrings_[index] != 0) {
        ++total_;
        return sourceStrings_[index] - 1;
    }
    // A text the file holds as one run of 16-bit units without surrogates
    // (the usual case) is its own UTF-16 form: it is hashed, compared and
    // written from the file's bytes. Any other is converted first.
    source.pieces(index, pieces_);
    const std::uint8_t* bytes = nullptr;
    std::size_t units = 0;
    std::uint32_t h = 0;
    Origin origin = Origin::Source;
    if (std::endian::native == std::endian::little && pieces_.size() == 1 && pieces_[0].wide) {
        bool surrogate = false;
        h = hashUnits(pieces_[0].bytes, pieces_[0].units, surrogate);
        if (!surrogate) {
            bytes = pieces_[0].bytes;
            units = pieces_[0].units;
            origin = Origin::SourceAsStored;
        }
    }
    if (!bytes) {
        source.utf16(index, units_);
        bytes = bytesOf(units_);
        units = units_.size();
        h = hashUnits(units_);
    }
    std::int64_t i = find(bytes, units, h);
    if (i < 0) {
        i = SharedStringCount();
        append({}, false, origin, index, h, units);
    }
    ++total_;
    sourceStrings_[index] = static_cast<std::uint32_t>(i) + 1;
    return static_cast<std::uint32_t>(i);
}

std::int64_t TSSTStringTable::FindSharedString(std::u16string_view text) const {
    const std::u16string units = utf8ToUtf16(utf16ToUtf8(text));
    return find(bytesOf(units), units.size(), hashUnits(units));
}

void TSSTStringTable::unitsOf(const Entry& e, std::u16string& out) const {
    if (e.origin == Origin::Utf8) utf8ToUtf16(e.text(), out);
    else source_->utf16(e.size, out);
}

std::int64_t TSSTStringTable::find(const std::uint8_t* bytes, std::size_t units, std::uint32_t h) const {
    if (index_.empty()) return -1;
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const Slot s = index_[slot];
        if (s.string == 0) return -1;
        if (s.hash != h) continue;
        unitsOf(strings_[s.string - 1], compare_);
        if (compare_.size() == units && (units == 0 || std::memcmp(compare_.data(), bytes, 2 * units) == 0))
            return s.string - 1;
    }
}

void TSSTStringTable::insert(std::uint32_t string, std::uint32_t hash) {
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = hash & mask;
    while (index_[slot].string != 0) slot = (slot + 1) & mask;
    index_[slot] = {string + 1, hash};
}

void TSSTStringTable::growIndex(std::size_t strings) {
    std::size_t slots = index_.empty() ? 1024 : index_.size();
    while (slots < 2 * strings) slots *= 2;
    if (slots == index_.size()) return;
    ZeroedArray<Slot> old = std::move(index_);
    index_ = ZeroedArray<Slot>(slots);
    for (std::size_t j = 0; j < old.size(); ++j)
        if (old[j].string != 0) insert(old[j].string - 1, old[j].hash);
}

void TSSTStringTable::AppendSharedString(std::u16string_view text) {
    const std::string utf8 = utf16ToUtf8(text);
    utf8ToUtf16(utf8, units_);
    append(utf8, false, Origin::Utf8, 0, hashUnits(units_), units_.size());
}

// Lays the string out: its header (count and option byte) stays with the
// first part, which takes what the current block has room for without
// splitting a character; the rest goes to CONTINUE blocks that each start
// with an option byte of their own.
void TSSTStringTable::append(std::string_view utf8, bool borrowed, Origin origin, std::uint32_t source,
                             std::uint32_t hash, std::size_t units) {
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
    e.origin = origin;
    if (origin == Origin::Utf8) {
        e.utf8 = borrowed || utf8.empty() ? utf8.data() : owned_.at(owned_.add(utf8)).data();
        e.size = static_cast<std::uint32_t>(utf8.size());
    } else {
        e.size = source;
    }
    e.block = static_cast<std::uint32_t>(blocks_.size() - 1);
    e.chars = static_cast<std::uint16_t>(chars);
    e.offset = b->length;
    ++b->stringsBegun;
    b->length = static_cast<std::uint16_t>(b->length + 3 + part);
    for (std::size_t done = part; done < bytes;) {
        const std::size_t piece = std::min<std::size_t>(bytes - done, kBlockData - 2);
        newBlock(rid::kContinue).length = static_cast<std::uint16_t>(1 + piece);
        done += piece;
    }
    strings_.push_back(e);
    if (2 * strings_.size() > index_.size()) growIndex(strings_.size());
    insert(static_cast<std::uint32_t>(strings_.size() - 1), hash);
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
        // The string's units as little-endian bytes: straight from the file,
        // or converted (then in this machine's order).
        const std::uint8_t* stored = nullptr;
        if (e.origin == Origin::SourceAsStored) {
            source_->pieces(e.size, pieces_);
            if (pieces_.size() != 1 || pieces_[0].units < e.chars)
                throw std::logic_error("source text changed while the table held it");
            stored = pieces_[0].bytes;
        } else {
            unitsOf(e, chars);
            if (chars.size() < e.chars) throw std::logic_error("shared string changed while the table held it");
            if constexpr (std::endian::native == std::endian::little) stored = bytesOf(chars);
        }
        storeU16(data + used, e.chars);
        data[used + 2] = 1;  // 16-bit characters
        used += 3;
        std::size_t done = 0;
        for (;;) {
            const std::size_t piece = std::min<std::size_t>(e.chars - done, (blocks_[current].length - used) / 2);
            if (stored) std::memcpy(data + used, stored + 2 * done, 2 * piece);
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
