// What an older workbook keeps of its look, besides the values: fonts,
// number formats and cell styles (in WorkbookReader.cpp's style records) and,
// here, each sheet's column widths, row heights, hidden rows and columns,
// merged ranges and default sizes, in each version's layout.
#include "biff/records/RecordIds.h"
#include "platform/book/CellGeometry.h"
#include "platform/tables/BiffParse.h"

#include <algorithm>

namespace gridmont::tables::parse {

namespace rid = biff::rid;

namespace {

void addColumns(Worksheet& sheet, unsigned first, unsigned last, unsigned width, bool hidden) {
    last = std::min<unsigned>(last, kLastColumn);
    if (first > last) return;
    sheet.look.columns.push_back({static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last),
                                  static_cast<std::uint16_t>(width), hidden});
}

}  // namespace

bool readSheetLookRecord(Context& ctx, const Record& rec, Worksheet& sheet) {
    ByteReader r(rec.data);
    SheetLook& look = sheet.look;
    switch (rec.id) {
    case rid::kColInfo: {  // first, last, width, XF, options (bit 0 hidden)
        const unsigned first = r.u16();
        const unsigned last = r.u16();
        const unsigned width = r.u16();
        r.skip(2);
        addColumns(sheet, first, last, width, r.u16() & 0x01);
        return true;
    }
    case rid::kColWidth2: {  // BIFF2: first and last column (8-bit), width
        const unsigned first = r.u8();
        const unsigned last = r.u8();
        addColumns(sheet, first, last, r.u16(), false);
        return true;
    }
    case rid::kRow:
    case rid::kRow2: {
        RowLook row;
        row.row = r.u16();
        r.skip(4);
        const unsigned height = r.u16();
        row.height = static_cast<std::uint16_t>(height & 0x7FFF);
        if (rec.id == rid::kRow && ctx.version >= 3) {
            r.skip(4);
            const unsigned options = r.u16();
            row.hidden = options & 0x20;
            row.custom = options & 0x40;
        } else {
            row.custom = !(height & 0x8000);  // BIFF2: bit 15 marks the default height
        }
        if (row.custom || row.hidden) look.rows.push_back(row);
        return true;
    }
    case rid::kDefColWidth: look.defaultColumnWidth = r.u16(); return true;
    case rid::kStandardWidth: look.standardWidth = r.u16(); return true;
    case rid::kDefaultRowHeight:  // options, height
        r.skip(2);
        look.defaultRowHeight = r.u16() & 0x7FFF;
        return true;
    case rid::kDefaultRowHeight2: look.defaultRowHeight = r.u16() & 0x7FFF; return true;
    case rid::kMergedCells: {
        if (ctx.version < 5) return false;
        const std::size_t count = std::min<std::size_t>(r.u16(), r.remaining() / 8);
        for (std::size_t i = 0; i < count; ++i) {
            MergeLook m;
            m.top = r.u16();
            m.bottom = r.u16();
            m.left = r.u16();
            m.right = std::min<std::uint16_t>(r.u16(), kLastColumn);
            if (m.left <= m.right && m.top <= m.bottom) look.merges.push_back(m);
        }
        return true;
    }
    default: return false;
    }
}

std::uint16_t Context::attributeStyle(std::uint8_t a0, std::uint8_t a1, std::uint8_t a2) {
    const std::uint32_t key = static_cast<std::uint32_t>(a0 & 0x40) << 16 | static_cast<std::uint32_t>(a1) << 8 | a2;
    const auto it = std::find(attributeKeys.begin(), attributeKeys.end(), key);
    if (it != attributeKeys.end()) return static_cast<std::uint16_t>(kAttributeStyle + (it - attributeKeys.begin()));
    if (attributeKeys.size() >= 0x7FFF) return 0;
    attributeKeys.push_back(key);
    look.attributeStyles.push_back(biff::biff2CellStyle(a0, a1, a2, look.styles));
    return static_cast<std::uint16_t>(kAttributeStyle + attributeKeys.size() - 1);
}

int Context::storeLook() {
    if (!keepLook) return -1;
    book.looks.push_back(look);
    return static_cast<int>(book.looks.size() - 1);
}

}  // namespace gridmont::tables::parse
