// Texts a loaded file holds in its own encoding, decoded only when asked.
//
// A BIFF8 workbook keeps its long texts in one table of 8-bit or 16-bit
// characters, each text possibly split over several records. Decoding all of
// them to UTF-8 at load time costs a second copy of every text and the work
// of converting it; a workbook that is opened and saved again, or shown a
// screen at a time, needs neither. So the book can hold a cell's text as an
// index into the file's table: the UTF-8 form is made the first time the text
// is read and kept from then on, and the writer takes the 16-bit characters
// straight from the file.
//
// Not thread-safe: decoding on first use fills a cache, like the rest of the
// book's reads this happens on one thread.
#pragma once

#include "common/LargeBlocks.h"
#include "common/TextPool.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gridmont {

class SourceTexts {
public:
    // A run of characters as the file stores it: `units` 16-bit little-endian
    // code units when `wide`, else `units` bytes, each the low byte of a code
    // unit (Latin-1).
    struct Piece {
        const std::uint8_t* bytes = nullptr;
        std::size_t units = 0;
        bool wide = false;
    };

    SourceTexts() = default;
    SourceTexts(const SourceTexts&) = delete;
    SourceTexts& operator=(const SourceTexts&) = delete;
    virtual ~SourceTexts() = default;

    virtual std::uint32_t size() const = 0;
    // The number of UTF-16 code units of text `index` (< size()).
    virtual std::size_t length(std::uint32_t index) const = 0;
    // Replaces `out` with the pieces of text `index` (< size()), in order.
    virtual void pieces(std::uint32_t index, std::vector<Piece>& out) const = 0;

    // The UTF-8 form of text `index`, decoded on first use. The view stays
    // valid as long as this object.
    std::string_view utf8(std::uint32_t index) const;

    // Replaces `out` with the UTF-16 form of text `index`, exactly what
    // utf8ToUtf16(utf8(index)) gives: a surrogate without its partner inside
    // the same piece becomes U+FFFD, which keeps the length.
    void utf16(std::uint32_t index, std::u16string& out) const;

private:
    mutable std::vector<Piece> scratch_;
    mutable TextPool decoded_;
    // Per text: 1 + its id in decoded_, 0 until decoded.
    mutable ZeroedArray<TextPool::Id> ids_;
};

// Appends the code units of `piece` to `out`, a lone surrogate as U+FFFD.
void appendUnits(std::u16string& out, const SourceTexts::Piece& piece);

}  // namespace gridmont
