// The workbook globals as written: record order, fixed data, sheet directory,
// names, palette and styles, and the limits the writer refuses to cross.
#include "WriterFixture.h"

#include "biff/writer/WriterErrors.h"

using namespace gridmont;
using namespace gridmont::biff;
using namespace gridmont::biff::test;

namespace {

// Builds the expected globals as record name and data length pairs in write order, for books with
// no FORMAT and no DATEMODE record. BOUNDSHEET is fixed at 8 + 2 × 6 bytes, so every sheet name
// used with it must have six characters; PALETTE is 2 + 56 × 4 = 226.
std::vector<Expect> globalsOf(int sheets, int fonts, int xfs, std::vector<int> nameLengths) {
    std::vector<Expect> v{{"BOF", 16}, {"TABID", 2 * sheets}, {"WINDOW1", 18}};
    repeat(v, {"FONT", 26}, fonts);
    repeat(v, {"XF", 20}, xfs);
    v.push_back({"PALETTE", 226});
    repeat(v, {"STYLE", 4}, 6);
    repeat(v, {"BOUNDSHEET", 8 + 2 * 6}, sheets);
    v.push_back({"SUPBOOK", 4});
    v.push_back({"EXTERNSHEET", 2 + 6 * sheets});
    v.push_back({"PROTECT", 2});
    // Each NAME is 26 fixed bytes plus the name's stored bytes: "Totals" in 8-bit characters and
    // "Имя" in UTF-16 both give 26 + 6.
    for (int m : nameLengths) v.push_back({"NAME", 26 + m});
    v.push_back({"EOF", 0});
    return v;
}

TEST(Globals, OneSheetOfDefaultStyledCells) {
    TcxExcelFileWriter w;
    startBook(w, 1);
    startSheet(w, 0, u"Sheet1");
    w.UseCellStyle(defaultStyle());
    w.WriteCellValue(0, 0, 0, 1.5);
    w.WriteCellValue(0, 1, 0, u"short text");
    const auto all = streamRecords(w);
    const auto globals = substream(all, 0);
    // Four default fonts plus the default style's; XF 0 … 16, XF 17 (default
    // style, lock inverted) and XF 18 for the cells' style.
    EXPECT_TRUE(sameSequence(globals, globalsOf(1, 5, 19, {})));

    // Version 0x0600 and type 0x0005 form the BIFF8 workbook globals header.
    EXPECT_EQ(globals[0].u16(0), 0x0600);
    EXPECT_EQ(globals[0].u16(2), 0x0005);
    EXPECT_EQ(globals[0].u32(8), 0xC9u);
    EXPECT_EQ(globals[1].u16(0), 1);  // TABID
    EXPECT_EQ(globals[2].u16(4), 17100);
    EXPECT_EQ(globals[2].u16(16), 600);
    // The records are picked by id, and at(0) makes an empty result fail the test with an
    // exception instead of reading past the end.
    const Rec supbook = only(globals, 0x01AE).at(0);
    // SUPBOOK holds the sheet count, then 0x0401.
    EXPECT_EQ(supbook.u16(0), 1);
    EXPECT_EQ(supbook.u16(2), 0x0401);
    const Rec extern_ = only(globals, 0x0017).at(0);
    // One EXTERNSHEET entry whose SUPBOOK index, first sheet and last sheet are all 0, the same
    // layout ThreeSheetsFillTheSheetDirectory checks per entry.
    EXPECT_EQ(extern_.u16(0), 1);
    EXPECT_EQ(extern_.u16(2) + extern_.u16(4) + extern_.u16(6), 0);
    // No long text: no SST, no EXTSST.
    EXPECT_TRUE(only(all, 0x00FC).empty());
    EXPECT_TRUE(only(all, 0x00FF).empty());
    // The cells: NUMBER and LABEL with XF 18.
    EXPECT_EQ(only(all, 0x0203).at(0).u16(4), 18);
    EXPECT_EQ(only(all, 0x0204).at(0).u16(4), 18);
}

TEST(Globals, ThreeSheetsFillTheSheetDirectory) {
    TcxExcelFileWriter w;
    startBook(w, 3);
    for (int i = 0; i < 3; ++i) startSheet(w, i, u"Sheet" + std::u16string(1, char16_t(u'1' + i)));
    const auto all = streamRecords(w);
    const auto globals = substream(all, 0);
    // No cell style is used here, so only 18 XFs are written: 0 to 17.
    EXPECT_TRUE(sameSequence(globals, globalsOf(3, 5, 18, {})));
    const Rec tabid = only(globals, 0x013D).at(0);
    EXPECT_EQ(tabid.u16(0), 1);
    EXPECT_EQ(tabid.u16(2), 2);
    EXPECT_EQ(tabid.u16(4), 3);
    EXPECT_EQ(only(globals, 0x01AE).at(0).u16(0), 3);
    // Each six-byte entry i names SUPBOOK 0 and sheet i as both first and last sheet.
    const Rec ext = only(globals, 0x0017).at(0);
    EXPECT_EQ(ext.u16(0), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ext.u16(2 + 6 * i), 0);
        EXPECT_EQ(ext.u16(4 + 6 * i), i);
        EXPECT_EQ(ext.u16(6 + 6 * i), i);
    }
    // Each BOUNDSHEET points at its sheet's BOF; the first right after the
    // globals' EOF.
    const auto sheets = only(globals, 0x0085);
    ASSERT_EQ(sheets.size(), 3u);
    // The globals' EOF has no data, so its offset plus the four-byte header is where the first
    // sheet's BOF starts.
    EXPECT_EQ(sheets[0].u32(0), globals.back().offset + 4);
    for (int i = 0; i < 3; ++i) {
        const Rec bof = substream(all, i + 1).at(0);
        EXPECT_EQ(sheets[static_cast<std::size_t>(i)].u32(0), bof.offset) << "sheet " << i;
        // Byte 6 holds the name's character count; the first character is read at byte 8.
        EXPECT_EQ(sheets[static_cast<std::size_t>(i)].data[6], 6);  // name length
        EXPECT_EQ(sheets[static_cast<std::size_t>(i)].u16(8), u'S');
    }
}

