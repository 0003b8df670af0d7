#include "biff/reader/ExcelString.h"

#include "biff/reader/ReaderErrors.h"
#include "biff/reader/RecordIds.h"
#include "biff/reader/RecordStream.h"
#include "common/LittleEndian.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>

namespace gridmont::biff {

void appendUtf8(std::string& out, const std::uint8_t* p, std::size_t count, bool wide) {
    // Encoded a run of characters at a time into a local buffer with room
    // for the run's worst case (three bytes a UTF-16 unit, two a Latin-1
    // byte), then appended: no capacity check per byte.
    constexpr std::size_t kRun = 256;
    char buf[3 * kRun + 4];
    std::size_t i = 0;
    while (i < count) {
        const std::size_t runEnd = std::min(count, i + kRun);
        char* o = buf;
        if (!wide) {
#if defined(__SSE2__)
            // Sixteen ASCII bytes at a time are copied as they are.
            while (runEnd - i >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                if (_mm_movemask_epi8(v) != 0) break;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
                o += 16;
                i += 16;
            }
#endif
            for (; i < runEnd; ++i) {
                const std::uint8_t c = p[i];
                if (c < 0x80) {
                    *o++ = static_cast<char>(c);
                } else {
                    *o++ = static_cast<char>(0xC0 | (c >> 6));
                    *o++ = static_cast<char>(0x80 | (c & 0x3F));
                }
            }
        } else {
            for (; i < runEnd; ++i) {
#if defined(__SSE2__)
                // Eight units below 0x80 at a time, packed to eight bytes.
                // The units before the first wider one are stored too (the
                // eight bytes always fit: a unit has room for three).
                if (runEnd - i >= 8) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
                    const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
                    const unsigned ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
                    const unsigned units = static_cast<unsigned>(std::countr_one(ascii)) / 2;
                    o += units;
                    i += units;
                    if (units == 8) {
                        --i;  // the loop adds one
                        continue;
                    }
                }
#endif
                std::uint32_t c = loadU16(p + 2 * i);
                if (c < 0x80) {
                    *o++ = static_cast<char>(c);
                    continue;
                }
                if (c < 0x800) {
                    *o++ = static_cast<char>(0xC0 | (c >> 6));
                    *o++ = static_cast<char>(0x80 | (c & 0x3F));
                    continue;
                }
                if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
                    const std::uint32_t low = loadU16(p + 2 * i + 2);
                    if (low >= 0xDC00 && low < 0xE000) {
                        // A pair may end one unit past the run: the buffer
                        // has room for its four bytes.
                        const std::uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                        *o++ = static_cast<char>(0xF0 | (cp >> 18));
                        *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
                        ++i;
                        continue;
                    }
                }
                if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
                *o++ = static_cast<char>(0xE0 | (c >> 12));
                *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *o++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        out.append(buf, static_cast<std::size_t>(o - buf));
    }
}

std::string readShortString(ByteReader& r, std::size_t count) {
    // Some writers leave out the option byte of an empty string at the end
    // of a record (a LABEL of 8 bytes in ExcelDataReader's issue 392 file).
    if (count == 0 && !r.canRead(1)) return {};
    const std::uint8_t options = r.u8();
    if (options & kStrRich) r.skip(2);
    const bool wide = options & kStrHighByte;
    auto chars = r.bytes(wide ? 2 * count : count);
    std::string out;
    out.reserve(count);
    appendUtf8(out, chars.data(), count, wide);
    return out;
}

std::string readLongString(ByteReader& r) {
    const std::size_t count = r.u16();
    return readShortString(r, count);
}

namespace {

// Walks the SST data one segment (the SST's own data, then each CONTINUE's)
// at a time. Every read is inside the effective record.
class SstCursor {
public:
    SstCursor(const Record& sst, bool recordFollows, const std::function<void(std::size_t)>& onSegment)
        : data_(sst.data), onSegment_(onSegment), streamBase_(sst.offset + 4), recordFollows_(recordFollows) {
        pos_ = std::min<std::size_t>(8, data_.size());
        end_ = sst.ownLength;
    }
    // At a position found by an earlier walk over the same data.
    SstCursor(std::span<const std::uint8_t> data, std::size_t pos, std::size_t end)
        : data_(data), onSegment_(kNoSegmentReport), streamBase_(0), recordFollows_(false), pos_(pos), end_(end) {}

    std::size_t position() const { return pos_; }
    std::size_t segmentEnd() const { return end_; }

    std::size_t left() const { return end_ - pos_; }
    bool exhausted() const { return pos_ >= end_ && data_.size() - end_ < 4; }

