#include "common/SourceTexts.h"

#include "common/LittleEndian.h"
#include "common/Utf8.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gridmont {

std::string_view SourceTexts::utf8(std::uint32_t index) const {
    if (ids_.empty()) ids_ = ZeroedArray<TextPool::Id>(size());
    if (ids_[index] == 0) {
        pieces(index, scratch_);
        std::string text;
        for (const Piece& p : scratch_) appendUtf8(text, p.bytes, p.units, p.wide);
        ids_[index] = decoded_.add(text) + 1;
    }
    return decoded_.at(ids_[index] - 1);
}

void SourceTexts::utf16(std::uint32_t index, std::u16string& out) const {
    pieces(index, scratch_);
    out.clear();
    for (const Piece& p : scratch_) appendUnits(out, p);
}

namespace {

// Copies n units from `from` (little-endian) to `to`, a surrogate that is not
// half of a pair inside the run as U+FFFD.
void copyUnits(char16_t* to, const std::uint8_t* from, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Eight units at a time while none is a surrogate (the common case
        // by far); the copy is the same bytes on a little-endian machine.
        if constexpr (std::endian::native == std::endian::little) {
            while (n - i >= 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * i));
                const __m128i top = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800)));
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800)))) != 0) break;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
                i += 8;
            }
            if (i == n) break;
        }
#endif
        const char16_t c = static_cast<char16_t>(loadU16(from + 2 * i));
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            const char16_t low = static_cast<char16_t>(loadU16(from + 2 * i + 2));
            if (low >= 0xDC00 && low < 0xE000) {
                to[i] = c;
                to[i + 1] = low;
                i += 2;
                continue;
            }
        }
        to[i] = c >= 0xD800 && c < 0xE000 ? u'\uFFFD' : c;
        ++i;
    }
}

void widenBytes(char16_t* to, const std::uint8_t* from, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        const __m128i zero = _mm_setzero_si128();
        for (; n - i >= 16; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(v, zero));
        }
    }
#endif
    for (; i < n; ++i) to[i] = from[i];
}

}  // namespace

void appendUnits(std::u16string& out, const SourceTexts::Piece& piece) {
    const std::size_t at = out.size();
    out.resize(at + piece.units);
    if (piece.wide) copyUnits(out.data() + at, piece.bytes, piece.units);
    else widenBytes(out.data() + at, piece.bytes, piece.units);
}

}  // namespace gridmont