// AddName takes name, sheet, first column, first row, last column, last row and option flags, as
// the C4:E11 example traces below.
TEST(Globals, DefinedNames) {
    TcxExcelFileWriter w;
    startBook(w, 2);
    w.AddName({"Totals", 1, 2, 3, 4, 10, 0});          // C4:E11 on sheet 2
    // Sheet 5 is beyond the two sheets, so the formula uses EXTERNSHEET entry 0; row 70000 and
    // column 300 do not fit their fields and are cut to their low bits.
    w.AddName({"Beyond", 5, 0, 0, 300, 70000, 0x20});  // sheet 5 of 2: entry 0
    w.AddName({"Größe", 0, 0, 0, 0, 0, 0});            // Latin-1: 8-bit
    w.AddName({"Имя", 0, 0, 0, 0, 0, 0});              // Cyrillic: UTF-16
    startSheet(w, 0, u"Sheet1");
    startSheet(w, 1, u"Sheet2");
    const auto globals = substream(streamRecords(w), 0);
    const auto names = only(globals, 0x0018);
    ASSERT_EQ(names.size(), 4u);
    // Names come after PROTECT, in the order added.
    EXPECT_EQ(globals[globals.size() - 6].id, 0x0012);

    const Rec& t = names[0];
    // 32 bytes: 15 fixed bytes, six name bytes from offset 15, and an 11-byte formula from offset
    // 21, made of the 0x3B token, a two-byte EXTERNSHEET index and four two-byte bounds.
    EXPECT_EQ(t.data.size(), 26u + 6);
    EXPECT_EQ(t.data[3], 6);   // name length
    EXPECT_EQ(t.u16(4), 11);   // formula size
    EXPECT_EQ(t.u16(8), 0);    // workbook-wide
    EXPECT_EQ(t.data[14], 0);  // 8-bit characters
    EXPECT_EQ(std::string(t.data.begin() + 15, t.data.begin() + 21), "Totals");
    EXPECT_EQ(t.data[21], 0x3B);  // ptgArea3d
    EXPECT_EQ(t.u16(22), 1);      // EXTERNSHEET entry of sheet 1
    EXPECT_EQ(t.u16(24), 3);      // rows 3 … 10
    EXPECT_EQ(t.u16(26), 10);
    EXPECT_EQ(t.u16(28), 2);  // columns 2 … 4
    EXPECT_EQ(t.u16(30), 4);

    const Rec& b = names[1];
    EXPECT_EQ(b.u16(0), 0x20);
    EXPECT_EQ(b.u16(22), 0);               // sheet not below the count
    EXPECT_EQ(b.u16(26), 70000 & 0xFFFF);  // low 16 bits of the row
    EXPECT_EQ(b.u16(30), 300 & 0xFF);      // low 8 bits of the column

    // "Größe" has five characters, all Latin-1, so each takes one byte and ß lands at 15 + 3.
    EXPECT_EQ(names[2].data[3], 5);
    EXPECT_EQ(names[2].data[14], 0);
    EXPECT_EQ(names[2].data[18], 0xDF);  // ß
    // "Имя" needs UTF-16: three characters take six bytes, the same size as "Totals".
    EXPECT_EQ(names[3].data[3], 3);
    EXPECT_EQ(names[3].data[14], 1);
    EXPECT_EQ(names[3].u16(15), 0x0418);  // И
    EXPECT_EQ(names[3].data.size(), 26u + 6);
}