    // Moves to the data of the CONTINUE record that ends the current segment.
    void nextSegment() {
        if (data_.size() - end_ < 4) {
            if (recordFollows_ && end_ == data_.size())
                throw ReaderError(ReaderFault::SstContinue, "SST: next record is not CONTINUE");
            throw ReaderError(ReaderFault::SstOverrun, "SST: strings run past the end of the table");
        }
        if (loadU16(data_.data() + end_) != rid::kContinue)
            throw ReaderError(ReaderFault::SstContinue, "SST: next record is not CONTINUE");
        pos_ = end_ + 4;
        end_ = std::min<std::size_t>(pos_ + loadU16(data_.data() + end_ + 2), data_.size());
        if (onSegment_) onSegment_(streamBase_ + pos_);
    }

    std::uint8_t u8() {
        while (left() == 0) nextSegment();
        return data_[pos_++];
    }
    std::uint16_t u16() {
        std::uint16_t lo = u8();
        return static_cast<std::uint16_t>(lo | (u8() << 8));
    }
    std::uint32_t u32() {
        std::uint32_t lo = u16();
        return lo | (static_cast<std::uint32_t>(u16()) << 16);
    }
    void skip(std::size_t n) {
        while (n > 0) {
            while (left() == 0) nextSegment();
            std::size_t step = std::min(n, left());
            pos_ += step;
            n -= step;
        }
    }

    // Characters continue into the next segment with an option byte of
    // their own there. With no `out` they are only passed over.
    void chars(std::string* out, std::size_t count, bool wide) {
        while (true) {
            std::size_t fit = std::min(count, wide ? left() / 2 : left());
            if (out) appendUtf8(*out, data_.data() + pos_, fit, wide);
            pos_ += wide ? 2 * fit : fit;
            count -= fit;
            if (count == 0) return;
            pos_ = end_;  // an odd byte left by 16-bit characters is not a character
            // Empty CONTINUE records inside a string are passed over
            // (ExcelDataReader's issue 467 file has one).
            do nextSegment();
            while (left() == 0);
            wide = data_[pos_++] != 0;
        }
    }

private:
    static inline const std::function<void(std::size_t)> kNoSegmentReport{};
    std::span<const std::uint8_t> data_;
    const std::function<void(std::size_t)>& onSegment_;
    std::size_t streamBase_;
    bool recordFollows_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

// A shared string's header: character count, option byte, and the sizes of
// the formatting runs and extended data that follow its characters.
struct StringHeader {
    std::size_t count = 0;
    bool wide = false;
    std::size_t runs = 0;
    std::size_t extended = 0;
};

StringHeader readHeader(SstCursor& cur) {
    StringHeader h;
    h.count = cur.u16();
    const std::uint8_t options = cur.u8();
    if (h.count == 0) return h;
    h.wide = options & kStrHighByte;
    h.runs = (options & kStrRich) ? cur.u16() : 0;
    h.extended = (options & kStrExtended) ? cur.u32() : 0;
    return h;
}

}  // namespace

SharedStrings readSst(const Record& sst, bool recordFollows, const std::function<void(std::size_t)>& onSegment) {
    if (sst.ownLength < 8)
        throw ReaderError(ReaderFault::InvalidStream, "SST: record shorter than its counts");
    if (sst.data.size() > std::numeric_limits<std::uint32_t>::max())
        throw ReaderError(ReaderFault::InvalidStream, "SST: record larger than a workbook stream can be");
    const std::uint32_t unique = loadU32(sst.data.data() + 4);
    SstCursor cur(sst, recordFollows, onSegment);
    SharedStrings strings;
    strings.data_ = sst.data;
    // Every string takes at least 3 bytes, so a count larger than that is a lie.
    strings.starts_.reserve(std::min<std::size_t>(unique, sst.data.size() / 3));
    for (std::uint32_t i = 0; i < unique; ++i) {
        // Some writers state more strings than they store; the table ends
        // where its data ends, and an index past it fails at its LABELSST.
        if (cur.exhausted()) break;
        // A header never starts in the last two bytes of a segment.
        if (cur.left() < 3) {
            while (cur.left() > 0) cur.skip(1);
            cur.nextSegment();
        }
        strings.starts_.push_back({static_cast<std::uint32_t>(cur.position()),
                                   static_cast<std::uint32_t>(cur.segmentEnd())});
        const StringHeader h = readHeader(cur);
        if (h.count == 0) continue;
        cur.chars(nullptr, h.count, h.wide);
        cur.skip(4 * h.runs);
        cur.skip(h.extended);
    }
    return strings;
}

void SharedStrings::decode(std::size_t index, std::string& out) const {
    out.clear();
    const Start at = starts_[index];
    // The walk in readSst passed over these very bytes, so nothing here can
    // run past the data.
    SstCursor cur(data_, at.header, at.segmentEnd);
    const StringHeader h = readHeader(cur);
    out.reserve(h.count);
    cur.chars(&out, h.count, h.wide);
}

}  // namespace gridmont::biff
