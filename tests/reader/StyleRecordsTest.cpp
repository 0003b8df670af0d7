// FONT, FORMAT, XF and PALETTE records into the book's style codes.
#include "biff/records/CodePage.h"
#include "biff/records/StyleRecords.h"
#include "support/Records.h"

#include <gtest/gtest.h>

namespace gridmont::biff {
namespace {

using test::Bytes;

Bytes fontData(unsigned height, unsigned options, unsigned colour, unsigned weight, unsigned underline,
               unsigned charset, std::u16string_view name) {
    return Bytes()
        .u16(height)
        .u16(options)
        .u16(colour)
        .u16(weight)
        .u16(0)
        .u8(underline)
        .u8(0)
        .u8(charset)
        .u8(0)
        .shortString(name);
}

// font, format, protection, alignment, options, border styles, border colours, colour word, fill colours
Bytes xfData(unsigned font, unsigned format, unsigned protection = 1, unsigned align = 0x20, unsigned options = 0,
             unsigned borderStyle = 0, unsigned borderColour = 0, std::uint32_t colourWord = 0, unsigned fill = 0) {
    return Bytes()
        .u16(font)
        .u16(format)
        .u16(protection)
        .u16(align)
        .u16(options)
        .u16(borderStyle)
        .u16(borderColour)
        .u32(colourWord)
        .u16(fill);
}

TEST(FontRecord, Mapping) {
    struct Case {
        const char* what;
        Bytes data;
        std::uint8_t style;
        std::uint8_t charset;
        std::uint16_t colour;
        std::uint8_t size;
    };
    const Case cases[] = {
        {"bold 700", fontData(200, 0, 8, 700, 0, 0, u"Arial"), kFontBold, 1, 0, 10},
        {"weight 300 also bold, automatic colour", fontData(200, 0, 0x7FFF, 300, 0, 238, u"Arial"), kFontBold, 238,
         kWindowTextColour, 10},
        {"normal 400, colour 0 (black) as window text", fontData(240, 0, 0, 400, 0, 1, u"Arial"), 0, 1,
         kWindowTextColour, 12},
        {"italic, strike, double underline", fontData(210, 0x0A, 10, 400, 2, 0, u"Arial"),
         kFontItalic | kFontStrikeOut | kFontUnderline, 1, 2, 10},  // 10.5 pt rounds to even
        {"half point rounds to even up", fontData(230, 0, 12, 400, 0, 0, u"Arial"), 0, 1, 4, 12},
    };
    for (const auto& c : cases) {
        const FontRecord f = readFont(c.data.vec());
        EXPECT_EQ(f.style, c.style) << c.what;
        EXPECT_EQ(f.charset, c.charset) << c.what;
        EXPECT_EQ(f.color, c.colour) << c.what;
        EXPECT_EQ(f.size, c.size) << c.what;
    }
    EXPECT_EQ(readFont(fontData(200, 0, 8, 400, 0, 0, u"\u660E\u671D").vec()).name, "\u660E\u671D");
}

TEST(XfRecord, FontIndexSkipsFour) {
    StyleTables t;
    for (int i = 0; i < 6; ++i) t.fonts.push_back(FontRecord{});
    EXPECT_EQ(readXf(xfData(3, 0).vec(), t).font, 3);
    EXPECT_EQ(readXf(xfData(4, 0).vec(), t).font, 3);   // the fourth FONT record
    EXPECT_EQ(readXf(xfData(5, 0).vec(), t).font, 4);   // the fifth
    EXPECT_EQ(readXf(xfData(60, 0).vec(), t).font, 5);  // past the table: the last font
    EXPECT_EQ(readXf(xfData(0, 0).vec(), StyleTables{}).font, -1);
}

TEST(XfRecord, AlignmentBordersFillAndFlags) {
    StyleTables t;
    t.fonts.push_back(FontRecord{});
    // Centre across selection, vertical centre, wrap; locked; merged + shrink.
    auto x = readXf(xfData(0, 0, 1, 0x06 | 0x10 | 0x08, 0x30).vec(), t);
    EXPECT_EQ(x.horzAlign, 2);
    EXPECT_EQ(x.vertAlign, 1);
    EXPECT_TRUE(x.wordBreak);
    EXPECT_EQ(x.flags, kXfLocked | kXfMerged | kXfShrink);
    EXPECT_EQ(x.rotation, 0);

    // Text rotation (trot, the alignment word's high byte): 0..180 and 255
    // (stacked) are kept, anything else is no rotation.
    for (const auto& [trot, kept] : {std::pair{90u, 90}, {135u, 135}, {180u, 180}, {255u, 255}, {200u, 0}})
        EXPECT_EQ(readXf(xfData(0, 0, 1, 0x20 | trot << 8).vec(), t).rotation, kept) << trot;

    // Borders: left thin, right medium, top dashed, bottom 15 (out of range -> 0);
    // colours left 10, right 0 (black: the border is drawn), top 12, bottom
    // 63; an absent border of colour 0 keeps the window colour.
    const unsigned styles = 1 | 2 << 4 | 3 << 8 | 15 << 12;
    const unsigned colours = 10 | 0 << 7;
    const std::uint32_t word = 12 | 63u << 7;
    x = readXf(xfData(0, 0, 0, 0, 0, styles, colours, word).vec(), t);
    EXPECT_EQ(x.borders[0].style, 1);
    EXPECT_EQ(x.borders[1].style, 3);
    EXPECT_EQ(x.borders[2].style, 2);
    EXPECT_EQ(x.borders[3].style, 0);
    EXPECT_EQ(x.borders[0].color, 2);
    EXPECT_EQ(x.borders[1].color, 4);
    EXPECT_EQ(x.borders[2].color, 0);
    EXPECT_EQ(x.borders[3].color, 55);
    EXPECT_EQ(readXf(xfData(0, 0).vec(), t).borders[0].color, kWindowColour);

    // Solid fill, pattern colour 10, background 64: background 2, foreground 56.
    x = readXf(xfData(0, 0, 0, 0, 0, 0, 0, 1u << 26, 10 | 64 << 7).vec(), t);
    EXPECT_EQ(x.fillStyle, 0);
    EXPECT_EQ(x.fillBackColor, 2);
    EXPECT_EQ(x.fillForeColor, 56);
    // No fill: both window colour, whatever the colour word says.
    x = readXf(xfData(0, 0, 0, 0, 0, 0, 0, 0, 10 | 64 << 7).vec(), t);
    EXPECT_EQ(x.fillForeColor, kWindowColour);
    EXPECT_EQ(x.fillBackColor, kWindowColour);
    // Pattern 17 is fsGray12 (4), colours not swapped.
    x = readXf(xfData(0, 0, 0, 0, 0, 0, 0, 17u << 26, 10 | 64 << 7).vec(), t);
    EXPECT_EQ(x.fillStyle, 4);
    EXPECT_EQ(x.fillForeColor, 2);
    EXPECT_EQ(x.fillBackColor, 56);
}

TEST(FormatRecord, CodesKeepTheirIndexAndXfsReferToIt) {
    // Any index, built-in ones too (a file may store its locale's codes),
    // 8-bit or 16-bit characters.
    const FormatRecord euro = readFormat(Bytes().u16(170).longString(u"[$\u20AC-2] #,##0").vec());
    EXPECT_EQ(euro.index, 170);
    EXPECT_EQ(euro.code, "[$\xE2\x82\xAC-2] #,##0");
    const FormatRecord builtin = readFormat(Bytes().u16(5).longString(u"#,##0 \"DM\";-#,##0 \"DM\"").vec());
    EXPECT_EQ(builtin.index, 5);
    EXPECT_EQ(builtin.code, "#,##0 \"DM\";-#,##0 \"DM\"");
    const StyleTables t;
    EXPECT_EQ(readXf(xfData(0, 170).vec(), t).format, 170);
    EXPECT_EQ(readXf(xfData(0, 14).vec(), t).format, 14);
}

TEST(PaletteRecord, ReplacesOnlyWithFiftyFiveColoursOrMore) {
    std::array<std::uint32_t, 56> current{};
    current.fill(0x123456);
    Bytes full = Bytes().u16(56);
    for (unsigned i = 0; i < 56; ++i) full.u8(i).u8(1).u8(2).u8(0);
    auto p = readPalette(full.vec(), current);
    ASSERT_TRUE(p);
    EXPECT_EQ((*p)[5], 0x020105u);
    Bytes fifty5 = Bytes().u16(55);
    for (unsigned i = 0; i < 55; ++i) fifty5.u32(0xFF);
    p = readPalette(fifty5.vec(), current);
    ASSERT_TRUE(p);
    EXPECT_EQ((*p)[54], 0xFFu);
    EXPECT_EQ((*p)[55], 0x123456u);  // beyond the record's count: kept
    Bytes sixteen = Bytes().u16(16);
    for (unsigned i = 0; i < 16; ++i) sixteen.u32(0);
    EXPECT_FALSE(readPalette(sixteen.vec(), current));
}

// Older XFs: BIFF2 font, format, locked+format, alignment byte; BIFF3 font,
// format, protection, used, alignment word, area word, borders; BIFF4 font,
// format, protection word, alignment byte, used, area word, borders; BIFF5
// font, format, protection, alignment byte, orientation byte, fill+bottom,
// other sides.
Bytes xf2(unsigned align) { return Bytes().u8(0).u8(0).u8(0).u8(align); }
Bytes xf3(unsigned align, unsigned area = 0, std::uint32_t borders = 0) {
    return Bytes().u8(0).u8(0).u8(1).u8(0).u16(align).u16(area).u32(borders);
}
Bytes xf4(unsigned align, unsigned area = 0, std::uint32_t borders = 0) {
    return Bytes().u8(0).u8(0).u16(1).u8(align).u8(0).u16(area).u32(borders);
}
Bytes xf5(unsigned align, unsigned orientation, std::uint32_t fillBottom = 0, std::uint32_t sides = 0) {
    return Bytes().u16(0).u16(0).u16(1).u8(align).u8(orientation).u32(fillBottom).u32(sides);
}

// What each version stores of the alignment: horizontal (all), wrap (BIFF3
// on), vertical and the text orientation (BIFF4 on, as BIFF8's rotation).
// What a version does not store reads as a cell shows it: at the bottom, not
// turned.
TEST(OldXfRecord, AlignmentAsEachVersionStoresIt) {
    const struct {
        const char* what;
        int version;
        Bytes data;
        unsigned horizontal, vertical;
        bool wrap;
        unsigned rotation;
    } cases[] = {
        {"BIFF2 right", 2, xf2(0x03), 3, 2, false, 0},
        {"BIFF3 centre, wrapped (parent XF 1 above)", 3, xf3(0x02 | 0x08 | 0x10), 2, 2, true, 0},
        {"BIFF4 centre, wrapped, centred, turned up", 4, xf4(0x02 | 0x08 | 0x10 | 0x80), 2, 1, true, 90},
        {"BIFF4 left, top, stacked", 4, xf4(0x01 | 0x40), 1, 0, false, 255},
        {"BIFF4 right, bottom, turned down", 4, xf4(0x03 | 0x20 | 0xC0), 3, 2, false, 180},
        {"BIFF5 justified, justified, wrapped, stacked", 5, xf5(0x05 | 0x08 | 0x30, 0x01 | 0xFC), 5, 3, true, 255},
        {"BIFF5 centred across, bottom, turned down", 5, xf5(0x06 | 0x20, 0x03), 2, 2, false, 180},
        {"BIFF5 general, top, turned up", 5, xf5(0x00, 0x02), 0, 0, false, 90},
    };
    const StyleTables t;
    for (const auto& c : cases) {
        const CellStyleRecord x = readOldXf(c.data.vec(), c.version, t);
        EXPECT_EQ(x.horzAlign, c.horizontal) << c.what;
        EXPECT_EQ(x.vertAlign, c.vertical) << c.what;
        EXPECT_EQ(x.wordBreak, c.wrap) << c.what;
        EXPECT_EQ(x.rotation, c.rotation) << c.what;
    }
}

// Colour indexes of the older versions: 0..7 the fixed colours (the book's
// first eight), 8 on the palette, then the system colours: the window text
// colour of borders and patterns, and the window colour of a pattern's
// background (BIFF2-4: 24 and 25; BIFF5: 64 and 65). An absent border keeps
// the window colour; BIFF2's lines and shading have no colour of their own.
TEST(OldXfRecord, ColoursOfFillsAndBorders) {
    const StyleTables t;
    // BIFF4: solid fill in the system colours, a thin black top line and a
    // thick one in palette colour 12 at the bottom, no left or right line.
    CellStyleRecord x = readOldXf(xf4(0, 1 | 24 << 6 | 25 << 11, (1 | 0 << 3) | (5 | 12u << 3) << 16).vec(), 4, t);
    EXPECT_EQ(x.fillStyle, 0);  // fsSolid: the pattern colour shows
    EXPECT_EQ(x.fillBackColor, kWindowTextColour);
    EXPECT_EQ(x.fillForeColor, kWindowColour);
    EXPECT_EQ(x.borders[1].style, 1);
    EXPECT_EQ(x.borders[1].color, 0);  // black
    EXPECT_EQ(x.borders[3].style, 5);
    EXPECT_EQ(x.borders[3].color, 4);
    EXPECT_EQ(x.borders[0].color, kWindowColour);

    // BIFF5: 12.5 % dots in the system colours, thin lines of the window
    // text colour left and bottom, a red one (fixed colour 2) on top.
    const std::uint32_t fillBottom = 64 | 65u << 7 | 17u << 16 | 1u << 22 | 64u << 25;
    const std::uint32_t sides = 1 | 1 << 3 | 2u << 9 | 64u << 16;
    x = readOldXf(xf5(0, 0, fillBottom, sides).vec(), 5, t);
    EXPECT_EQ(x.fillStyle, 4);  // fsGray12
    EXPECT_EQ(x.fillForeColor, kWindowTextColour);
    EXPECT_EQ(x.fillBackColor, kWindowColour);
    EXPECT_EQ(x.borders[0].color, kWindowTextColour);
    EXPECT_EQ(x.borders[1].color, 2);
    EXPECT_EQ(x.borders[3].color, kWindowTextColour);
    EXPECT_EQ(x.borders[2].style, 0);
    EXPECT_EQ(x.borders[2].color, kWindowColour);

    // BIFF2: every line, shaded.
    x = readOldXf(xf2(0x78 | 0x80).vec(), 2, t);
    for (const auto& border : x.borders) {
        EXPECT_EQ(border.style, 1);
        EXPECT_EQ(border.color, kWindowTextColour);
    }
    EXPECT_EQ(x.fillStyle, 4);
    EXPECT_EQ(x.fillForeColor, 0);  // black on white
    EXPECT_EQ(x.fillBackColor, 1);
}

TEST(PaletteRecord, OlderVersionsKeepAsManyColoursAsTheyHold) {
    Bytes sixteen = Bytes().u16(16);
    for (unsigned i = 0; i < 16; ++i) sixteen.u8(i).u8(1).u8(2).u8(0xFF);
    const auto colours = readPaletteColours(sixteen.vec());
    ASSERT_EQ(colours.size(), 16u);
    EXPECT_EQ(colours[15], 0x02010Fu);  // the reserved byte dropped
    // A count past the record's end, or past 56, is cut.
    EXPECT_EQ(readPaletteColours(Bytes().u16(40).u32(1).u32(2).vec()).size(), 2u);
    Bytes many = Bytes().u16(60);
    for (unsigned i = 0; i < 60; ++i) many.u32(i);
    EXPECT_EQ(readPaletteColours(many.vec()).size(), 56u);
    EXPECT_TRUE(readPaletteColours(Bytes().u16(0).vec()).empty());
}

TEST(FontRecord, OlderVersionsColours) {
    // BIFF2 keeps no colour: automatic. BIFF3 on: 0x7F and 0x7FFF are the
    // window text colour, palette colour 10 is the book's entry 2.
    CodePageDecoder decoder;
    EXPECT_EQ(readOldFont(Bytes().u16(200).u16(0).u8(1).u8('A').vec(), 2, decoder).color, kWindowTextColour);
    EXPECT_EQ(readOldFont(Bytes().u16(200).u16(0).u16(0x7F).u8(1).u8('A').vec(), 3, decoder).color, kWindowTextColour);
    EXPECT_EQ(readOldFont(Bytes().u16(200).u16(0).u16(10).u8(1).u8('A').vec(), 4, decoder).color, 2);
    EXPECT_EQ(fontColour(0x7FFF, 5), kWindowTextColour);
    EXPECT_EQ(fontColour(0x7F, 2), kWindowTextColour);
}

}  // namespace
}  // namespace gridmont::biff
