// The three BIFF8 string layouts ([MS-XLS] 2.5.293 XLUnicodeRichExtendedString
// and its short and long relatives). Text is returned as UTF-8: 8-bit
// characters are the low bytes of UTF-16 code units (Latin-1), 16-bit ones are
// UTF-16LE; nothing is lost to a code page.
#pragma once

#include "common/ByteReader.h"
#include "common/SourceTexts.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gridmont::biff {

struct Record;

// Option byte bits ([MS-XLS] 2.5.293).
inline constexpr std::uint8_t kStrHighByte = 0x01;
inline constexpr std::uint8_t kStrExtended = 0x04;
inline constexpr std::uint8_t kStrRich = 0x08;

// Reads option byte and characters; the count was read by the caller (short
// form: sheet, font and defined names). A rich flag skips its run count
// field; the runs themselves are left to the caller.
std::string readShortString(ByteReader& r, std::size_t count);

// Long form (LABEL, RSTRING, FORMAT): 16-bit count, option byte, characters.
std::string readLongString(ByteReader& r);

// The shared string table of a workbook as read: where each string starts
// in the SST record. A string is decoded when a cell uses it, straight into
// that cell, so the table costs 8 bytes a string instead of a decoded copy of
// every text. The record's bytes (the workbook stream) must outlive it.
class SharedStrings {
public:
    SharedStrings() = default;
    std::size_t size() const { return starts_.size(); }
    // Decodes string `index` (< size()) into `out`, replacing its content.
    void decode(std::size_t index, std::string& out) const;
    std::string at(std::size_t index) const {
        std::string s;
        decode(index, s);
        return s;
    }
    // The character count of string `index`.
    std::size_t length(std::size_t index) const { return counts_[index]; }
    // The characters of string `index` as the record holds them.
    void pieces(std::size_t index, std::vector<SourceTexts::Piece>& out) const;
    // Bytes of the record data the table takes up, from the SST's data to the
    // end of the last string.
    std::size_t bytes() const { return end_; }

private:
    friend SharedStrings readSst(const Record&, bool, const std::function<void(std::size_t)>&);
    template <class Fn>
    void forEachPiece(std::size_t index, Fn&& piece) const;
    struct Start {
        std::uint32_t header;      // offset of the string's header in the record's data
        std::uint32_t segmentEnd;  // end of the SST or CONTINUE data holding it
    };
    std::span<const std::uint8_t> data_;
    std::vector<Start> starts_;
    // Character counts, kept apart from the bytes: asking a string's length
    // does not touch the table (a cache miss per string when it is large).
    std::vector<std::uint16_t> counts_;
    std::size_t end_ = 0;
};

// The shared strings as the book's source texts: the cells of a loaded
// workbook refer to them by index and they are decoded when first read.
// `owner` keeps the workbook stream that `strings` point into alive.
class BiffSourceTexts final : public SourceTexts {
public:
    BiffSourceTexts(std::shared_ptr<const void> owner, SharedStrings strings);
    std::uint32_t size() const override { return static_cast<std::uint32_t>(strings_.size()); }
    std::size_t length(std::uint32_t index) const override { return strings_.length(index); }
    void pieces(std::uint32_t index, std::vector<Piece>& out) const override { strings_.pieces(index, out); }

private:
    std::shared_ptr<const void> owner_;
    SharedStrings strings_;
};

// Reads the SST record ([MS-XLS] 2.4.265): exactly the unique count of
// strings, crossing into the CONTINUE records as the option bytes say. The
// whole table is walked here, so a malformed one fails at once:
// throws ReaderError (SstContinue, SstOverrun) as the damage is found.
// `recordFollows` tells whether another record follows the SST's effective
// record in the stream (it is then not a CONTINUE). `onSegment` is called
// with the stream offset of each segment entered.
SharedStrings readSst(const Record& sst, bool recordFollows, const std::function<void(std::size_t)>& onSegment = {});

}  // namespace gridmont::biff
