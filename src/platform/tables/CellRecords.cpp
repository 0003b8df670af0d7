// Cell value records of a worksheet substream, every BIFF version.
// Blank cells (BLANK, MULBLANK) are not values and are skipped.
#include "platform/tables/BiffParse.h"

#include <cstring>

namespace gridmont::tables::biff {

namespace {

// The cell header: BIFF2 records (ids below 0x100) have row, col and 3
// attribute bytes whose second byte holds the FORMAT index; BIFF3 and later
// records have row, col and an XF index. Some writers put BIFF2 records in
// BIFF3 and BIFF4 files and the other way round, so the record decides.
CellRecord readHeader(Context& ctx, ByteReader& r, bool biff2Layout) {
    CellRecord c;
    c.row = r.u16();
    c.col = r.u16();
    if (biff2Layout) {
        const std::uint8_t a0 = r.u8();
        const std::uint8_t a1 = r.u8();
        r.u8();
        if ((a0 & 0x3F) == 63) {
            c.format = ctx.formatOfXf(ctx.ixfe);  // IXFE gave the real XF
        } else {
            const std::size_t ifmt = a1 & 0x3F;
            c.format = ifmt < ctx.formatsByOrder.size() ? ctx.formatsByOrder[ifmt] : FormatClass::Number;
        }
    } else {
        c.format = ctx.formatOfXf(r.u16());
    }
    return c;
}

void addNumber(Worksheet& sheet, CellRecord c, double v) {
    c.kind = CellKind::Number;
    c.number = v;
    sheet.cells.push_back(c);
}

void addText(Context& ctx, Worksheet& sheet, CellRecord c, std::uint32_t index) {
    // An empty text is no value: it neither widens the used area nor names a column.
    if (ctx.book.strings[index].empty()) return;
    c.kind = CellKind::Text;
    c.index = index;
    sheet.cells.push_back(c);
}

void addText(Context& ctx, Worksheet& sheet, CellRecord c, std::string s) {
    if (s.empty()) return;
    addText(ctx, sheet, c, ctx.addString(std::move(s)));
}

// [MS-XLS] 2.5.217 RkNumber.
double decodeRk(std::uint32_t rk) {
    double v;
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

// BOOLERR: bBoolErr, fError ([MS-XLS] 2.4.24).
void readBoolErr(Context& ctx, ByteReader& r, Worksheet& sheet, bool biff2Layout) {
    CellRecord c = readHeader(ctx, r, biff2Layout);
    const std::uint8_t value = r.u8();
    const std::uint8_t isError = r.u8();
    c.kind = isError ? CellKind::Error : CellKind::Bool;
    c.index = isError ? value : (value ? 1u : 0u);
    sheet.cells.push_back(c);
}

// FORMULA: only the cached result matters here ([MS-XLS] 2.5.133 FormulaValue):
// a double, or 0xFFFF in bytes 6-7 with a type in byte 0 (0 string in the
// following STRING record, 1 boolean, 2 error, 3 empty string).
void readFormula(Context& ctx, ByteReader& r, Worksheet& sheet, bool biff2Layout) {
    CellRecord c = readHeader(ctx, r, biff2Layout);
    const auto result = r.bytes(8);
    if (result[6] == 0xFF && result[7] == 0xFF) {
        switch (result[0]) {
        case 0:
            ctx.pendingString = true;
            ctx.pending = c;
            return;
        case 1:
            c.kind = CellKind::Bool;
            c.index = result[2] ? 1u : 0u;
            sheet.cells.push_back(c);
            return;
        case 2:
            c.kind = CellKind::Error;
            c.index = result[2];
            sheet.cells.push_back(c);
            return;
        default:
            return;  // empty string: no value
        }
    }
    double v;
    std::memcpy(&v, result.data(), sizeof v);  // little-endian hosts only, as everywhere here
    addNumber(sheet, c, v);
}

// STRING: the text result of the FORMULA before it.
void readString(Context& ctx, ByteReader& r, Worksheet& sheet, bool biff2Layout) {
    if (!ctx.pendingString) return;
    ctx.pendingString = false;
    std::string s = ctx.version == 8 ? readUnicodeString(r, true) : readByteString(ctx, r, biff2Layout ? 1 : 2);
    addText(ctx, sheet, ctx.pending, std::move(s));
}

void readMulRk(Context& ctx, ByteReader& r, Worksheet& sheet) {
    // [MS-XLS] 2.4.175 MULRK: rw, colFirst, (ixfe, RK)*, colLast.
    const std::uint16_t row = r.u16();
    std::uint16_t col = r.u16();
    while (r.remaining() >= 8) {
        CellRecord c;
        c.row = row;
        c.col = col++;
        c.format = ctx.formatOfXf(r.u16());
        addNumber(sheet, c, decodeRk(r.u32()));
    }
}

}  // namespace

bool readCellRecord(Context& ctx, const Record& rec, Worksheet& sheet) {
    ByteReader r(rec.data);
    const std::uint16_t rid = rec.id;
    // 0x0006 is FORMULA in BIFF2 and again in BIFF5/8, with their own layouts.
    const bool old = rid < 0x0100 && !(rid == id::FORMULA2 && ctx.version >= 5);
    if (rid != id::STRING && rid != id::STRING2 && rid != id::IXFE2) {
        // A cell record between FORMULA and its STRING: the string is missing.
        if (rid == id::NUMBER || rid == id::LABEL || rid == id::LABELSST || rid == id::RK ||
            rid == id::MULRK || rid == id::BOOLERR || rid == id::FORMULA3 || rid == id::FORMULA4 ||
            rid == id::RSTRING || (rid <= id::FORMULA2 && rid >= id::INTEGER2))
            ctx.pendingString = false;
    }
    switch (rid) {
    case id::INTEGER2: {
        CellRecord c = readHeader(ctx, r, true);
        addNumber(sheet, c, r.u16());
        return true;
    }
    case id::NUMBER2:
    case id::NUMBER: {
        CellRecord c = readHeader(ctx, r, old);
        addNumber(sheet, c, r.f64());
        return true;
    }
    case id::LABEL2: {
        CellRecord c = readHeader(ctx, r, true);
        addText(ctx, sheet, c, readByteString(ctx, r, 1));
        return true;
    }
    case id::LABEL:
    case id::RSTRING: {
        CellRecord c = readHeader(ctx, r, false);
        addText(ctx, sheet, c, ctx.version == 8 ? readUnicodeString(r, true) : readByteString(ctx, r, 2));
        return true;
    }
    case id::LABELSST: {
        CellRecord c = readHeader(ctx, r, false);
        const std::uint32_t isst = r.u32();
        // An index past the table names no string; the cell is left empty.
        if (isst < ctx.sst.size()) addText(ctx, sheet, c, ctx.sst[isst]);
        return true;
    }
    case id::BOOLERR2:
    case id::BOOLERR:
        readBoolErr(ctx, r, sheet, old);
        return true;
    case id::RK: {
        CellRecord c = readHeader(ctx, r, false);
        addNumber(sheet, c, decodeRk(r.u32()));
        return true;
    }
    case id::MULRK:
        readMulRk(ctx, r, sheet);
        return true;
    case id::FORMULA2:  // also BIFF5/8 FORMULA (0x0006)
    case id::FORMULA3:
    case id::FORMULA4:
        readFormula(ctx, r, sheet, old);
        return true;
    case id::STRING2:
    case id::STRING:
        readString(ctx, r, sheet, old);
        return true;
    case id::IXFE2:
        ctx.ixfe = r.u16();
        return true;
    default:
        return false;
    }
}

}  // namespace gridmont::tables::biff