TEST(Globals, StylesFollowThePaletteAndLaterXfsPrecedeIt) {
    TcxExcelFileWriter w;
    startBook(w, 1);
    startSheet(w, 0, u"S");
    TcxSSFontRec boldFont = arial();
    boldFont.Style = kFontBold;
    TcxSSCellStyleRec bold = defaultStyle();
    bold.Font = &boldFont;
    // The bold style is used after the sheet has started, yet its XF 18 is still written with the
    // other XFs, right before PALETTE.
    w.UseCellStyle(bold);
    w.WriteCellValue(0, 0, 0, 1.0);
    const auto globals = substream(streamRecords(w), 0);
    std::size_t lastXf = 0, palette = 0;
    for (std::size_t i = 0; i < globals.size(); ++i) {
        if (globals[i].id == 0x00E0) lastXf = i;
        if (globals[i].id == 0x0092) palette = i;
    }
    EXPECT_EQ(palette, lastXf + 1);
    EXPECT_EQ(only(globals, 0x00E0).size(), 19u);
    const auto styles = only(globals, 0x0293);
    // STYLE records follow PALETTE directly; each refers to one of XF 16 to 20 or XF 0 with 0x8000
    // set, has its built-in id from builtIn, and 0xFF in its last byte.
    const std::uint16_t xf[] = {0x8010, 0x8011, 0x8012, 0x8013, 0x8000, 0x8014};
    const std::uint8_t builtIn[] = {3, 6, 4, 7, 0, 5};
    ASSERT_EQ(styles.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(globals[palette + 1 + i].id, 0x0293);
        EXPECT_EQ(styles[i].u16(0), xf[i]);
        EXPECT_EQ(styles[i].data[2], builtIn[i]);
        EXPECT_EQ(styles[i].data[3], 0xFF);
    }
    const Rec pal = only(globals, 0x0092).at(0);
    EXPECT_EQ(pal.u16(0), 56);
    // PALETTE starts with its count 56; entry 55, the last, lies at 2 + 4 × 55 = 222 and is
    // expected as 55 × 0x030201, whose bytes in stream order are 55, 110 and 165.
    EXPECT_EQ(pal.u32(2 + 4 * 55), 55u * 0x030201u);
}

TEST(Globals, DateModeOnlyFor1904Books) {
    for (bool date1904 : {false, true}) {
        TcxExcelFileWriter w;
        startBook(w, 1);
        w.SetDate1904(date1904);
        startSheet(w, 0, u"S");
        const auto globals = substream(streamRecords(w), 0);
        const auto modes = only(globals, 0x0022);
        // A book in the default date mode gets no DATEMODE record at all, rather than one holding
        // 0.
        if (!date1904) {
            EXPECT_TRUE(modes.empty());
            continue;
        }
        ASSERT_EQ(modes.size(), 1u);
        EXPECT_EQ(modes[0].u16(0), 1);
        EXPECT_EQ(globals[3].id, 0x0022);  // right after WINDOW1
    }
}

