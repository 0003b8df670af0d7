// The workbook globals substream, written in one function that lists its
// records in order. [MS-XLS] 2.1.7.20.1 Globals substream.
#include "biff/writer/GlobalsRecords.h"
#include "biff/records/RecordIds.h"
#include "biff/writer/ExcelFileWriter.h"
#include "biff/writer/WriterErrors.h"
#include "common/LittleEndian.h"
#include "common/Utf8.h"

#include <algorithm>

namespace gridmont::biff {

// [MS-XLS] 2.4.21 BOF: BIFF8, build 0x0DBB of 1996.
void writeBof(std::uint8_t* d, std::uint16_t substreamType) {
    storeU16(d + 0, 0x0600);
    storeU16(d + 2, substreamType);
    storeU16(d + 4, 0x0DBB);
    storeU16(d + 6, 0x07CC);
    storeU32(d + 8, 0x000000C9);
    storeU32(d + 12, 0x00000006);
}

namespace {

// [MS-XLS] 2.4.267 TABID: sheet numbers 1 … n.
void writeTabId(TcxRecordChain& c, std::size_t sheets) {
    std::uint8_t* d = c.append(rid::kTabId, 2 * sheets);
    for (std::size_t i = 0; i < sheets; ++i) storeU16(d + 2 * i, static_cast<std::uint16_t>(i + 1));
}

// [MS-XLS] 2.4.345 WINDOW1, showing the active sheet.
void writeWindow1(TcxRecordChain& c, std::uint16_t active) {
    std::uint8_t* d = c.append(rid::kWindow1, 18);
    storeU16(d + 0, 480);
    storeU16(d + 2, 105);
    storeU16(d + 4, 17100);
    storeU16(d + 6, 9855);
    storeU16(d + 8, 0x0038);
    storeU16(d + 10, active);  // active sheet
    storeU16(d + 12, active);  // first visible tab
    storeU16(d + 14, 1);       // selected tabs
    storeU16(d + 16, 600);
}

// [MS-XLS] 2.4.77 DATEMODE: 1 for the 1904 date system.
void writeDateMode(TcxRecordChain& c) { storeU16(c.append(rid::kDateMode, 2), 1); }

// [MS-XLS] 2.4.188 PALETTE: 56 colours red, green, blue, 0.
void writePalette(TcxRecordChain& c, std::span<const std::uint32_t, 56> colours) {
    std::uint8_t* d = c.append(rid::kPalette, 2 + 4 * 56);
    storeU16(d, 56);
    for (std::size_t i = 0; i < 56; ++i) storeU32(d + 2 + 4 * i, colours[i] & 0x00FFFFFF);
}

// [MS-XLS] 2.4.269 STYLE: the six built-in styles, pointing at XF 16 … 20
// and XF 0, whatever those records are.
void writeStyles(TcxRecordChain& c) {
    struct Style {
        std::uint16_t xf;
        std::uint8_t builtIn;
    };
    constexpr Style kStyles[] = {{0x8010, 3}, {0x8011, 6}, {0x8012, 4}, {0x8013, 7}, {0x8000, 0}, {0x8014, 5}};
    for (const Style& s : kStyles) {
        std::uint8_t* d = c.append(rid::kStyle, 4);
        storeU16(d, s.xf);
        d[2] = s.builtIn;
        d[3] = 0xFF;
    }
}

// [MS-XLS] 2.4.28 BOUNDSHEET8: position filled in at assembly.
void writeBoundSheet(TcxRecordChain& c, const TcxSheetNode& s) {
    std::uint8_t* d = c.append(rid::kBoundSheet, 8 + 2 * s.name.size());
    storeU32(d, s.streamPosition);
    d[4] = s.visibility;
    d[5] = 0;  // worksheet
    d[6] = static_cast<std::uint8_t>(s.name.size());
    d[7] = 1;  // 16-bit characters
    for (std::size_t i = 0; i < s.name.size(); ++i) storeU16(d + 8 + 2 * i, s.name[i]);
}

// [MS-XLS] 2.4.271 SUPBOOK: the internal references of n sheets.
void writeSupBook(TcxRecordChain& c, std::size_t sheets) {
    std::uint8_t* d = c.append(rid::kSupBook, 4);
    storeU16(d, static_cast<std::uint16_t>(sheets));
    storeU16(d + 2, 0x0401);
}

// [MS-XLS] 2.4.271 SUPBOOK of the add-in functions, then one [MS-XLS]
// 2.4.105 EXTERNNAME (AddinUdf) per function: flags 0, 4 reserved bytes,
// the name, and the two-byte formula #REF! that Excel writes after it.
void writeAddInFunctions(TcxRecordChain& c, const std::vector<std::string>& names) {
    std::uint8_t* d = c.append(rid::kSupBook, 4);
    storeU16(d, 1);
    storeU16(d + 2, 0x3A01);
    for (const std::string& utf8 : names) {
        const std::u16string name = utf8ToUtf16(utf8);
        if (name.size() > kMaxNameLength)
            throw EcxWorkbookLimit(WriterLimit::NameLength, utf8, std::to_string(name.size()));
        std::uint8_t* n = c.append(rid::kExternName, 8 + 2 * name.size() + 4);
        n[6] = static_cast<std::uint8_t>(name.size());
        n[7] = 1;
        for (std::size_t i = 0; i < name.size(); ++i) storeU16(n + 8 + 2 * i, name[i]);
        std::uint8_t* f = n + 8 + 2 * name.size();
        storeU16(f, 2);
        f[2] = 0x1C;  // ptgErr
        f[3] = 0x17;  // #REF!
    }
}

// [MS-XLS] 2.4.106 EXTERNSHEET: entry i designates sheet i; with add-in
// functions, entry n (the sheet count) designates their SUPBOOK.
void writeExternSheet(TcxRecordChain& c, std::size_t sheets, bool addIns) {
    const std::size_t entries = sheets + (addIns ? 1 : 0);
    std::uint8_t* d = c.append(rid::kExternSheet, 2 + 6 * entries);
    storeU16(d, static_cast<std::uint16_t>(entries));
    for (std::size_t i = 0; i < sheets; ++i) {
        storeU16(d + 2 + 6 * i, 0);
        storeU16(d + 4 + 6 * i, static_cast<std::uint16_t>(i));
        storeU16(d + 6 + 6 * i, static_cast<std::uint16_t>(i));
    }
    if (addIns) {
        std::uint8_t* e = d + 2 + 6 * sheets;
        storeU16(e, 1);
        storeU16(e + 2, 0xFFFE);
        storeU16(e + 4, 0xFFFE);
    }
}

}  // namespace

// [MS-XLS] 2.4.178 NAME: a workbook-wide name for a 3-D area (ptgArea3d).
// Names of Latin-1 characters are stored 8-bit, others as UTF-16.
void writeName(TcxRecordChain& c, const TcxNameSpec& n, int sheetCount) {
    const std::u16string name = utf8ToUtf16(n.name);
    if (name.size() > kMaxNameLength)
        throw EcxWorkbookLimit(WriterLimit::NameLength, n.name, std::to_string(name.size()));
    bool wide = false;
    for (char16_t ch : name) wide = wide || ch > 0xFF;
    const std::size_t m = name.size(), chars = wide ? 2 * m : m;
    std::uint8_t* d = c.append(rid::kName, 26 + chars);
    storeU16(d + 0, n.options);
    d[3] = static_cast<std::uint8_t>(m);
    storeU16(d + 4, 11);
    d[14] = wide ? 1 : 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (wide) storeU16(d + 15 + 2 * i, name[i]);
        else d[15 + i] = static_cast<std::uint8_t>(name[i]);
    }
    std::uint8_t* f = d + 15 + chars;
    storeU16(f + 1, static_cast<std::uint16_t>(n.sheet >= 0 && n.sheet < sheetCount ? n.sheet : 0));
    if (n.left < 0) {
        f[0] = 0x3D;  // ptgAreaErr3d: a name whose cells were deleted (#REF!); the area bytes stay 0
        return;
    }
    f[0] = 0x3B;
    storeU16(f + 3, static_cast<std::uint16_t>(n.top));
    storeU16(f + 5, static_cast<std::uint16_t>(n.bottom));
    storeU16(f + 7, static_cast<std::uint16_t>(n.left & 0xFF));
    storeU16(f + 9, static_cast<std::uint16_t>(n.right & 0xFF));
}

