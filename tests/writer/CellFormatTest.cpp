// FONT and XF records from the book's fonts and cell styles.
#include "biff/writer/CellFormatWriter.h"

#include "common/LittleEndian.h"

#include <gtest/gtest.h>

using namespace gridmont;
using namespace gridmont::biff;

namespace {

// The one font every plainStyle points at. Styles are matched to FONT records by the address of
// their font, so all styles built here share a single FONT record, while a copy of this object
// gets its own.
const TcxSSFontRec kArial{"Arial", kColorWindowText, 0, 1, 10};

// Builds a style that uses kArial and sets all four edges to no line in the window colour. Every
// other field keeps its default, and the first XfMapping case shows what buildXf makes of that:
// type word 0x0001, alignment 0x20, fill word 0x20C0.
TcxSSCellStyleRec plainStyle() {
    TcxSSCellStyleRec s;
    s.Font = &kArial;
    s.Borders.fill({TcxSSEdgeLineStyle::lsNone, kColorWindow});
    return s;
}

// A fresh writer already holds four FONT records and the seventeen XFs 0 to 16, before any style
// is assigned or used.
TEST(CellFormat, DefaultRecords) {
    TcxCellFormatWriter w;
    ASSERT_EQ(w.fontRecords().size(), 4u);
    ASSERT_EQ(w.xfRecords().size(), 17u);
    const auto& f = w.fontRecords()[0];
    // 26 bytes are 16 fixed bytes plus the five characters of "Arial" at two bytes each; byte 14
    // holds that character count and byte 15 is 1 here.
    ASSERT_EQ(f.size(), 26u);
    // Height 200 is the size 10 times 20, the same scaling FontMapping checks for sizes 8, 12 and
    // 20.
    EXPECT_EQ(loadU16(&f[0]), 200);
    EXPECT_EQ(loadU16(&f[4]), 0x7FFF);
    EXPECT_EQ(loadU16(&f[6]), 400);
    EXPECT_EQ(f[14], 5);
    EXPECT_EQ(f[15], 1);
    EXPECT_EQ(loadU16(&f[16]), u'A');
    // Expected font index, format index, type word and byte 9 for a sample of XFs, leaving 6 to 13
    // unchecked. Among the checked ones only XF 15 has type 0x0001 instead of 0xFFF5, and only XF
    // 16 uses a format other than 0.
    struct Xf {
        int index;
        std::uint16_t font, format, type;
        std::uint8_t used;
    };
    for (const Xf& x : {Xf{0, 0, 0, 0xFFF5, 0x00}, Xf{1, 1, 0, 0xFFF5, 0xF4}, Xf{2, 1, 0, 0xFFF5, 0xF4},
                        Xf{3, 2, 0, 0xFFF5, 0xF4}, Xf{4, 2, 0, 0xFFF5, 0xF4}, Xf{5, 0, 0, 0xFFF5, 0xF4},
                        Xf{14, 0, 0, 0xFFF5, 0xF4}, Xf{15, 0, 0, 0x0001, 0x00}, Xf{16, 1, 43, 0xFFF5, 0xF8}}) {
        const auto& r = w.xfRecords()[static_cast<std::size_t>(x.index)];
        SCOPED_TRACE(x.index);
        EXPECT_EQ(loadU16(&r[0]), x.font);
        EXPECT_EQ(loadU16(&r[2]), x.format);
        EXPECT_EQ(loadU16(&r[4]), x.type);
        // The remaining bytes are the same for every checked XF, and the fill word 0x20C0 equals
        // what buildXf writes for a style with no fill.
        EXPECT_EQ(r[6], 0x20);
        EXPECT_EQ(r[7], 0);
        EXPECT_EQ(r[8], 0);
        EXPECT_EQ(r[9], x.used);
        EXPECT_EQ(loadU32(&r[10]), 0u);
        EXPECT_EQ(loadU32(&r[14]), 0u);
        EXPECT_EQ(loadU16(&r[18]), 0x20C0);
    }
}

// The book's default style: XF 15 takes its lock and font, XF 17 is the
// style with its lock inverted; the cells' own use of the style adds XF 18.
TEST(CellFormat, DefaultStyle) {
    // Each lock state uses a fresh writer, since AssignDefaultStyle adds a FONT record and XFs
    // that would change the counts checked below.
    for (bool locked : {true, false}) {
        TcxCellFormatWriter w;
        TcxSSCellStyleRec d = plainStyle();
        d.Flags = locked ? kStyleLocked : 0;
        w.AssignDefaultStyle(d);
        // The default style's font adds a fifth FONT record to the four built in.
        EXPECT_EQ(w.fontRecords().size(), 5u);
        EXPECT_EQ(w.defaultLockXf(), 17);
        const auto& xf15 = w.xfRecords()[15];
        EXPECT_EQ(loadU16(&xf15[0]), 5);  // FONT index 4 does not exist
        // Bit 0 of XF 15's type word follows the lock flag: 1 when locked, 0 when not.
        EXPECT_EQ(loadU16(&xf15[4]) & 1, locked ? 1 : 0);
        EXPECT_EQ(loadU16(&w.xfRecords()[17][4]), locked ? 0x0000 : 0x0001);
        // Passing the very object given to AssignDefaultStyle still appends XF 18 rather than
        // returning 17.
        EXPECT_EQ(w.UseCellStyle(d), 18);
        auto a = w.xfRecords()[17], b = w.xfRecords()[18];
        // Flipping bit 0 of byte 4 in the copy of XF 17 undoes its inverted lock, after which the
        // two records must be byte for byte equal.
        a[4] ^= 1;
        EXPECT_EQ(a, b) << "XF 17 and 18 differ only in the lock bit";
    }
}

// Two styles with equal contents at different addresses get different XFs, and asking again for
// either returns its first index without adding a record. With no default style assigned, the
// first style used gets XF 17.
TEST(CellFormat, StylesAndFontsAreToldApartByReference) {
    TcxCellFormatWriter w;
    const TcxSSCellStyleRec a = plainStyle(), b = plainStyle();
    EXPECT_EQ(w.UseCellStyle(a), 17);
    EXPECT_EQ(w.UseCellStyle(b), 18);
    EXPECT_EQ(w.UseCellStyle(a), 17);
    EXPECT_EQ(w.UseCellStyle(b), 18);
    EXPECT_EQ(w.xfRecords()[17], w.xfRecords()[18]);
    EXPECT_EQ(w.fontRecords().size(), 5u);  // one font record, one FONT
    // Same contents as kArial at another address, so it counts as a new font.
    const TcxSSFontRec other = kArial;
    TcxSSCellStyleRec c = plainStyle();
    c.Font = &other;
    EXPECT_EQ(w.UseCellStyle(c), 19);
    // The new font is the sixth FONT record, yet XF 19 refers to it as 6, because the indices run
    // 0 to 3 and then 5, 6, skipping 4.
    EXPECT_EQ(w.fontRecords().size(), 6u);
    EXPECT_EQ(loadU16(&w.xfRecords()[19][0]), 6);
}

// Each case gives style bits, colour, charset and size with the FONT bytes expected: height is
// size times 20 (10 gives 200, -3 gives -60 stored as 0xFFC4), colours 0, 55 and 56 become 8, 63
// and 64 while 57 becomes 0x7FFF, and charset 1 is written as 0 while 0, 2 and 204 pass through.
TEST(CellFormat, FontMapping) {
    struct Case {
        std::uint8_t style;
        std::uint16_t color;
        std::uint8_t charset;
        std::int8_t size;
        std::uint16_t height, options, colorIndex, weight;
        std::uint8_t underline, charsetOut;
    };
    const Case cases[] = {
        {0, 0, 1, 10, 200, 0, 8, 400, 0, 0},
        {kFontItalic | kFontStrikeOut, 0, 0, 12, 240, 11, 8, 400, 0, 0},
        {kFontStrikeOut, 55, 204, 8, 160, 9, 63, 400, 0, 204},
        {kFontBold | kFontUnderline, 56, 2, 20, 400, 0, 64, 700, 1, 2},
        {0, 57, 1, 10, 200, 0, 0x7FFF, 400, 0, 0},
        {0, 0, 1, -3, static_cast<std::uint16_t>(-60), 0, 8, 400, 0, 0},
    };
    // Bold shows only as weight 700 and underline only as byte 10 set to 1; the options word is 11
    // for italic with strikeout and 9 for strikeout alone.
    for (const Case& c : cases) {
        TcxSSFontRec f{"Tahoma", c.color, c.style, c.charset, c.size};
        const auto d = TcxCellFormatWriter::buildFont(f);
        SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " colour " << c.color);
        // "Tahoma" is six characters at two bytes each after the 16 fixed bytes.
        ASSERT_EQ(d.size(), 16u + 12);
        EXPECT_EQ(loadU16(&d[0]), c.height);
        EXPECT_EQ(loadU16(&d[2]), c.options);
        EXPECT_EQ(loadU16(&d[4]), c.colorIndex);
        EXPECT_EQ(loadU16(&d[6]), c.weight);
        EXPECT_EQ(d[10], c.underline);
        EXPECT_EQ(d[12], c.charsetOut);
        EXPECT_EQ(d[14], 6);
        // Offset 26 = 16 + 2 × 5 is the sixth character, the final 'a'.
        EXPECT_EQ(loadU16(&d[26]), u'a');
    }
    // A non-Latin name is stored by UTF-16 characters.
    const auto d = TcxCellFormatWriter::buildFont(TcxSSFontRec{"ＭＳ ゴシック", 0, 0, 128, 11});
    EXPECT_EQ(d[14], 7);
    EXPECT_EQ(d.size(), 16u + 14);
    EXPECT_EQ(loadU16(&d[16]), 0xFF2D);
}

