// 8-bit strings of BIFF2 to BIFF5 workbooks are in the code page named by the
// CODEPAGE record; this converts them to UTF-8 through iconv (glibc).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace gridmont::tables {

// The iconv name of a Windows/Mac code page number as CODEPAGE stores it
// ([MS-XLS] 2.4.52); unknown numbers fall back to "CP1252".
std::string iconvName(std::uint16_t codePage);

class CodePageDecoder {
public:
    explicit CodePageDecoder(std::uint16_t codePage = 1252);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // Switches to another code page (a CODEPAGE record met later).
    void setCodePage(std::uint16_t codePage);
    std::uint16_t codePage() const { return codePage_; }

    // Appends the UTF-8 form of `bytes`; a byte the code page cannot map
    // becomes U+FFFD, so no text is ever dropped silently.
    void decode(std::span<const std::uint8_t> bytes, std::string& out);
    std::string decode(std::span<const std::uint8_t> bytes) {
        std::string s;
        decode(bytes, s);
        return s;
    }

private:
    std::uint16_t codePage_ = 0;
    void* cd_ = nullptr;  // iconv_t
};

// Appends the UTF-8 form of a UTF-16 code unit sequence (BIFF8 strings),
// joining surrogate pairs; lone surrogates become U+FFFD.
void appendUtf16(std::span<const std::uint16_t> units, std::string& out);
void appendCodePoint(std::uint32_t cp, std::string& out);

}  // namespace gridmont::tables
