// A writer fed in the book's save order by hand, and the stream it writes.
#pragma once

#include "RecordList.h"
#include "biff/writer/ExcelFileWriter.h"

#include <sstream>

namespace gridmont::biff::test {

// The book's default style: locked, Arial 10, no fill, no borders.
inline const TcxSSFontRec& arial() {
    static const TcxSSFontRec f{"Arial", kColorWindowText, 0, 1, 10};
    return f;
}
inline const TcxSSCellStyleRec& defaultStyle() {
    static const TcxSSCellStyleRec s = [] {
        TcxSSCellStyleRec d;
        d.Font = &arial();
        return d;
    }();
    return s;
}

// Globals as the book's save sets them before the first sheet.
inline void startBook(TcxExcelFileWriter& w, int sheets) {
    std::array<std::uint32_t, 56> palette{};
    for (std::uint32_t i = 0; i < 56; ++i) palette[i] = i * 0x030201u;
    w.SetSheetCount(sheets);
    w.AssignPalette(palette);
    w.SetProtection(-1, false);
    w.AssignDefaultStyle(defaultStyle());
}

// The first steps of a sheet: name, protection, default column width (67
// pixels: 8 characters exactly).
inline void startSheet(TcxExcelFileWriter& w, int index, std::u16string name, bool grid = true) {
    w.AddSheet(name, grid);
    w.SetProtection(index, false);
    w.SetDefaultColumnWidth(index, 67);
}

inline std::vector<Rec> streamRecords(TcxExcelFileWriter& w) {
    std::ostringstream out;
    w.WriteWorkbookStream(out);
    return parseRecords(out.str());
}

// The records of substream `n` (0: globals), BOF to EOF inclusive.
inline std::vector<Rec> substream(const std::vector<Rec>& all, int n) {
    std::vector<Rec> out;
    int seen = -1;
    for (const Rec& r : all) {
        if (r.id == 0x0809) ++seen;
        if (seen == n) out.push_back(r);
        if (seen == n && r.id == 0x000A) break;
    }
    return out;
}

}  // namespace gridmont::biff::test

namespace gridmont::biff::test {
inline std::u16string toU16(int n) {
    std::u16string s;
    for (char c : std::to_string(n)) s.push_back(static_cast<char16_t>(c));
    return s;
}
}  // namespace gridmont::biff::test
