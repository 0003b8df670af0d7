#include "biff/records/CodePage.h"
#include "common/Utf8.h"

#include <iconv.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace gridmont::biff {

namespace {

struct Named {
    std::uint16_t codePage;
    const char* name;
};

// Code pages whose iconv name is not simply "CP" + number.
constexpr std::array kNamed = {
    Named{367, "CP1252"},   // "ASCII": files that say so still hold Windows-1252 bytes
    Named{1200, "CP1252"},  // UTF-16: only BIFF8 uses it, and its strings are not 8-bit
    Named{1361, "JOHAB"},        Named{10000, "MACINTOSH"},        Named{10006, "MACGREEK"},
    Named{10007, "MACCYRILLIC"}, Named{10029, "MACCENTRALEUROPE"}, Named{10079, "MACICELAND"},
    Named{10081, "MACTURKISH"},  Named{32768, "MACINTOSH"},  // Apple Roman as BIFF2-4 Mac files store it
    Named{32769, "CP1252"},                                  // Windows as BIFF2-4 files store it
};

constexpr std::array<std::uint16_t, 30> kPlainCp = {437, 708, 720, 737,  775,  850,  852,  855,  857,  858,
                                                    860, 861, 862, 863,  864,  865,  866,  869,  874,  932,
                                                    936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256};

}  // namespace

std::string iconvName(std::uint16_t codePage) {
    for (const auto& n : kNamed)
        if (n.codePage == codePage) return n.name;
    for (auto cp : kPlainCp)
        if (cp == codePage) return "CP" + std::to_string(cp);
    if (codePage == 1257 || codePage == 1258) return "CP" + std::to_string(codePage);
    return "CP1252";
}

CodePageDecoder::CodePageDecoder(std::uint16_t codePage) { setCodePage(codePage); }

CodePageDecoder::~CodePageDecoder() {
    if (cd_) iconv_close(static_cast<iconv_t>(cd_));
}

void CodePageDecoder::setCodePage(std::uint16_t codePage) {
    if (cd_ && codePage == codePage_) return;
    if (cd_) iconv_close(static_cast<iconv_t>(cd_));
    cd_ = nullptr;
    codePage_ = codePage;
    // iconv_open reports failure as (iconv_t)-1.
    const auto failed = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
    iconv_t cd = iconv_open("UTF-8", iconvName(codePage).c_str());
    if (cd == failed) cd = iconv_open("UTF-8", "CP1252");
    if (cd != failed) cd_ = cd;
}

void CodePageDecoder::decode(std::span<const std::uint8_t> bytes, std::string& out) {
    bool ascii = true;
    for (auto b : bytes)
        if (b >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii || !cd_) {
        // Fast path: ASCII is the same in every supported code page.
        if (ascii) out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        else
            for (auto b : bytes) appendUtf8(out, b < 0x80 ? b : 0xFFFDu);
        return;
    }
    auto cd = static_cast<iconv_t>(cd_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    std::size_t inLeft = bytes.size();
    char buf[256];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: one unmappable or incomplete byte.
            appendUtf8(out, 0xFFFDu);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

std::uint16_t charsetCodePage(std::uint8_t charset) {
    static constexpr std::pair<std::uint8_t, std::uint16_t> kSets[] = {
        {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
        {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}};
    for (const auto& [set, cp] : kSets)
        if (set == charset) return cp;
    return 0;
}

std::string readByteString(CodePageDecoder& decoder, ByteReader& r, int countBytes) {
    const std::size_t count = countBytes == 1 ? r.u8() : r.u16();
    // Some writers store fewer bytes than the count; keep what is there.
    return decoder.decode(r.bytes(std::min(count, r.remaining())));
}

}  // namespace gridmont::biff
