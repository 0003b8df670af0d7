// BIFF8 unicode strings, the shared string table, and BIFF2-5 byte strings.
#include "platform/tables/BiffParse.h"
#include "platform/tables/TableError.h"

namespace gridmont::tables::biff {

ContinuedReader::ContinuedReader(std::vector<std::span<const std::uint8_t>> pieces)
    : pieces_(std::move(pieces)) {
    if (!pieces_.empty()) cur_ = ByteReader(pieces_[0]);
}

bool ContinuedReader::nextPiece() {
    if (piece_ + 1 >= pieces_.size()) return false;
    cur_ = ByteReader(pieces_[++piece_]);
    return true;
}

bool ContinuedReader::atEnd() {
    while (cur_.remaining() == 0)
        if (!nextPiece()) return true;
    return false;
}

std::uint8_t ContinuedReader::u8() {
    while (cur_.remaining() == 0)
        if (!nextPiece()) throw ReadPastEnd(cur_.pos(), 1, cur_.size());
    return cur_.u8();
}

std::uint16_t ContinuedReader::u16() {
    const std::uint16_t lo = u8();
    return static_cast<std::uint16_t>(lo | (u8() << 8));
}

std::uint32_t ContinuedReader::u32() {
    const std::uint32_t lo = u16();
    return lo | (static_cast<std::uint32_t>(u16()) << 16);
}

void ContinuedReader::skip(std::size_t n) {
    while (n > 0) {
        while (cur_.remaining() == 0)
            if (!nextPiece()) throw ReadPastEnd(cur_.pos(), n, cur_.size());
        const std::size_t step = std::min(n, cur_.remaining());
        cur_.skip(step);
        n -= step;
    }
}

void ContinuedReader::chars(std::size_t cch, bool highByte, std::string& out) {
    std::vector<std::uint16_t> units;
    while (cch > 0) {
        if (cur_.remaining() == 0) {
            if (!nextPiece()) throw ReadPastEnd(cur_.pos(), cch, cur_.size());
            highByte = (cur_.u8() & 0x01) != 0;  // the piece's own option byte
            continue;
        }
        const std::size_t width = highByte ? 2 : 1;
        const std::size_t n = std::min(cch, cur_.remaining() / width);
        if (n == 0) throw ReadPastEnd(cur_.pos(), width, cur_.size());  // a character split in two
        if (highByte) {
            for (std::size_t i = 0; i < n; ++i) units.push_back(cur_.u16());
        } else {
            for (std::size_t i = 0; i < n; ++i) units.push_back(cur_.u8());
        }
        cch -= n;
    }
    appendUtf16(units, out);
}

// [MS-XLS] 2.4.265 SST: cstTotal, cstUnique, then cstUnique XLUnicodeRichExtendedString.
void readSst(Context& ctx, RecordCursor& cursor, const Record& sst) {
    std::vector<std::span<const std::uint8_t>> pieces{sst.data};
    while (cursor.peekId() == id::CONTINUE) pieces.push_back(cursor.next().data);
    ContinuedReader r(std::move(pieces));
    r.u32();
    const std::uint32_t unique = r.u32();
    ctx.sst.clear();
    ctx.sst.reserve(std::min<std::uint32_t>(unique, 1u << 20));
    // A table that stops early (wrong cstUnique, gh548) keeps what it has.
    for (std::uint32_t i = 0; i < unique && !r.atEnd(); ++i) {
        const std::uint16_t cch = r.u16();
        const std::uint8_t flags = r.u8();
        const std::uint16_t runs = (flags & 0x08) ? r.u16() : 0;
        const std::uint32_t ext = (flags & 0x04) ? r.u32() : 0;
        std::string s;
        r.chars(cch, (flags & 0x01) != 0, s);
        ctx.sst.push_back(ctx.addString(std::move(s)));
        if (i + 1 < unique) {
            r.skip(4u * runs);
            r.skip(ext);
        }
    }
}

// [MS-XLS] 2.5.293 XLUnicodeString (16-bit count) or ShortXLUnicodeString (8-bit).
std::string readUnicodeString(ByteReader& r, bool longCount) {
    const std::size_t cch = longCount ? r.u16() : r.u8();
    // An empty LABEL may end before its option byte (Test_git_issue_392_oob).
    if (cch == 0 && r.remaining() == 0) return {};
    const std::uint8_t flags = r.u8();
    if (flags & 0x08) r.skip(2);  // cRun
    if (flags & 0x04) r.skip(4);  // cbExtRst
    std::string out;
    if (flags & 0x01) {
        std::vector<std::uint16_t> units(cch);
        for (auto& u : units) u = r.u16();
        appendUtf16(units, out);
    } else {
        for (auto b : r.bytes(cch)) appendCodePoint(b, out);
    }
    return out;
}

std::string readByteString(Context& ctx, ByteReader& r, int countBytes) {
    const std::size_t cch = countBytes == 1 ? r.u8() : r.u16();
    // Some writers store fewer bytes than the count; keep what is there.
    return ctx.decoder.decode(r.bytes(std::min(cch, r.remaining())));
}

}  // namespace gridmont::tables::biff
