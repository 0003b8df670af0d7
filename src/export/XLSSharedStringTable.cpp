#include "export/XLSSharedStringTable.h"

#include "biff/records/RecordIds.h"
#include "common/LittleEndian.h"

#include <algorithm>

namespace gridmont::gridexport {

void TcxXLSSharedStringTable::startBlock(std::uint16_t id) {
    lastHeader_ = records_.size();
    appendU16(records_, id);
    appendU16(records_, 0);
}

std::size_t TcxXLSSharedStringTable::lastDataLength() const { return loadU16(records_.data() + lastHeader_ + 2); }

void TcxXLSSharedStringTable::setLastDataLength(std::size_t n) {
    storeU16(records_.data() + lastHeader_ + 2, static_cast<std::uint16_t>(n));
}

// [MS-XLS] 2.4.265 SST, 2.5.293 XLUnicodeRichExtendedString: count,
// option byte 01 (UTF-16), characters; a string that does not fit goes on
// in CONTINUE records, each starting with the option byte again.
std::uint32_t TcxXLSSharedStringTable::Add(std::u16string_view text) {
    if (text.size() > kMaxChars) {
        std::size_t n = kMaxChars;
        if (text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;  // a high surrogate without its pair
        text = text.substr(0, n);
    }
    if (records_.empty()) {
        startBlock(biff::rid::kSst);
        appendU32(records_, 0);  // total count
        appendU32(records_, 0);  // unique count
        setLastDataLength(8);
    } else if (lastDataLength() + 4 > kMaxRecordData) {
        startBlock(biff::rid::kContinue);
    }
    const auto* chars = reinterpret_cast<const char16_t*>(text.data());
    std::size_t remaining = 2 * text.size();
    const std::size_t avail = kMaxRecordData - (lastDataLength() + 3);
    const std::size_t first = remaining < avail ? remaining : avail & ~std::size_t{1};
    starts_.push_back(static_cast<std::uint32_t>(records_.size()));
    appendU16(records_, static_cast<std::uint16_t>(text.size()));
    appendU8(records_, 1);
    std::size_t at = 0;
    auto put = [&](std::size_t bytes) {
        for (std::size_t i = 0; i < bytes / 2; ++i) appendU16(records_, static_cast<std::uint16_t>(chars[at + i]));
        at += bytes / 2;
        remaining -= bytes;
    };
    put(first);
    setLastDataLength(lastDataLength() + 3 + first);
    while (remaining > 0) {
        startBlock(biff::rid::kContinue);
        const std::size_t chunk = std::min(remaining, (kMaxRecordData - 1) & ~std::size_t{1});
        appendU8(records_, 1);
        put(chunk);
        setLastDataLength(1 + chunk);
    }
    const auto count = static_cast<std::uint32_t>(starts_.size());
    storeU32(records_.data() + 4, count);
    storeU32(records_.data() + 8, count);
    return count - 1;
}

// [MS-XLS] 2.4.107 EXTSST: k strings per bucket, one entry per bucket.
void TcxXLSSharedStringTable::extSstShape(std::uint32_t& perBucket, std::uint32_t& buckets) const {
    const std::uint32_t n = Count();
    std::uint32_t k = 8, b = 1;
    while (n > k * b) {
        k += 8;
        if (b < 127 && n > k * b) ++b;
    }
    while (n < k * (b - 1)) --b;
    // Every bucket starts at a string that exists.
    b = std::min(b, (n + k - 1) / k);
    perBucket = k;
    buckets = b;
}

std::size_t TcxXLSSharedStringTable::Size() const {
    if (starts_.empty()) return 0;
    std::uint32_t k = 0, b = 0;
    extSstShape(k, b);
    return records_.size() + 4 + 2 + 8 * std::size_t{b};
}

void TcxXLSSharedStringTable::Write(std::ostream& out, std::uint32_t sstPosition) const {
    if (starts_.empty()) return;
    out.write(reinterpret_cast<const char*>(records_.data()), static_cast<std::streamsize>(records_.size()));
    std::uint32_t k = 0, b = 0;
    extSstShape(k, b);
    std::vector<std::uint8_t> ext;
    appendU16(ext, biff::rid::kExtSst);
    appendU16(ext, static_cast<std::uint16_t>(2 + 8 * b));
    appendU16(ext, static_cast<std::uint16_t>(k));
    for (std::uint32_t j = 0; j < b; ++j) {
        appendU32(ext, sstPosition + starts_[std::size_t{k} * j]);
        appendU16(ext, 0);  // offset within the record
        appendU16(ext, 0);  // reserved
    }
    out.write(reinterpret_cast<const char*>(ext.data()), static_cast<std::streamsize>(ext.size()));
}

}  // namespace gridmont::gridexport