// The globals substream up to (not including) the shared strings and EOF.
TcxRecordChain TcxExcelFileWriter::BuildGlobals() const {
    TcxRecordChain c;
    writeBof(c.append(rid::kBof, 16), 0x0005);
    writeTabId(c, sheets_.size());
    writeWindow1(c, activeSheet());
    if (date1904_) writeDateMode(c);
    for (const auto& font : fontRecords()) c.append(rid::kFont, font);
    formats_.forEach([&](const TcxRecordNode& r) { c.append(r.identifier, r.data); });
    for (const auto& xf : xfRecords()) c.append(rid::kXf, xf);
    if (hasPalette_) {
        writePalette(c, palette_);
        writeStyles(c);
    }
    for (const auto& s : sheets_) writeBoundSheet(c, *s);
    writeSupBook(c, sheets_.size());
    if (!externalFunctions_.empty()) writeAddInFunctions(c, externalFunctions_);
    writeExternSheet(c, sheets_.size(), !externalFunctions_.empty());
    globalsTail_.forEach([&](const TcxRecordNode& r) { c.append(r.identifier, r.data); });
    return c;
}

void TcxExcelFileWriter::AssignPalette(std::span<const std::uint32_t, 56> colours) {
    std::copy(colours.begin(), colours.end(), palette_.begin());
    hasPalette_ = true;
}

void TcxExcelFileWriter::SetProtection(int sheetIndex, bool isProtected) {
    TcxRecordChain& c = sheetIndex < 0 ? globalsTail_ : SelectSheet(sheetIndex).chain;
    storeU16(c.append(rid::kProtect, 2), isProtected ? 1 : 0);
}

// [MS-XLS] 2.4.126 FORMAT: the code with 8-bit characters when all are
// Latin-1, else as UTF-16.
void TcxExcelFileWriter::AddFormat(std::uint16_t index, std::string_view code) {
    const std::u16string text = utf8ToUtf16(code);
    if (text.size() > kMaxFormatLength)
        throw EcxWorkbookLimit(WriterLimit::FormatLength, std::string(code), std::to_string(text.size()));
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t ch) { return ch > 0xFF; });
    std::uint8_t* d = formats_.append(rid::kFormat, 5 + text.size() * (wide ? 2 : 1));
    storeU16(d, index);
    storeU16(d + 2, static_cast<std::uint16_t>(text.size()));
    d[4] = wide ? 1 : 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (wide) storeU16(d + 5 + 2 * i, text[i]);
        else d[5 + i] = static_cast<std::uint8_t>(text[i]);
    }
}

void TcxExcelFileWriter::AddName(const TcxNameSpec& definition) { writeName(globalsTail_, definition, sheetCount_); }

}  // namespace gridmont::biff