TEST(CellFormat, XfMapping) {
    using B = TcxSSCellBorder;
    using L = TcxSSEdgeLineStyle;
    using F = TcxSSFillStyle;
    struct Case {
        const char* what;
        TcxSSCellStyleRec style;
        std::uint16_t typeProtection, alignment;
        std::uint8_t mergeByte;
        std::uint32_t border1, border2;
        std::uint16_t fill;
    };
    auto style = [](auto&& edit) {
        TcxSSCellStyleRec s = plainStyle();
        edit(s);
        return s;
    };
    // With all edges empty, border word 1 sets only the left colour at bit 16 and the right colour
    // at bit 23, both 64.
    const std::uint32_t autoColours1 = (64u << 16) | (64u << 23);  // left, right colour 57 → 64
    // Border word 2 likewise holds the top colour at bit 0 and the bottom colour at bit 7.
    const std::uint32_t autoColours2 = 64u | (64u << 7);
    const Case cases[] = {
        {"default fill and borders", style([](auto&) {}), 0x0001, 0x20, 0, autoColours1, autoColours2, 0x20C0},
        {"unlocked, right aligned, wrapped, top", style([](auto& s) {
             s.Flags = 0;
             s.HorzTextAlign = TcxHorzTextAlign::haRight;
             s.WordBreak = true;
             s.VertTextAlign = TcxVertTextAlign::vaTop;
         }),
         0x0000, 0x000B, 0, autoColours1, autoColours2, 0x20C0},
        {"borders left thin red, top medium, right none, bottom slanted", style([](auto& s) {
             // The array runs left, top, right, bottom, but word 1 packs four-bit line styles as
             // left, right, top, bottom (thin 1, none 0, medium 2, slanted dash dot 13) and
             // colours as n + 8 (2 gives 10), with 57 giving 64; word 2 gets top 0 as 8 and bottom
             // 1 as 9.
             s.Borders = {B{L::lsThin, 2}, B{L::lsMedium, 0}, B{L::lsNone, 57}, B{L::lsSlantedDashDot, 1}};
         }),
         0x0001, 0x20, 0, 1u | (0u << 4) | (2u << 8) | (13u << 12) | (10u << 16) | (64u << 23), 8u | (9u << 7), 0x20C0},
        {"solid fill in white on window colour is no fill", style([](auto& s) {
             s.FillBackground = 1;
             s.FillForeground = 56;
         }),
         0x0001, 0x20, 0, autoColours1, autoColours2, 0x20C0},
        {"solid fill colour 1 on colour 0", style([](auto& s) {
             s.FillBackground = 1;
             s.FillForeground = 0;
         }),
         0x0001, 0x20, 0, autoColours1, autoColours2 | (1u << 26), 9 | (8 << 7)},
        {"gray 50 pattern", style([](auto& s) {
             s.FillStyle = F::fsGray50;
             s.FillForeground = 10;
             // For patterns the order is reversed: foreground 10 gives 18 in the low bits and
             // background 57 gives 65 in the high bits, unlike the 64 that colour 57 gives on
             // borders.
             s.FillBackground = 57;
         }),
         0x0001, 0x20, 0, autoColours1, autoColours2 | (2u << 26), 18 | (65 << 7)},
        {"thin-thick cross hatch", style([](auto& s) {
             s.FillStyle = F::fsThinThickCrossHatch;
             s.FillForeground = 3;
             s.FillBackground = 4;
         }),
         0x0001, 0x20, 0, autoColours1, autoColours2 | (16u << 26), 11 | (12 << 7)},
        {"merged cell", style([](auto& s) { s.Flags = kStyleLocked | kStyleMerged; }), 0x0001, 0x20, 0x20, autoColours1,
         autoColours2, 0x20C0},
        {"shrink to fit is not written", style([](auto& s) { s.Flags = kStyleLocked | kStyleShrinkToFit; }), 0x0001,
         0x20, 0, autoColours1, autoColours2, 0x20C0},
        {"text rotated 45 degrees up", style([](auto& s) { s.Rotation = 45; }), 0x0001, 0x2D20, 0, autoColours1,
         autoColours2, 0x20C0},
        {"stacked letters", style([](auto& s) { s.Rotation = 255; }), 0x0001, 0xFF20, 0, autoColours1, autoColours2,
         0x20C0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The font index is passed in and written as given, independent of the style's Font.
        const auto x = TcxCellFormatWriter::buildXf(c.style, 7);
        EXPECT_EQ(loadU16(&x[0]), 7);
        EXPECT_EQ(loadU16(&x[2]), c.style.Format);
        EXPECT_EQ(loadU16(&x[4]), c.typeProtection);
        EXPECT_EQ(loadU16(&x[6]), c.alignment);
        EXPECT_EQ(x[8], c.mergeByte);
        // Byte 9 is 0xFC for every buildXf record, unlike the 0x00, 0xF4 and 0xF8 of the writer's
        // built-in XFs.
        EXPECT_EQ(x[9], 0xFC);
        EXPECT_EQ(loadU32(&x[10]), c.border1);
        EXPECT_EQ(loadU32(&x[14]), c.border2);
        EXPECT_EQ(loadU16(&x[18]), c.fill);
    }
}

}  // namespace
