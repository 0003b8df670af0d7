// FONT, FORMAT, XF and PALETTE records into the book's style codes.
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
        {"weight 300 also bold", fontData(200, 0, 0x7FFF, 300, 0, 238, u"Arial"), kFontBold, 238, 0x7FF7, 10},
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
    // colours left 10, right 0 (window), top 12, bottom 63.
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
    EXPECT_EQ(x.borders[2].color, kWindowColour);
    EXPECT_EQ(x.borders[3].color, 55);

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

}  // namespace
}  // namespace gridmont::biff
