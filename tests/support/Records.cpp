/*
 * Builds BIFF8 test bytes in three layers. Bytes appends little-endian fields to its vector
 * through the LittleEndian helpers and returns itself, so calls chain. RecordList frames each
 * Bytes as a record with a u16 id and a u16 length, and the free functions fill in the data of
 * common records. WorkbookBuilder joins the globals, one BOUNDSHEET per sheet and each sheet's
 * substream into one stream. workbookFile then wraps that stream in the writer's compound-document
 * layout.
 */
#include "support/Records.h"

#include "common/LittleEndian.h"
#include "storage/WorkBookWriter.h"

#include <algorithm>

namespace gridmont::test {

Bytes& Bytes::u8(unsigned v) {
    appendU8(v_, static_cast<std::uint8_t>(v));
    return *this;
}
Bytes& Bytes::u16(unsigned v) {
    appendU16(v_, static_cast<std::uint16_t>(v));
    return *this;
}
Bytes& Bytes::u32(std::uint32_t v) {
    appendU32(v_, v);
    return *this;
}
Bytes& Bytes::f64(double v) {
    appendF64(v_, v);
    return *this;
}
Bytes& Bytes::raw(const std::vector<std::uint8_t>& bytes) {
    v_.insert(v_.end(), bytes.begin(), bytes.end());
    return *this;
}
Bytes& Bytes::zeros(std::size_t n) {
    v_.insert(v_.end(), n, 0);
    return *this;
}
Bytes& Bytes::chars8(std::string_view latin1) {
    for (char c : latin1) v_.push_back(static_cast<std::uint8_t>(c));
    return *this;
}
Bytes& Bytes::chars16(std::u16string_view text) {
    for (char16_t c : text) u16(c);
    return *this;
}

namespace {
bool needsWide(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
}
// Chooses the option byte from the text: 0 with one byte per character when every character fits
// in 8 bits, otherwise 1 followed by UTF-16LE. For example, u"é" gives 00 E9, while u"Ω" (U+03A9)
// gives 01 A9 03.
void appendChars(Bytes& b, std::u16string_view text) {
    if (needsWide(text)) {
        b.u8(1).chars16(text);
    } else {
        b.u8(0);
        for (char16_t c : text) b.u8(c);
    }
}
}  // namespace

// The count is the number of characters, not bytes, so a wide text of 3 characters still writes 3.
Bytes& Bytes::shortString(std::u16string_view text) {
    u8(static_cast<unsigned>(text.size()));
    appendChars(*this, text);
    return *this;
}
Bytes& Bytes::longString(std::u16string_view text) {
    u16(static_cast<unsigned>(text.size()));
    appendChars(*this, text);
    return *this;
}

RecordList& RecordList::add(std::uint16_t id, const Bytes& data) {
    appendU16(bytes_, id);
    appendU16(bytes_, static_cast<std::uint16_t>(data.size()));
    bytes_.insert(bytes_.end(), data.vec().begin(), data.vec().end());
    return *this;
}

// Example: 10 data bytes with pieceSize 4 give records of 4, 4 and 2 bytes; the first carries `id`
// and the other two carry id 0x003C.
RecordList& RecordList::addSplit(std::uint16_t id, const Bytes& data, std::size_t pieceSize) {
    const auto& v = data.vec();
    std::size_t at = 0;
    bool first = true;
    // A do-while, so that empty data still yields one record with a zero length.
    do {
        std::size_t n = std::min(pieceSize, v.size() - at);
        appendU16(bytes_, first ? id : std::uint16_t{0x003C});
        appendU16(bytes_, static_cast<std::uint16_t>(n));
        bytes_.insert(bytes_.end(), v.begin() + static_cast<std::ptrdiff_t>(at),
                      v.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        first = false;
    } while (at < v.size());
    return *this;
}

RecordList& RecordList::rawBytes(const Bytes& data) {
    bytes_.insert(bytes_.end(), data.vec().begin(), data.vec().end());
    return *this;
}

Bytes bofData(unsigned substreamType) {
    return Bytes().u16(0x0600).u16(substreamType).u16(0x0DBB).u16(0x07CC).u32(0x000100C9).u32(0x00000406);
}
Bytes numberData(unsigned row, unsigned col, unsigned xf, double value) {
    return Bytes().u16(row).u16(col).u16(xf).f64(value);
}
Bytes labelData(unsigned row, unsigned col, unsigned xf, std::u16string_view text) {
    return Bytes().u16(row).u16(col).u16(xf).longString(text);
}
Bytes labelSstData(unsigned row, unsigned col, unsigned xf, std::uint32_t index) {
    return Bytes().u16(row).u16(col).u16(xf).u32(index);
}
Bytes rkData(unsigned row, unsigned col, unsigned xf, std::uint32_t rk) {
    return Bytes().u16(row).u16(col).u16(xf).u32(rk);
}
// The cached double is followed by a zero u16 and a zero u32, then the token length as u16 and the
// tokens themselves.
Bytes formulaData(unsigned row, unsigned col, unsigned xf, const Bytes& tokens, double cached) {
    return Bytes()
        .u16(row)
        .u16(col)
        .u16(xf)
        .f64(cached)
        .u16(0)
        .u32(0)
        .u16(static_cast<unsigned>(tokens.size()))
        .raw(tokens);
}
// The eight result bytes are a zero type byte, five zeros and 0xFFFF in bytes 6-7, which is the
// pattern that marks a string result with a STRING record to follow.
Bytes formulaStringResultData(unsigned row, unsigned col, unsigned xf, const Bytes& tokens) {
    return Bytes()
        .u16(row)
        .u16(col)
        .u16(xf)
        .u8(0)
        .zeros(5)
        .u16(0xFFFF)
        .u16(0)
        .u32(0)
        .u16(static_cast<unsigned>(tokens.size()))
        .raw(tokens);
}
// Both leading u32 counts are the number of strings; each string is then written in the long form.
Bytes sstData(const std::vector<std::u16string>& strings) {
    Bytes b;
    b.u32(static_cast<std::uint32_t>(strings.size())).u32(static_cast<std::uint32_t>(strings.size()));
    for (const auto& s : strings) b.longString(s);
    return b;
}

// Returns a reference into sheets_, which a later addSheet may reallocate, so fill a sheet's
// records before adding the next sheet.
RecordList& WorkbookBuilder::addSheet(std::u16string name, unsigned options) {
    sheets_.push_back(Sheet{std::move(name), options, {}});
    return sheets_.back().records;
}

std::vector<std::uint8_t> WorkbookBuilder::stream() const {
    RecordList head;
    head.add(0x0809, bofData(0x0005));
    std::vector<std::uint8_t> out = head.bytes();
    out.insert(out.end(), globals_.bytes().begin(), globals_.bytes().end());
    std::vector<std::size_t> patch;
    for (const auto& s : sheets_) {
        // Remembers where this BOUNDSHEET's u32 position lies: 4 bytes past the record start, just
        // after its id and length.
        patch.push_back(out.size() + 4);
        RecordList r;
        r.add(0x0085, Bytes().u32(0).u16(s.options).shortString(s.name));
        out.insert(out.end(), r.bytes().begin(), r.bytes().end());
    }
    out.insert(out.end(), after_.bytes().begin(), after_.bytes().end());
    RecordList eof;
    eof.add(0x000A, Bytes());
    out.insert(out.end(), eof.bytes().begin(), eof.bytes().end());
    // Positions are patched only after the globals EOF, because a sheet's BOF offset is known only
    // once everything before it is in place; each value written is out.size() just before that
    // sheet's BOF is appended.
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        storeU32(out.data() + patch[i], static_cast<std::uint32_t>(out.size()));
        // The option word's high byte picks the BOF substream type: 2 gives 0x0020, 6 gives
        // 0x0006, 1 gives 0x0040, and any other value gives 0x0010. Options 0x0200 thus open the
        // sheet as a chart.
        const unsigned kind = sheets_[i].options >> 8;
        RecordList bof;
        bof.add(0x0809, bofData(kind == 2 ? 0x0020 : kind == 6 ? 0x0006 : kind == 1 ? 0x0040 : 0x0010));
        out.insert(out.end(), bof.bytes().begin(), bof.bytes().end());
        out.insert(out.end(), sheets_[i].records.bytes().begin(), sheets_[i].records.bytes().end());
        out.insert(out.end(), eof.bytes().begin(), eof.bytes().end());
    }
    return out;
}

// The writer's header is written for the stream's size, followed by the stream and then
// PaddingSize(size) zero bytes.
std::vector<std::uint8_t> workbookFile(const std::vector<std::uint8_t>& stream) {
    const auto size = static_cast<std::int32_t>(stream.size());
    std::vector<std::uint8_t> file;
    storage::TcxWorkBookWriter().WriteDocument(size, file);
    file.insert(file.end(), stream.begin(), stream.end());
    file.insert(file.end(), static_cast<std::size_t>(storage::TcxWorkBookWriter::PaddingSize(size)), 0);
    return file;
}

}  // namespace gridmont::test
