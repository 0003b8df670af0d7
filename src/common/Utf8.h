// UTF-8 and UTF-16 conversions shared by every layer: the book holds UTF-8,
// BIFF8 files hold UTF-16 or code-page bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gridmont {

// Appends the UTF-8 form of `cp` (at most U+10FFFF; callers replace lone
// surrogates before calling).
inline void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Replaces `out` with the UTF-16 form of `utf8` (what BIFF8 stores);
// malformed bytes, overlong forms and surrogates become U+FFFD. Reuses out's
// storage, so a loop over many texts allocates little.
void utf8ToUtf16(std::string_view utf8, std::u16string& out);
std::u16string utf8ToUtf16(std::string_view utf8);
// The number of UTF-16 units utf8ToUtf16 gives for `utf8`, without making them.
std::size_t utf16Length(std::string_view utf8);

// Appends `count` characters at `p` as UTF-8: 16-bit little-endian units
// (2 × count bytes) when `wide`, else bytes that are the low halves of units
// (Latin-1). A surrogate pair becomes one character; a lone surrogate
// becomes U+FFFD.
void appendUtf8(std::string& out, const std::uint8_t* p, std::size_t count, bool wide);

// The UTF-8 form of a UTF-16 text; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace gridmont