// FORMAT records come between the fonts and the XFs, in the order given,
// with 8-bit characters when every character is Latin-1.
TEST(Globals, FormatRecordsKeepTheirIndexAndCode) {
    TcxExcelFileWriter w;
    startBook(w, 1);
    w.AddFormat(170, "0.000%");
    // The pound sign is two UTF-8 bytes but one Latin-1 character, so the nine-character code
    // stays 8-bit with 0xA3 at position 7.
    w.AddFormat(5, "#,##0 \"\xC2\xA3\"");              // £: still 8-bit
    // The euro sign is not Latin-1, so the whole 17-character code is stored in UTF-16 and the
    // sign sits at character 11, byte 5 + 22.
    w.AddFormat(171, "#,##0.00 [$\xE2\x82\xAC-407]");  // €: 16-bit
    startSheet(w, 0, u"S");
    const auto globals = substream(streamRecords(w), 0);
    const auto formats = only(globals, 0x041E);
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(formats[0].u16(0), 170);
    // Each FORMAT holds its index word, the character count at offset 2, the 8/16-bit flag at 4
    // and the text from 5.
    EXPECT_EQ(formats[0].u16(2), 6);
    EXPECT_EQ(formats[0].data[4], 0);
    EXPECT_EQ(std::string(formats[0].data.begin() + 5, formats[0].data.end()), "0.000%");
    EXPECT_EQ(formats[1].u16(0), 5);
    EXPECT_EQ(formats[1].data.size(), 5u + 9);
    EXPECT_EQ(formats[1].data[5 + 7], 0xA3);
    EXPECT_EQ(formats[2].u16(2), 17);
    EXPECT_EQ(formats[2].data[4], 1);
    EXPECT_EQ(formats[2].u16(5 + 2 * 11), 0x20AC);
    // After the last FONT, before the first XF.
    std::size_t lastFont = 0, firstFormat = 0, firstXf = 0;
    for (std::size_t i = 0; i < globals.size(); ++i) {
        if (globals[i].id == 0x0031) lastFont = i;
        if (globals[i].id == 0x041E && !firstFormat) firstFormat = i;
        if (globals[i].id == 0x00E0 && !firstXf) firstXf = i;
    }
    EXPECT_EQ(firstFormat, lastFont + 1);
    // The three FORMAT records come in a row, and the first XF follows them directly.
    EXPECT_EQ(firstXf, firstFormat + 3);
    // Too long a format code is refused even after the stream has been written.
    EXPECT_THROW(w.AddFormat(172, std::string(kMaxFormatLength + 1, '0')), EcxWorkbookLimit);
}

TEST(Globals, LimitsAreRefusedWithTheirMessage) {
    {
        TcxExcelFileWriter w;
        startBook(w, 1);
        try {
            // The error names which limit was hit and its message states the maximum; 255
            // characters is the most allowed.
            w.AddSheet(std::u16string(256, u'x'), true);
            FAIL() << "a 256-character sheet name was accepted";
        } catch (const EcxWorkbookLimit& e) {
            EXPECT_EQ(e.limit(), WriterLimit::SheetNameLength);
            EXPECT_NE(std::string(e.what()).find("at most 255"), std::string::npos) << e.what();
        }
        w.AddSheet(std::u16string(255, u'x'), true);  // 255 is fine
    }
    {
        TcxExcelFileWriter w;
        startBook(w, 1);
        EXPECT_THROW(w.AddName({std::string(256, 'n'), 0, 0, 0, 0, 0, 0}), EcxWorkbookLimit);
    }
    {
        TcxExcelFileWriter w;
        // Even with room given for one more, AddSheet refuses any sheet after kMaxSheets.
        startBook(w, kMaxSheets + 1);
        for (int i = 0; i < kMaxSheets; ++i) w.AddSheet(u"S", true);
        EXPECT_THROW(w.AddSheet(u"S", true), EcxWorkbookLimit);
    }
    {
        TcxExcelFileWriter w;
        startBook(w, 0);
        std::ostringstream out;
        // A book with no sheets is refused before any byte reaches the stream.
        EXPECT_THROW(w.WriteWorkbookStream(out), EcxWorkbookLimit);
        EXPECT_TRUE(out.str().empty());
    }
}

// 1370 sheets (beyond the 170 that fixed 1024-byte records held) give one
// TABID and one EXTERNSHEET record that still fit.
TEST(Globals, ManySheetsGrowTheDirectoryRecords) {
    TcxExcelFileWriter w;
    startBook(w, kMaxSheets);
    for (int i = 0; i < kMaxSheets; ++i) w.AddSheet(u"S" + gridmont::biff::test::toU16(i), true);
    const auto globals = substream(streamRecords(w), 0);
    // TABID holds two bytes per sheet in one record, and EXTERNSHEET 2 + 6 per sheet.
    EXPECT_EQ(only(globals, 0x013D).at(0).data.size(), 2u * kMaxSheets);
    const Rec ext = only(globals, 0x0017).at(0);
    EXPECT_EQ(ext.data.size(), 2u + 6 * kMaxSheets);
    // The last entry's first sheet is kMaxSheets - 1, so the entries keep sheet order to the end.
    EXPECT_EQ(ext.u16(4 + 6 * (kMaxSheets - 1)), kMaxSheets - 1);
    EXPECT_EQ(only(globals, 0x0085).size(), static_cast<std::size_t>(kMaxSheets));
}

}  // namespace
