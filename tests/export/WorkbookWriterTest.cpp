// SaveAndClose at record level: the fixed records byte for byte, the record
// order, stream size and container layout, FONT and XF records from styles,
// the palette, shared strings and MERGEDCELLS.
#include "ExportFixture.h"

#include "common/LittleEndian.h"
#include "export/ExportErrors.h"
#include "storage/WorkBookWriter.h"

#include <sstream>

using namespace gridmont;
using namespace gridmont::gridexport;
using namespace gridmont::gridexport::test;
using biff::test::Expect;

namespace {

std::vector<std::uint8_t> hex(std::initializer_list<unsigned> bytes) { return {bytes.begin(), bytes.end()}; }

TcxExportCellStyle fillStyle(std::uint32_t colour) {
    TcxExportCellStyle s = defaultExportCellStyle();
    s.BrushBkColor = colour;
    return s;
}

// XF fields.
unsigned xfFont(const Rec& x) { return x.u16(0); }
unsigned xfFormat(const Rec& x) { return x.u16(2); }
unsigned xfFillPattern(const Rec& x) { return x.u32(14) >> 26; }
unsigned xfFore(const Rec& x) { return x.u16(18) & 0x7F; }

}  // namespace

TEST(XlsWriter, RecordsOfTheSmallestWorkbook) {
    TempDir dir;
    const auto recs = exportRecords(
        dir, [](TcxXLSExportProvider& p) { p.SetSheetSize(1, 1, false); }, "Tiny.xls");
    std::vector<Expect> want = {{"BOF", 16}, {"TABID", 2}, {"WINDOW1", 18}};
    biff::test::repeat(want, {"FONT", 26}, 5);
    want.push_back({"FONT", 16 + 2 * 6});  // Tahoma, the default style's font
    biff::test::repeat(want, {"XF", 20}, 18);
    for (Expect e : std::vector<Expect>{{"PALETTE", 226}}) want.push_back(e);
    biff::test::repeat(want, {"STYLE", 4}, 6);
    for (Expect e : std::vector<Expect>{{"BOUNDSHEET", 8 + 2 * 4},
                                        {"SUPBOOK", 4},
                                        {"EXTERNSHEET", 8},
                                        {"EOF", 0},
                                        {"BOF", 16},
                                        {"DIMENSIONS", 14},
                                        {"WINDOW2", 18},
                                        {"BLANK", 6},
                                        {"EOF", 0}})
        want.push_back(e);
    EXPECT_TRUE(biff::test::sameSequence(recs, want));

    // Fixed records, byte for byte.
    EXPECT_EQ(recs[0].data, hex({0x00, 0x06, 0x05, 0x00, 0xBB, 0x0D, 0xCC, 0x07, 0, 0, 0, 0, 0x06, 0, 0, 0}));
    EXPECT_EQ(recs[2].data,
              hex({0xE0, 0x01, 0x69, 0x00, 0xCC, 0x42, 0x7F, 0x26, 0x38, 0x00, 0, 0, 0, 0, 0x01, 0x00, 0x58, 0x02}));
    EXPECT_EQ(recs[3].data, hex({0xC8, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x90, 0x01, 0, 0,   0, 0,   0,
                                 0,    0x05, 0x01, 'A',  0,    'r',  0,    'i',  0, 'a', 0, 'l', 0}));
    EXPECT_EQ(recs[9].data,
              hex({0, 0, 0, 0, 0xF5, 0xFF, 0x20, 0, 0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20}));  // XF 0
    EXPECT_EQ(recs[24].data,
              hex({0, 0, 0, 0, 0x01, 0x00, 0x20, 0, 0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20}));  // XF 15
    EXPECT_EQ(recs[25].data,
              hex({1, 0, 43, 0, 0xF5, 0xFF, 0x20, 0, 0, 0xF8, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20}));  // XF 16
    const auto styles = biff::test::only(recs, 0x0293);
    EXPECT_EQ(styles[0].data, hex({0x10, 0x80, 0x03, 0xFF}));
    EXPECT_EQ(styles[5].data, hex({0x14, 0x80, 0x05, 0xFF}));
    const auto sheet = biff::test::only(recs, 0x0085)[0];
    EXPECT_EQ(sheet.data[6], 4);
    EXPECT_EQ(sheet.data[7], 1);
    EXPECT_EQ(sheet.u16(8), u'T');
    // BOUNDSHEET points at the worksheet's BOF.
    EXPECT_EQ(recs[38].id, 0x0809);
    EXPECT_EQ(sheet.u32(0), recs[38].offset);
    const auto dims = biff::test::only(recs, 0x0200)[0];
    EXPECT_EQ(dims.data, hex({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(biff::test::only(recs, 0x023E)[0].data,
              hex({0xB4, 0x06, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The blank cell has the default style's XF: 17, the first built.
    EXPECT_EQ(cellRecord(recs, 0, 0)->u16(4), 17);
}

TEST(XlsWriter, StreamSizeAndContainer) {
    // Stream sizes around the small/large boundary and a stream of 125
    // sectors (two FAT sectors, the second unused).
    // A sheet of `rows` blank cells whose first holds a text of n characters
    // (a LABEL of 13 + n bytes instead of a BLANK of 10).
    auto save = [](const std::string& path, int rows, std::size_t n) {
        TcxXLSExportProvider p(path);
        p.SetSheetSize(1, rows, false);
        p.PutText(0, 0, std::string(n, 'x'));
        p.SaveAndClose();
        return workbookStream(readFile(path)).size();
    };
    for (const std::size_t target : {std::size_t{4095}, std::size_t{4096}, std::size_t{125 * 512}}) {
        TempDir dir;
        const std::string path = dir.file("size.xls");
        const int rows = static_cast<int>((target - 1200) / 10);
        const std::size_t n = 1 + target - save(path, rows, 1);
        ASSERT_LE(n, 255u);
        const std::size_t size = save(path, rows, n);
        ASSERT_EQ(size, target);
        const auto file = readFile(path);
        std::ostringstream block;
        storage::TcxWorkBookWriter().WriteDocument(static_cast<std::int32_t>(size), block);
        const std::string head = block.str();
        EXPECT_EQ(head.size(),
                  target < 4096 ? 2048u : storage::TcxWorkBookWriter::BlockSize(static_cast<std::int32_t>(size)));
        // The stream, then zeros to the end of its last sector.
        ASSERT_EQ(file.size(), head.size() + (size + 511) / 512 * 512);
        EXPECT_TRUE(std::all_of(file.begin() + static_cast<std::ptrdiff_t>(head.size() + size), file.end(),
                                [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(std::string(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(head.size())), head)
            << "header block differs for " << target;
        EXPECT_EQ(workbookStream(file).size(), size);
        biff::test::parseRecords(workbookStream(file));
        if (target == 125 * 512) {
            // F = ceil((125 + 3) / 127) = 2; the second FAT sector (sector 2) is all free.
            EXPECT_EQ(loadU32(file.data() + 44), 2u);
            for (std::size_t i = 0; i < 128; ++i) EXPECT_EQ(loadU32(file.data() + 3 * 512 + 4 * i), 0xFFFFFFFFu);
        }
    }
}

TEST(XlsWriter, MergedCellsSplitAt1024) {
    for (const int ranges : {1024, 1025}) {
        TempDir dir;
        const auto recs = exportRecords(dir, [&](TcxXLSExportProvider& p) {
            p.SetSheetSize(2, ranges, false);
            for (int r = 0; r < ranges; ++r) p.ApplyStyleSpan(0, r, 1, 2, 0);
        });
        const auto merges = biff::test::only(recs, 0x00E5);
        ASSERT_EQ(merges.size(), ranges == 1024 ? 1u : 2u);
        EXPECT_EQ(merges[0].u16(0), 1024);
        EXPECT_EQ(merges[0].data.size(), 2u + 8 * 1024);
        EXPECT_EQ(merges[0].u16(2 + 8 * 1023), 1023);  // first row of the last entry
        if (ranges == 1025) {
            EXPECT_EQ(merges[1].u16(0), 1);
            EXPECT_EQ(merges[1].data, hex({1, 0, 0, 4, 0, 4, 0, 0, 1, 0}));
        }
    }
}

TEST(XlsWriter, FontsAndFillsFromStyles) {
    TempDir dir;
    const auto recs = exportRecords(dir, [](TcxXLSExportProvider& p) {
        p.SetSheetSize(3, 1, false);
        TcxExportCellStyle window = defaultExportCellStyle();  // black text on the window colour
        TcxExportCellStyle bold = fillStyle(rgb(255, 255, 225));
        bold.setFontName("Arial Narrow");
        bold.FontStyle = gridexport::kFontBold | gridexport::kFontItalic | gridexport::kFontUnderline;
        bold.FontSize = 10;
        bold.FontColor = rgb(0, 0, 128);
        TcxExportCellStyle clear = defaultExportCellStyle();
        clear.BrushStyle = TcxBrushStyle::Clear;
        clear.BrushBkColor = rgb(1, 2, 3);
        p.ApplyStyle(0, 0, p.AddStyle(window));
        p.ApplyStyle(1, 0, p.AddStyle(bold));
        p.ApplyStyle(2, 0, p.AddStyle(clear));
    });
    const Rec& a = *xfRecord(recs, cellRecord(recs, 0, 0)->u16(4));
    EXPECT_EQ(xfFillPattern(a), 0u);  // the window colour: no fill
    EXPECT_EQ(xfFore(a), 64u);
    const auto fonts = biff::test::only(recs, 0x0031);
    const Rec& tahoma = fonts[5];
    EXPECT_EQ(tahoma.u16(4), 0x7FFF);  // black text: automatic
    EXPECT_EQ(tahoma.u16(0), 160);
    EXPECT_EQ(tahoma.u16(6), 400);
    const Rec& b = *xfRecord(recs, cellRecord(recs, 1, 0)->u16(4));
    EXPECT_EQ(xfFillPattern(b), 1u);
    EXPECT_EQ(paletteColour(recs, xfFore(b)), rgb(255, 255, 225));
    EXPECT_EQ(b.u16(18) >> 7 & 0x7F, 65);
    EXPECT_EQ(paletteColour(recs, b.u32(10) >> 16 & 0x7F), kSystemColors.buttonShadow);  // left border
    EXPECT_EQ(xfFont(b), 7u);                                                            // the second built font
    const Rec& narrow = fonts[6];
    EXPECT_EQ(narrow.u16(0), 200);
    EXPECT_EQ(narrow.u16(2), 2u);  // italic
    EXPECT_EQ(narrow.u16(6), 700);
    EXPECT_EQ(narrow.data[10], 1);  // underlined
    EXPECT_EQ(narrow.data[14], 12);
    EXPECT_EQ(narrow.u16(16), u'A');
    const Rec& c = *xfRecord(recs, cellRecord(recs, 2, 0)->u16(4));
    EXPECT_EQ(xfFillPattern(c), 0u);  // clear brush: the fixed pattern word stays
    EXPECT_EQ(c.u16(18), 0x20C0);
    // Alignment: centred, wrapped, top; all attributes used; thin grey borders.
    EXPECT_EQ(a.data[6], 0x0A);
    EXPECT_EQ(a.data[9], 0xFC);
    EXPECT_EQ(a.u32(10) & 0xFFFF, 0x1111u);
}

TEST(XlsWriter, PaletteFillsFromTheTopAndRunsOut) {
    // Blue is in the default palette below the top: it is swapped up to the
    // top slot. 55 new colours take the other slots from the top down; the
    // 57th distinct colour finds none (fill 64, font automatic).
    TempDir dir;
    const std::string path = dir.file("palette.xls");
    {
        TcxXLSExportProvider p(path);
        p.SetSheetSize(57, 1, false);
        for (int i = 0; i < 57; ++i) {
            TcxExportCellStyle s = fillStyle(i == 0 ? rgb(0, 0, 255) : rgb(static_cast<std::uint8_t>(i), 7, 7));
            for (auto& border : s.Borders) border.Width = 0;
            s.FontColor = i == 56 ? rgb(9, 9, 9) : 0;
            p.ApplyStyle(i, 0, p.AddStyle(s));
        }
        p.SaveAndClose();
        EXPECT_EQ(p.PaletteTop(), -1);
        EXPECT_EQ(p.Palette()[55], rgb(0, 0, 255));
    }
    const auto recs = fileRecords(path);
    auto fore = [&](int col) { return xfFore(*xfRecord(recs, cellRecord(recs, col, 0)->u16(4))); };
    EXPECT_EQ(fore(0), 63u);
    EXPECT_EQ(fore(1), 62u);
    EXPECT_EQ(fore(55), 8u);
    EXPECT_EQ(paletteColour(recs, 8), rgb(55, 7, 7));
    EXPECT_EQ(fore(56), 64u);
    EXPECT_EQ(xfFillPattern(*xfRecord(recs, cellRecord(recs, 56, 0)->u16(4))), 0u);
    EXPECT_EQ(biff::test::only(recs, 0x0031).back().u16(4), 0x7FFF);
}

TEST(XlsWriter, DateAndNumberOfOneStyleDifferOnlyInFormat) {
    TempDir dir;
    const auto recs = exportRecords(dir, [](TcxXLSExportProvider& p) {
        p.SetSheetSize(1, 5, false);
        for (int r = 0; r < 5; ++r) p.ApplyStyle(0, r, 0);
        p.PutFloat(0, 0, 45000);
        p.PutDateTime(0, 1, 45000);
        p.PutDateTime(0, 2, 45000.5);
        p.PutDateTime(0, 3, 0.5);
        p.PutCurrency(0, 4, 12345);
    });
    const Rec& number = *xfRecord(recs, cellRecord(recs, 0, 0)->u16(4));
    const unsigned formats[] = {0, 14, 22, 21, 7};  // currency with its cents
    for (int r = 0; r < 5; ++r) {
        const Rec& cell = *cellRecord(recs, 0, r);
        EXPECT_EQ(cell.id, 0x0203) << r;  // written as NUMBER
        const Rec& x = *xfRecord(recs, cell.u16(4));
        EXPECT_EQ(xfFormat(x), formats[r]) << r;
        std::vector<std::uint8_t> a = x.data, b = number.data;
        a[2] = b[2] = 0;
        EXPECT_EQ(a, b) << r;
    }
    EXPECT_DOUBLE_EQ(cellRecord(recs, 0, 4)->f64(6), 1.2345);
}

TEST(XlsWriter, DateInAMergedCellKeepsItsFormat) {
    // The footer's first cell spans the group indent; a date summary there
    // is still shown as a date (and the area stays merged).
    TempDir dir;
    const auto recs = exportRecords(dir, [](TcxXLSExportProvider& p) {
        p.SetSheetSize(3, 1, false);
        p.ApplyStyleSpan(0, 0, 1, 3, 0);
        p.PutDateTime(0, 0, 45000);
    });
    const Rec& cell = *cellRecord(recs, 0, 0);
    EXPECT_EQ(cell.id, 0x0203);
    const Rec& x = *xfRecord(recs, cell.u16(4));
    EXPECT_EQ(xfFormat(x), 14u);
    EXPECT_EQ(x.data[8], 0x20);  // fMergeCell
    EXPECT_EQ(xfFormat(*xfRecord(recs, cellRecord(recs, 1, 0)->u16(4))), 0u);
}

TEST(XlsWriter, ShortTextsNeedNoSharedStrings) {
    TempDir dir;
    const auto recs = exportRecords(dir, [](TcxXLSExportProvider& p) {
        p.SetSheetSize(1, 2, false);
        p.PutText(0, 0, "short");
        p.PutText(0, 1, std::string(255, 'y'));
    });
    EXPECT_TRUE(biff::test::only(recs, 0x00FC).empty());
    EXPECT_TRUE(biff::test::only(recs, 0x00FF).empty());
    const Rec& label = *cellRecord(recs, 0, 0);
    EXPECT_EQ(label.id, 0x0204);
    EXPECT_EQ(label.data, hex({0, 0, 0, 0, 17, 0, 5, 0, 0, 's', 'h', 'o', 'r', 't'}));
}

TEST(XlsWriter, SharedStringsKeepLongTextsWhole) {
    // 5000 characters stay whole (not cut to 4096); 40000 are cut to Excel's
    // 32,767. Strings run over 8,192-byte records into CONTINUE records, each
    // continuation starting with the option byte; our reader joins them.
    TempDir dir;
    const std::string path = dir.file("long.xls");
    std::u16string five(5000, u'a');
    five[4999] = u'\u20AC';
    {
        TcxXLSExportProvider p(path);
        p.SetSheetSize(1, 3, false);
        p.PutWideText(0, 0, five);
        p.PutText(0, 1, std::string(40000, 'b'));
        p.PutText(0, 2, std::string(300, 'c'));
        p.SaveAndClose();
    }
    const auto recs = fileRecords(path);
    const auto sst = biff::test::only(recs, 0x00FC);
    ASSERT_EQ(sst.size(), 1u);
    EXPECT_EQ(sst[0].u32(0), 3u);
    EXPECT_EQ(sst[0].u32(4), 3u);
    EXPECT_EQ(sst[0].data.size(), 8u + 3 + 8180);  // the string's part rounded down to whole characters
    EXPECT_EQ(sst[0].u16(8), 5000);
    EXPECT_EQ(sst[0].data[10], 1);
    const auto parts = biff::test::only(recs, 0x003C);
    ASSERT_EQ(parts.size(), 9u);
    EXPECT_EQ(parts[0].data.size(), 1u + 1820 + 3 + 6368);  // string 0's rest, then string 1 begins
    for (const Rec& r : parts) EXPECT_LE(r.data.size(), 8192u);
    EXPECT_EQ(parts[1].data[0], 1);
    const auto ext = biff::test::only(recs, 0x00FF);
    ASSERT_EQ(ext.size(), 1u);
    EXPECT_EQ(ext[0].u16(0), 8);  // strings per bucket
    EXPECT_EQ(ext[0].data.size(), 2u + 8);
    EXPECT_EQ(ext[0].u32(2), sst[0].offset + 4 + 8);  // string 0's character count
    EXPECT_EQ(cellRecord(recs, 0, 2)->u32(6), 2u);

    const auto book = loadBook(path);
    EXPECT_EQ(book->cellValue(0, 0, 0).text(), std::string(4999, 'a') + "\xE2\x82\xAC");
    EXPECT_EQ(book->cellValue(0, 0, 1).text(), std::string(32767, 'b'));
    EXPECT_EQ(book->cellValue(0, 0, 2).text(), std::string(300, 'c'));
}

TEST(XlsWriter, ColumnWidthsAndRowHeights) {
    TempDir dir;
    const std::string path = dir.file("sizes.xls");
    {
        TcxExportSettings settings;
        settings.screenScale = 1.25;
        TcxXLSExportProvider p(path, settings);
        p.SetSheetSize(2, 2, false);
        p.SetColumnWidthPx(0, 64);
        p.SetColumnWidthPx(256, 64);  // no such column: ignored
        p.SetRowHeightPx(1, 20);
        p.SetRowHeightPx(65535, 20);  // ignored
        p.SaveAndClose();
    }
    const auto recs = fileRecords(path);
    const auto cols = biff::test::only(recs, 0x007D);
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0].data, hex({0, 0, 0, 0, 0x52, 0x07, 15, 0, 0, 0, 0}));  // 64 x 36.6 / 1.25 = 1873.92 -> 1874
    const auto rows = biff::test::only(recs, 0x0208);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].data,
              hex({1, 0, 0, 0, 0, 1, 0xF2, 0, 0, 0, 0, 0, 0xC0, 0x01, 15, 0}));  // 20 x 20 / 1.65625 = 241.5 -> 242
}

TEST(XlsWriter, SaveAndCloseRunsOnce) {
    TempDir dir;
    TcxXLSExportProvider p(dir.file("once.xls"));
    p.SetSheetSize(1, 1, false);
    p.SaveAndClose();
    EXPECT_THROW(p.SaveAndClose(), EcxExportData);
}
