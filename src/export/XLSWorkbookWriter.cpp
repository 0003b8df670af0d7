// SaveAndClose of the .xls provider: cell styles into FONT and XF records and
// palette colours, the exact size of the workbook stream, then the compound
// document's header block and every record, each written once:
//
//   globals:   BOF, TABID, WINDOW1, FONT x 5, the FONT list, XF x 17, the XF
//              list, PALETTE, STYLE x 6, BOUNDSHEET, SST/CONTINUE/EXTSST,
//              SUPBOOK, EXTERNSHEET, EOF
//   worksheet: BOF, DIMENSIONS, WINDOW2, the COLINFO and ROW lists, every
//              cell column by column (BLANK cells included), MERGEDCELLS, EOF
//
// The file ends on a whole sector, as the container layout wants.
#include "biff/records/RecordIds.h"
#include "common/AtomicSave.h"
#include "common/LittleEndian.h"
#include "common/Utf8.h"
#include "export/ExportErrors.h"
#include "export/XLSExportProvider.h"
#include "storage/WorkBookWriter.h"

#include <algorithm>
#include <array>
#include <limits>

namespace gridmont::gridexport {

namespace {

// Fixed records, identifier and length first.
constexpr std::array<std::uint8_t, 20> kBofGlobals = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x05, 0x00, 0xBB, 0x0D,
                                                      0xCC, 0x07, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 20> kBofWorksheet = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x10, 0x00, 0xBB, 0x0D,
                                                        0xCC, 0x07, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 6> kTabId = {0x3D, 0x01, 0x02, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 22> kWindow1 = {0x3D, 0x00, 0x12, 0x00, 0xE0, 0x01, 0x69, 0x00, 0xCC, 0x42, 0x7F,
                                                   0x26, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x58, 0x02};
constexpr std::array<std::uint8_t, 30> kFontArial = {0x31, 0x00, 0x1A, 0x00, 0xC8, 0x00, 0x00, 0x00, 0xFF, 0x7F,
                                                     0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01,
                                                     'A',  0x00, 'r',  0x00, 'i',  0x00, 'a',  0x00, 'l',  0x00};
constexpr std::array<std::uint8_t, 48> kStyles = {
    0x93, 0x02, 0x04, 0x00, 0x10, 0x80, 0x03, 0xFF, 0x93, 0x02, 0x04, 0x00, 0x11, 0x80, 0x06, 0xFF,
    0x93, 0x02, 0x04, 0x00, 0x12, 0x80, 0x04, 0xFF, 0x93, 0x02, 0x04, 0x00, 0x13, 0x80, 0x07, 0xFF,
    0x93, 0x02, 0x04, 0x00, 0x00, 0x80, 0x00, 0xFF, 0x93, 0x02, 0x04, 0x00, 0x14, 0x80, 0x05, 0xFF};
constexpr std::array<std::uint8_t, 8> kSupBook = {0xAE, 0x01, 0x04, 0x00, 0x01, 0x00, 0x01, 0x04};
constexpr std::array<std::uint8_t, 12> kExternSheet = {0x17, 0x00, 0x08, 0x00, 0x01, 0x00,
                                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 4> kEof = {0x0A, 0x00, 0x00, 0x00};

constexpr std::size_t kFixedFonts = 5;
constexpr std::size_t kFixedXfs = 17;
constexpr std::size_t kXfLength = 20;
constexpr std::size_t kPaletteRecord = 4 + 2 + 56 * 4;
constexpr std::size_t kMergesPerRecord = 1024;
// The fixed records of both substreams (BOUNDSHEET without its name).
constexpr std::size_t kGlobalsFixed = kBofGlobals.size() + kTabId.size() + kWindow1.size() +
                                      kFixedFonts * kFontArial.size() + kFixedXfs * (4 + kXfLength) + kPaletteRecord +
                                      kStyles.size() + 12 + kSupBook.size() + kExternSheet.size() + kEof.size();
constexpr std::size_t kSheetFixed = kBofWorksheet.size() + 18 + 22 + kEof.size();
static_assert(kGlobalsFixed + kSheetFixed == 984);

// The fixed XF records: font, type and protection, used-attribute byte
// (format 43 for XF 16); no borders, pattern colours 64 and 65, bottom aligned.
std::array<std::uint8_t, kXfLength> fixedXf(std::size_t i) {
    std::array<std::uint8_t, kXfLength> x{};
    const std::uint16_t font = i == 1 || i == 2 || i == 16 ? 1 : i == 3 || i == 4 ? 2 : 0;
    storeU16(x.data(), font);
    storeU16(x.data() + 2, i == 16 ? 43 : 0);
    storeU16(x.data() + 4, i == 15 ? 0x0001 : 0xFFF5);
    x[6] = 0x20;
    x[9] = i == 0 || i == 15 ? 0x00 : i == 16 ? 0xF8 : 0xF4;
    storeU16(x.data() + 18, 0x20C0);
    return x;
}

// Built-in number formats of the pending kinds: general, date and time,
// date, time, currency. Currency takes format 7 ("$#,##0.00_);($#,##0.00)"):
// format 5 has no decimals and would show $3.25 as $3.
constexpr std::uint16_t kFormatIds[] = {0, 22, 14, 21, 7};

}  // namespace

// Counts what goes to the stream, so that the size computed first is checked.
class TcxXLSExportProvider::RecordOut {
public:
    explicit RecordOut(std::ostream& out) : out_(out) {}
    void bytes(const void* p, std::size_t n) {
        out_.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
        written_ += n;
    }
    template <std::size_t N>
    void bytes(const std::array<std::uint8_t, N>& a) {
        bytes(a.data(), N);
    }
    void record(std::uint16_t id, const std::vector<std::uint8_t>& data) {
        std::uint8_t header[4];
        storeU16(header, id);
        storeU16(header + 2, static_cast<std::uint16_t>(data.size()));
        bytes(header, 4);
        bytes(data.data(), data.size());
    }
    void counted(std::size_t n) { written_ += n; }  // bytes the caller wrote itself
    std::size_t written() const { return written_; }
    std::ostream& stream() { return out_; }

private:
    std::ostream& out_;
    std::size_t written_ = 0;
};

namespace {

std::size_t recordBytes(TcxCellKind kind, std::size_t labelChars, bool wide) {
    switch (kind) {
    case TcxCellKind::Blank: return 4 + 6;
    case TcxCellKind::BoolErr: return 4 + 8;
    case TcxCellKind::Label: return 4 + 9 + labelChars * (wide ? 2 : 1);
    case TcxCellKind::LabelSst: return 4 + 10;
    default: return 4 + 14;  // NUMBER and the kinds written as NUMBER
    }
}

}  // namespace

// --- colours, fonts, XF ---------------------------------------------------------

// The palette index of a colour; a new colour takes the highest free slot
// (PaletteTop). Black text and window-coloured fills are automatic.
std::uint16_t TcxXLSExportProvider::ColorIndex(std::uint32_t color, Use use) {
    if (use == Use::Font && color == 0) return 0x7FFF;
    if (use == Use::Fill && color == kSystemColors.window) return 64;
    if (use == Use::Border && color == 0) return 64;
    for (int i = 55; i >= 0; --i) {
        if (palette_[static_cast<std::size_t>(i)] != color) continue;
        if (i > paletteTop_) return static_cast<std::uint16_t>(i + 8);
        if (i != paletteTop_)
            std::swap(palette_[static_cast<std::size_t>(i)], palette_[static_cast<std::size_t>(paletteTop_)]);
        return static_cast<std::uint16_t>(8 + paletteTop_--);
    }
    if (paletteTop_ >= 0) {
        palette_[static_cast<std::size_t>(paletteTop_)] = color;
        return static_cast<std::uint16_t>(8 + paletteTop_--);
    }
    return use == Use::Font ? 0x7FFF : 64;
}

// [MS-XLS] 2.4.122 Font; the index follows the five fixed fonts (BIFF8 has
// no font 4).
int TcxXLSExportProvider::BuildFontRecord(const TcxExportCellStyle& style) {
    const std::u16string name = utf8ToUtf16(style.fontName());
    std::vector<std::uint8_t> data(16 + 2 * name.size(), 0);
    // Heights outside 1..409 points are not valid in a FONT record. (The
    // packed field is copied first: a reference to it would be misaligned.)
    const std::int32_t points = style.FontSize;
    storeU16(data.data(), static_cast<std::uint16_t>(std::clamp(points, 1, 409) * 20));
    storeU16(data.data() + 2, static_cast<std::uint16_t>(((style.FontStyle & kFontItalic) ? 2 : 0) |
                                                         ((style.FontStyle & kFontStrikeOut) ? 8 : 0)));
    storeU16(data.data() + 4, ColorIndex(style.FontColor, Use::Font));
    storeU16(data.data() + 6, (style.FontStyle & kFontBold) ? 700 : 400);
    data[10] = (style.FontStyle & kFontUnderline) ? 1 : 0;
    data[12] = static_cast<std::uint8_t>(style.FontCharset);
    data[14] = static_cast<std::uint8_t>(name.size());
    data[15] = 1;
    for (std::size_t i = 0; i < name.size(); ++i)
        storeU16(data.data() + 16 + 2 * i, static_cast<std::uint16_t>(name[i]));
    return fonts_.AddUnique(data.data(), data.size()) + 6;
}

std::uint16_t TcxXLSExportProvider::BuildXFRecord(int styleIndex, int col, int row, bool merged) {
    NumberFormat format = kGeneral;
    if (col >= 0 && row >= 0 && col < columnCount_ && row < rowCount_) {
        const TcxCellKind kind = cells_.kind(col, row);
        if (kind >= TcxCellKind::DateTime) {
            format = static_cast<NumberFormat>(kDateTimeFormat +
                                               (static_cast<int>(kind) - static_cast<int>(TcxCellKind::DateTime)));
            cells_.setKind(col, row, TcxCellKind::Number);
        }
    }
    return xfFor(styleIndex, format, merged);
}

// [MS-XLS] 2.4.353 XF: a cell XF made from fixed XF 15 and the style.
// Building is memoised by (style, format, merged): the palette only ever
// grows, so a style gives the same XF every time.
std::uint16_t TcxXLSExportProvider::xfFor(int styleIndex, NumberFormat format, bool merged) {
    const bool known = styleIndex >= 0 && styleIndex < styles_->Count();
    const std::size_t key = known ? (static_cast<std::size_t>(styleIndex) * kFormats + format) * 2 + merged : 0;
    if (known && key < xfMemo_.size() && xfMemo_[key] != 0) return xfMemo_[key];

    const TcxExportCellStyle style = styleAt(styleIndex);
    std::array<std::uint8_t, kXfLength> x = fixedXf(15);
    storeU16(x.data(), static_cast<std::uint16_t>(BuildFontRecord(style)));
    storeU16(x.data() + 2, kFormatIds[format]);
    x[9] = 0xFC;
    x[6] = static_cast<std::uint8_t>((static_cast<int>(style.AlignText) + 1) | 0x08);  // alc, fWrap, top
    x[8] = merged ? 0x20 : 0x00;                                                       // fMergeCell
    std::uint32_t lines = 0, colours = 0;
    struct Side {
        std::size_t border;
        int styleShift;   // dg bits in the first dword
        int colourShift;  // icv bits in the first (left, right) or second (top, bottom) dword
        bool second;
    };
    constexpr Side kSides[] = {
        {kBorderLeft, 0, 16, false}, {kBorderRight, 4, 23, false}, {kBorderUp, 8, 0, true}, {kBorderDown, 12, 7, true}};
    for (const Side& s : kSides) {
        const TcxExportCellBorder b = style.Borders[s.border];
        if (b.IsDefault || b.Width <= 0) continue;
        const std::uint32_t line = b.Width == 1 ? 1 : b.Width == 2 ? 2 : 5;
        const std::uint32_t icv = ColorIndex(b.Color, Use::Border) & 0x7F;
        lines |= line << s.styleShift;
        if (s.second) colours |= icv << s.colourShift;
        else lines |= icv << s.colourShift;
    }
    std::uint16_t pattern = 0x20C0;  // icvFore 64, icvBack 65
    if (style.BrushStyle != TcxBrushStyle::Clear) {
        const std::uint16_t fore = ColorIndex(style.BrushBkColor, Use::Fill) & 0x7F;
        const std::uint32_t fls = fore == 64 ? 0 : static_cast<std::uint32_t>(style.BrushStyle);
        colours |= fls << 26;
        pattern = static_cast<std::uint16_t>(fore | 65 << 7);
    }
    storeU32(x.data() + 10, lines);
    storeU32(x.data() + 14, colours);
    storeU16(x.data() + 18, pattern);
    const int index = xfs_.AddUnique(x.data(), x.size()) + static_cast<int>(kFixedXfs);
    if (index > 0xFFFF) throw EcxExportData(ExportDataErrc::WriteFailed, {}, "more than 65,535 cell formats");
    const auto xf = static_cast<std::uint16_t>(index);
    if (known) {
        if (key >= xfMemo_.size()) xfMemo_.resize(key + 1 + kFormats * 2 * 16, 0);
        xfMemo_[key] = xf;
    }
    if (merged) {
        const std::size_t slot = xf - kFixedXfs;
        if (slot >= mergedXfStyle_.size()) mergedXfStyle_.resize(slot + 1, 0);
        mergedXfStyle_[slot] = known ? styleIndex : 0;
    }
    return xf;
}

// Every cell's style field becomes an XF index, in cache order. A merged
// cell has its XF already; when a date, time or currency value was put in
// it afterwards, it gets the same XF with that number format, so the value
// shows as a date or an amount rather than a bare number.
void TcxXLSExportProvider::ResolveCellStyles() {
    if (resolved_) return;
    resolved_ = true;
    const int rows = std::max(rowCount_, 0);
    for (int col = 0; col < std::max(columnCount_, 0); ++col)
        for (int b = 0; b < cells_.blocksPerColumn(); ++b) {
            TcxXLSCellsData::Block* block = cells_.block(col, b);
            if (!block) {
                if (blankXf_ == 0) blankXf_ = xfFor(0, kGeneral, false);
                continue;
            }
            const int n = std::min(TcxXLSCellsData::kBlockRows, rows - b * TcxXLSCellsData::kBlockRows);
            for (int r = 0; r < n; ++r) {
                const auto kind = static_cast<TcxCellKind>(block->kind[r] & ~TcxXLSCellsData::kMergedMark);
                const bool merged = (block->kind[r] & TcxXLSCellsData::kMergedMark) != 0;
                NumberFormat format = kGeneral;
                if (kind >= TcxCellKind::DateTime) {
                    format = static_cast<NumberFormat>(
                        kDateTimeFormat + (static_cast<int>(kind) - static_cast<int>(TcxCellKind::DateTime)));
                    block->kind[r] = static_cast<std::uint8_t>((block->kind[r] & TcxXLSCellsData::kMergedMark) |
                                                               static_cast<std::uint8_t>(TcxCellKind::Number));
                }
                if (merged) {
                    if (format != kGeneral && block->style[r] >= kFixedXfs) {
                        std::array<std::uint8_t, kXfLength> x{};
                        std::copy_n(xfs_.Data(block->style[r] - static_cast<int>(kFixedXfs)), kXfLength, x.begin());
                        storeU16(x.data() + 2, kFormatIds[format]);
                        const int index = xfs_.AddUnique(x.data(), x.size()) + static_cast<int>(kFixedXfs);
                        if (index > 0xFFFF)
                            throw EcxExportData(ExportDataErrc::WriteFailed, {}, "more than 65,535 cell formats");
                        block->style[r] = static_cast<std::uint16_t>(index);
                    }
                    continue;
                }
                const std::uint16_t field = block->style[r];
                block->style[r] = xfFor(field <= kFirstStyleField ? 0 : field - kFirstStyleField, format, false);
            }
        }
}

// --- size and writing ----------------------------------------------------------

std::size_t TcxXLSExportProvider::WorkbookStreamSize() const {
    std::size_t cells = 0;
    const int rows = std::max(rowCount_, 0);
    for (int col = 0; col < std::max(columnCount_, 0); ++col)
        for (int b = 0; b < cells_.blocksPerColumn(); ++b) {
            const int n = std::min(TcxXLSCellsData::kBlockRows, rows - b * TcxXLSCellsData::kBlockRows);
            const TcxXLSCellsData::Block* block = cells_.block(col, b);
            if (!block) {
                cells += static_cast<std::size_t>(n) * recordBytes(TcxCellKind::Blank, 0, false);
                continue;
            }
            for (int r = 0; r < n; ++r) {
                const auto kind = static_cast<TcxCellKind>(block->kind[r] & ~TcxXLSCellsData::kMergedMark);
                if (kind == TcxCellKind::Label) {
                    const std::uint8_t* p = labels_.data() + block->value[r];
                    cells += recordBytes(kind, loadU16(p), p[2] != 0);
                } else {
                    cells += recordBytes(kind, 0, false);
                }
            }
        }
    const std::size_t m = merges_.size();
    const std::size_t merges = m == 0 ? 0 : 8 * m + 6 * ((m + kMergesPerRecord - 1) / kMergesPerRecord);
    return xfs_.Size() + fonts_.Size() + 2 * sheetName_.size() + sst_.Size() + colInfo_.Size() + rowList_.Size() +
           cells + kGlobalsFixed + kSheetFixed + merges;
}

void TcxXLSExportProvider::SaveAndClose() {
    if (saved_) throw EcxExportData(ExportDataErrc::WriteFailed, {}, "the file was written already");
    ResolveCellStyles();
    const std::size_t size = WorkbookStreamSize();
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw EcxExportData(ExportDataErrc::WriteFailed, {},
                            "the workbook stream would take " + std::to_string(size) + " bytes");
    saveAtomically(FileName(), [&](std::ostream& out) {
        try {
            storage::TcxWorkBookWriter().WriteDocument(static_cast<std::int32_t>(size), out);
        } catch (const storage::EcxExcelDataWriter& e) {
            throw EcxExportData(ExportDataErrc::WriteFailed, {}, e.detail());
        }
        RecordOut records(out);
        writeStream(records);
        if (records.written() != size)
            throw EcxExportData(ExportDataErrc::WriteFailed, {},
                                "wrote " + std::to_string(records.written()) + " bytes of " + std::to_string(size));
        // The last sector is filled up: a file that ends inside a sector is
        // reported as damaged by other readers (xlrd: "file size not 512 +
        // multiple of sector size"; olefile: "incomplete OLE sector").
        const std::vector<char> padding(
            static_cast<std::size_t>(storage::TcxWorkBookWriter::PaddingSize(static_cast<std::int32_t>(size))), 0);
        out.write(padding.data(), static_cast<std::streamsize>(padding.size()));
    });
    saved_ = true;
}

void TcxXLSExportProvider::writeStream(RecordOut& out) {
    const std::size_t nameChars = sheetName_.size();
    // Where the records before the SST end, and the worksheet's BOF.
    const std::size_t sstPosition = kBofGlobals.size() + kTabId.size() + kWindow1.size() +
                                    kFixedFonts * kFontArial.size() + fonts_.Size() + kFixedXfs * (4 + kXfLength) +
                                    xfs_.Size() + kPaletteRecord + kStyles.size() + 12 + 2 * nameChars;
    const std::size_t sheetPosition = sstPosition + sst_.Size() + kSupBook.size() + kExternSheet.size() + kEof.size();

    // Globals
    out.bytes(kBofGlobals);
    out.bytes(kTabId);
    out.bytes(kWindow1);
    for (std::size_t i = 0; i < kFixedFonts; ++i) out.bytes(kFontArial);
    fonts_.Write(out.stream());
    out.counted(fonts_.Size());
    for (std::size_t i = 0; i < kFixedXfs; ++i) {
        const auto x = fixedXf(i);
        const std::uint8_t header[4] = {0xE0, 0x00, kXfLength, 0x00};
        out.bytes(header, 4);
        out.bytes(x);
    }
    xfs_.Write(out.stream());
    out.counted(xfs_.Size());
    {
        std::vector<std::uint8_t> data;
        appendU16(data, 56);
        for (std::uint32_t c : palette_) appendU32(data, c);
        out.record(biff::rid::kPalette, data);
    }
    out.bytes(kStyles);
    {
        // [MS-XLS] 2.4.28 BoundSheet8: a visible worksheet.
        std::vector<std::uint8_t> data;
        appendU32(data, static_cast<std::uint32_t>(sheetPosition));
        appendU16(data, 0);
        appendU8(data, static_cast<std::uint8_t>(nameChars));
        appendU8(data, 1);
        for (char16_t c : sheetName_) appendU16(data, static_cast<std::uint16_t>(c));
        out.record(biff::rid::kBoundSheet, data);
    }
    sst_.Write(out.stream(), static_cast<std::uint32_t>(sstPosition));
    out.counted(sst_.Size());
    out.bytes(kSupBook);
    out.bytes(kExternSheet);
    out.bytes(kEof);

    // Worksheet
    out.bytes(kBofWorksheet);
    {
        // [MS-XLS] 2.4.90 Dimensions
        std::vector<std::uint8_t> data;
        appendU32(data, 0);
        appendU32(data, static_cast<std::uint32_t>(std::max(rowCount_, 0)));
        appendU16(data, 0);
        appendU16(data, static_cast<std::uint16_t>(std::max(columnCount_, 0)));
        appendU16(data, 0);
        out.record(biff::rid::kDimensions, data);
    }
    {
        // [MS-XLS] 2.4.346 Window2: grid lines shown or not, header colour 64.
        std::vector<std::uint8_t> data(18, 0);
        storeU16(data.data(), gridLines_ ? 0x06B6 : 0x06B4);
        storeU16(data.data() + 6, 0x0040);
        out.record(biff::rid::kWindow2, data);
    }
    colInfo_.Write(out.stream());
    out.counted(colInfo_.Size());
    rowList_.Write(out.stream());
    out.counted(rowList_.Size());
    writeCells(out);
    for (std::size_t first = 0; first < merges_.size(); first += kMergesPerRecord) {
        // [MS-XLS] 2.4.168 MergeCells
        const std::size_t count = std::min(kMergesPerRecord, merges_.size() - first);
        std::vector<std::uint8_t> data;
        appendU16(data, static_cast<std::uint16_t>(count));
        for (std::size_t i = first; i < first + count; ++i) {
            appendU16(data, merges_[i].firstRow);
            appendU16(data, merges_[i].lastRow);
            appendU16(data, merges_[i].firstCol);
            appendU16(data, merges_[i].lastCol);
        }
        out.record(biff::rid::kMergedCells, data);
    }
    out.bytes(kEof);
}

// Every cell of the sheet, column by column, each column from the top, as
// BLANK, BOOLERR, NUMBER, LABEL or LABELSST. Records are gathered in a
// buffer and handed to the stream in large writes.
void TcxXLSExportProvider::writeCells(RecordOut& out) const {
    std::vector<std::uint8_t> buf;
    buf.reserve(64 * 1024);
    auto flush = [&] {
        out.bytes(buf.data(), buf.size());
        buf.clear();
    };
    auto head = [&buf](std::uint16_t id, std::size_t length, int row, int col, std::uint16_t xf) {
        const std::size_t at = buf.size();
        buf.resize(at + 10);
        std::uint8_t* p = buf.data() + at;
        storeU16(p, id);
        storeU16(p + 2, static_cast<std::uint16_t>(length));
        storeU16(p + 4, static_cast<std::uint16_t>(row));
        storeU16(p + 6, static_cast<std::uint16_t>(col));
        storeU16(p + 8, xf);
    };
    const int rows = std::max(rowCount_, 0);
    for (int col = 0; col < std::max(columnCount_, 0); ++col)
        for (int b = 0; b < cells_.blocksPerColumn(); ++b) {
            const int first = b * TcxXLSCellsData::kBlockRows;
            const int n = std::min(TcxXLSCellsData::kBlockRows, rows - first);
            const TcxXLSCellsData::Block* block = cells_.block(col, b);
            for (int r = 0; r < n; ++r) {
                const int row = first + r;
                if (!block) {
                    head(biff::rid::kBlank, 6, row, col, blankXf_);
                    continue;
                }
                const auto kind = static_cast<TcxCellKind>(block->kind[r] & ~TcxXLSCellsData::kMergedMark);
                const std::uint16_t xf = block->style[r];
                const std::uint64_t value = block->value[r];
                switch (kind) {
                case TcxCellKind::Blank: head(biff::rid::kBlank, 6, row, col, xf); break;
                case TcxCellKind::BoolErr:
                    head(biff::rid::kBoolErr, 8, row, col, xf);
                    buf.push_back(static_cast<std::uint8_t>(value));
                    buf.push_back(0);
                    break;
                case TcxCellKind::Label: {
                    const std::uint8_t* p = labels_.data() + value;
                    const std::size_t bytes = 3 + std::size_t{loadU16(p)} * (p[2] ? 2 : 1);
                    head(biff::rid::kLabel, 6 + bytes, row, col, xf);
                    buf.insert(buf.end(), p, p + bytes);
                    break;
                }
                case TcxCellKind::LabelSst:
                    head(biff::rid::kLabelSst, 10, row, col, xf);
                    appendU32(buf, static_cast<std::uint32_t>(value));
                    break;
                default:
                    head(fileRecordId(kind), 14, row, col, xf);
                    for (int i = 0; i < 8; ++i) buf.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
                    break;
                }
                if (buf.size() >= 60 * 1024) flush();
            }
            if (buf.size() >= 60 * 1024) flush();
        }
    flush();
}

}  // namespace gridmont::gridexport
