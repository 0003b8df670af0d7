#include "common/Utf8.h"

#include "common/LittleEndian.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gridmont {

namespace {

// The code point of the sequence starting at p[i] (not ASCII) and the bytes
// it takes; a malformed, overlong or surrogate sequence gives U+FFFD for its
// first byte alone. Shared by the conversion and the length count, so the
// two always agree.
struct Decoded {
    char32_t cp;
    std::size_t bytes;
};

inline Decoded decodeAt(const unsigned char* p, std::size_t n, std::size_t i) {
    const unsigned c = p[i];
    const int extra = c >= 0xF5 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
    char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
    bool ok = extra > 0 && static_cast<std::size_t>(extra) < n - i;
    for (int k = 1; ok && k <= extra; ++k) {
        const unsigned cc = p[i + static_cast<std::size_t>(k)];
        if ((cc & 0xC0) != 0x80) ok = false;
        else cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms and surrogates are malformed too.
    if (ok && ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
               (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))))
        ok = false;
    if (!ok) return {U'\uFFFD', 1};
    return {cp, static_cast<std::size_t>(extra) + 1};
}

#if defined(__SSE2__)
// How many of the 16 bytes at p are ASCII before the first that is not.
inline unsigned asciiPrefix16(const unsigned char* p) {
    const unsigned high =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    return high == 0 ? 16u : static_cast<unsigned>(std::countr_zero(high));
}
#endif

}  // namespace

void utf8ToUtf16(std::string_view s, std::u16string& out) {
    // Every UTF-8 byte gives at most one UTF-16 unit, so the output is sized
    // once and written through a pointer; cut to length at the end.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    out.resize(n);
    char16_t* o = out.data();
    std::size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Sixteen bytes at a time while they are ASCII: widened with two
        // unpacks. Output never runs ahead of input (a byte gives at most one
        // unit), so sixteen units fit whenever sixteen bytes are left.
        if (n - i >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
            const unsigned ascii = asciiPrefix16(p + i);
            o += ascii;
            i += ascii;
            if (ascii == 16) continue;
        }
#endif
        if (p[i] < 0x80) {
            *o++ = static_cast<char16_t>(p[i]);
            ++i;
            continue;
        }
        // A run of wider characters (a word of Greek or Chinese) is taken
        // here whole before the sixteen-byte test is tried again.
        do {
            const Decoded d = decodeAt(p, n, i);
            if (d.cp >= 0x10000) {
                const char32_t v = d.cp - 0x10000;
                *o++ = static_cast<char16_t>(0xD800 + (v >> 10));
                *o++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
            } else {
                *o++ = static_cast<char16_t>(d.cp);
            }
            i += d.bytes;
        } while (i < n && p[i] >= 0x80);
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

std::size_t utf16Length(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        if (n - i >= 16) {
            const unsigned ascii = asciiPrefix16(p + i);
            units += ascii;
            i += ascii;
            if (ascii == 16) continue;
        }
#endif
        if (p[i] < 0x80) {
            ++units;
            ++i;
            continue;
        }
        do {
            const Decoded d = decodeAt(p, n, i);
            units += d.cp >= 0x10000 ? 2 : 1;
            i += d.bytes;
        } while (i < n && p[i] >= 0x80);
    }
    return units;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    utf8ToUtf16(utf8, out);
    return out;
}

std::string utf16ToUtf8(std::u16string_view t) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char32_t cp = t[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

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
                    const unsigned ascii =
                        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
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

}  // namespace gridmont
