#include "biff/records/ExcelString.h"

#include "biff/records/ReaderErrors.h"
#include "biff/records/RecordIds.h"
#include "biff/records/RecordStream.h"
#include "common/LittleEndian.h"
#include "common/Utf8.h"

#include <algorithm>
#include <limits>

namespace gridmont::biff {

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
    // their own there. Each run of them in one segment is handed to
    // piece(bytes, count, wide).
    template <class Piece>
    void chars(std::size_t count, bool wide, Piece&& piece) {
        while (true) {
            std::size_t fit = std::min(count, wide ? left() / 2 : left());
            piece(data_.data() + pos_, fit, wide);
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
    if (sst.ownLength < 8) throw ReaderError(ReaderFault::InvalidStream, "SST: record shorter than its counts");
    if (sst.data.size() > std::numeric_limits<std::uint32_t>::max())
        throw ReaderError(ReaderFault::InvalidStream, "SST: record larger than a workbook stream can be");
    const std::uint32_t unique = loadU32(sst.data.data() + 4);
    SstCursor cur(sst, recordFollows, onSegment);
    SharedStrings strings;
    strings.data_ = sst.data;
    // Every string takes at least 3 bytes, so a count larger than that is a lie.
    strings.starts_.reserve(std::min<std::size_t>(unique, sst.data.size() / 3));
    strings.counts_.reserve(strings.starts_.capacity());
    for (std::uint32_t i = 0; i < unique; ++i) {
        // Some writers state more strings than they store; the table ends
        // where its data ends, and an index past it fails at its LABELSST.
        if (cur.exhausted()) break;
        // A header never starts in the last two bytes of a segment.
        if (cur.left() < 3) {
            while (cur.left() > 0) cur.skip(1);
            cur.nextSegment();
        }
        strings.starts_.push_back(
            {static_cast<std::uint32_t>(cur.position()), static_cast<std::uint32_t>(cur.segmentEnd())});
        const StringHeader h = readHeader(cur);
        strings.counts_.push_back(static_cast<std::uint16_t>(h.count));
        if (h.count == 0) continue;
        cur.chars(h.count, h.wide, [](const std::uint8_t*, std::size_t, bool) {});
        cur.skip(4 * h.runs);
        cur.skip(h.extended);
    }
    strings.end_ = cur.position();
    return strings;
}

// Hands each run of string `index`'s characters to piece(bytes, count,
// wide). The walk in readSst passed over these very bytes, so nothing here
// can run past the data.
template <class Fn>
void SharedStrings::forEachPiece(std::size_t index, Fn&& piece) const {
    const Start at = starts_[index];
    SstCursor cur(data_, at.header, at.segmentEnd);
    const StringHeader h = readHeader(cur);
    cur.chars(h.count, h.wide, piece);
}

void SharedStrings::decode(std::size_t index, std::string& out) const {
    out.clear();
    out.reserve(counts_[index]);
    forEachPiece(index, [&out](const std::uint8_t* p, std::size_t n, bool wide) { appendUtf8(out, p, n, wide); });
}

void SharedStrings::pieces(std::size_t index, std::vector<SourceTexts::Piece>& out) const {
    out.clear();
    forEachPiece(index, [&out](const std::uint8_t* p, std::size_t n, bool wide) {
        if (n > 0) out.push_back({p, n, wide});
    });
}

BiffSourceTexts::BiffSourceTexts(std::shared_ptr<const void> owner, SharedStrings strings)
    : owner_(std::move(owner)), strings_(std::move(strings)) {}

}  // namespace gridmont::biff
