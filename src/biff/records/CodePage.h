// 8-bit strings of BIFF2 to BIFF5 workbooks are in the code page named by the
// CODEPAGE record (or, without one, by the fonts' character set); this
// converts them to UTF-8 through iconv (glibc).
#pragma once

#include "common/ByteReader.h"

#include <cstdint>
#include <span>
#include <string>

namespace gridmont::biff {

// The iconv name of a Windows/Mac code page number as CODEPAGE stores it
// ([MS-XLS] 2.4.52); unknown numbers fall back to "CP1252".
std::string iconvName(std::uint16_t codePage);

// The Windows code page of a FONT record's character set; 0 for ANSI,
// default, symbol and unknown sets.
std::uint16_t charsetCodePage(std::uint8_t charset);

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

// The 8-bit string of BIFF2 to BIFF5: a count of `countBytes` (1 or 2) bytes,
// then the characters in the decoder's code page. A count past the record's
// end keeps the characters that are there.
std::string readByteString(CodePageDecoder& decoder, ByteReader& r, int countBytes);

}  // namespace gridmont::biff
