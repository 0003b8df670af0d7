// Cell value records of a worksheet substream, every BIFF version.
// Blank cells (BLANK, MULBLANK) are no values: only their styles are kept,
// for the import (SheetLook::blanks).
#include "platform/tables/BiffParse.h"

#include "biff/records/CellValues.h"
#include "biff/records/ExcelString.h"
#include "biff/records/RecordIds.h"
#include "platform/book/CellGeometry.h"

namespace gridmont::tables::parse {

namespace rid = biff::rid;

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
        const std::uint8_t a2 = r.u8();
        if ((a0 & 0x3F) == 63) {
            c.format = ctx.formatOfXf(ctx.ixfe);  // IXFE gave the real XF
            c.xf = ctx.ixfe;
        } else {
            const std::size_t ifmt = a1 & 0x3F;
            c.format = ifmt < ctx.formatsByOrder.size() ? ctx.formatsByOrder[ifmt] : FormatClass::Number;
            if (ctx.keepLook) c.xf = ctx.attributeStyle(a0, a1, a2);
        }
    } else {
        c.xf = r.u16();
        c.format = ctx.formatOfXf(c.xf);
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

// BOOLERR: bBoolErr, fError ([MS-XLS] 2.4.24).
void readBoolErr(Context& ctx, ByteReader& r, Worksheet& sheet, bool biff2Layout) {
    CellRecord c = readHeader(ctx, r, biff2Layout);
    const biff::BoolErr value = biff::boolErrAt(r.bytes(2).data());
    c.kind = value.error ? CellKind::Error : CellKind::Bool;
    c.index = value.error ? value.value : (value.value ? 1u : 0u);
    sheet.cells.push_back(c);
}

// FORMULA: only the cached result matters here.
void readFormula(Context& ctx, ByteReader& r, Worksheet& sheet, bool biff2Layout) {
    CellRecord c = readHeader(ctx, r, biff2Layout);
    const biff::FormulaResult result = biff::formulaResultAt(r.bytes(8).data());
    switch (result.kind) {
    case biff::FormulaResult::Kind::Number: addNumber(sheet, c, result.number); return;
    case biff::FormulaResult::Kind::Text:
        ctx.pendingString = true;
        ctx.pending = c;
        return;
    case biff::FormulaResult::Kind::Bool:
    case biff::FormulaResult::Kind::Error:
        c.kind = result.kind == biff::FormulaResult::Kind::Bool ? CellKind::Bool : CellKind::Error;
        c.index = result.value;
        sheet.cells.push_back(c);
        return;
    case biff::FormulaResult::Kind::EmptyText: return;  // no value
    }
}

// STRING: the text result of the FORMULA before it.
void readString(Context& ctx, ByteReader& r, Worksheet& sheet, bool biff2Layout) {
    if (!ctx.pendingString) return;
    ctx.pendingString = false;
    std::string s = ctx.version == 8 ? biff::readLongString(r) : ctx.byteString(r, biff2Layout ? 1 : 2);
    addText(ctx, sheet, ctx.pending, std::move(s));
}

// A styled blank cell, joined to the run before it when it continues it.
void addBlank(Worksheet& sheet, std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
    if (col > kLastColumn) return;
    auto& runs = sheet.look.blanks;
    if (!runs.empty()) {
        BlankLook& run = runs.back();
        if (run.row == row && run.xf == xf && run.last + 1 == col) {
            run.last = col;
            return;
        }
    }
    runs.push_back({row, col, col, xf});
}

// [MS-XLS] 2.4.174 MULBLANK: rw, colFirst, ixfe per cell, colLast.
void readMulBlank(ByteReader& r, Worksheet& sheet) {
    const std::uint16_t row = r.u16();
    std::uint16_t col = r.u16();
    while (r.remaining() >= 4) addBlank(sheet, row, col++, r.u16());
}

void readMulRk(Context& ctx, ByteReader& r, Worksheet& sheet) {
    // [MS-XLS] 2.4.175 MULRK: rw, colFirst, (ixfe, RK)*, colLast.
    const std::uint16_t row = r.u16();
    std::uint16_t col = r.u16();
    while (r.remaining() >= 8) {
        CellRecord c;
        c.row = row;
        c.col = col++;
        c.xf = r.u16();
        c.format = ctx.formatOfXf(c.xf);
        addNumber(sheet, c, biff::rkValue(r.u32()));
    }
}

}  // namespace

bool readCellRecord(Context& ctx, const Record& rec, Worksheet& sheet) {
    ByteReader r(rec.data);
    const std::uint16_t id = rec.id;
    // 0x0006 is FORMULA in BIFF2 and again in BIFF5/8, with their own layouts.
    const bool old = id < 0x0100 && !(id == rid::kFormula2 && ctx.version >= 5);
    if (id != rid::kString && id != rid::kString2 && id != rid::kIxfe2) {
        // A cell record between FORMULA and its STRING: the string is missing.
        if (id == rid::kNumber || id == rid::kLabel || id == rid::kLabelSst || id == rid::kRk || id == rid::kMulRk ||
            id == rid::kBoolErr || id == rid::kFormula3 || id == rid::kFormula4 || id == rid::kRString ||
            (id <= rid::kFormula2 && id >= rid::kInteger2))
            ctx.pendingString = false;
    }
    switch (id) {
    case rid::kInteger2: {
        CellRecord c = readHeader(ctx, r, true);
        addNumber(sheet, c, r.u16());
        return true;
    }
    case rid::kNumber2:
    case rid::kNumber: {
        CellRecord c = readHeader(ctx, r, old);
        addNumber(sheet, c, biff::doubleAt(r.bytes(8).data()));
        return true;
    }
    case rid::kLabel2: {
        CellRecord c = readHeader(ctx, r, true);
        addText(ctx, sheet, c, ctx.byteString(r, 1));
        return true;
    }
    case rid::kLabel:
    case rid::kRString: {
        CellRecord c = readHeader(ctx, r, false);
        addText(ctx, sheet, c, ctx.version == 8 ? biff::readLongString(r) : ctx.byteString(r, 2));
        return true;
    }
    case rid::kLabelSst: {
        CellRecord c = readHeader(ctx, r, false);
        const std::uint32_t isst = r.u32();
        // An index past the table names no string; the cell is left empty.
        if (isst < ctx.sst.size()) addText(ctx, sheet, c, ctx.sst[isst]);
        return true;
    }
    case rid::kBoolErr2:
    case rid::kBoolErr: readBoolErr(ctx, r, sheet, old); return true;
    case rid::kRk: {
        CellRecord c = readHeader(ctx, r, false);
        addNumber(sheet, c, biff::rkValue(r.u32()));
        return true;
    }
    case rid::kMulRk: readMulRk(ctx, r, sheet); return true;
    case rid::kBlank2:
    case rid::kBlank:
        if (ctx.keepLook) {
            const CellRecord c = readHeader(ctx, r, old);
            addBlank(sheet, c.row, c.col, c.xf);
        }
        return true;
    case rid::kMulBlank:
        if (ctx.keepLook) readMulBlank(r, sheet);
        return true;
    case rid::kFormula2:  // also BIFF5/8 FORMULA (0x0006)
    case rid::kFormula3:
    case rid::kFormula4: readFormula(ctx, r, sheet, old); return true;
    case rid::kString2:
    case rid::kString: readString(ctx, r, sheet, old); return true;
    case rid::kIxfe2: ctx.ixfe = r.u16(); return true;
    default: return false;
    }
}

}  // namespace gridmont::tables::parse
