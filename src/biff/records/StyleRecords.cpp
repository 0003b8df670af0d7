#include "biff/records/StyleRecords.h"

#include "biff/records/CodePage.h"
#include "biff/records/ExcelString.h"
#include "common/ByteReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace gridmont::biff {

namespace {

// BIFF colour index c as the book's index: 8..63 address the palette; 0..7
// are the fixed colours (black, white, red, ...), which the book's first
// eight entries hold.
std::uint16_t colour(unsigned c) { return static_cast<std::uint16_t>(c >= 8 ? c - 8 : c); }
// The same for the older versions. 0..7 are the fixed colours (black,
// white, red, ...), which the book's first eight entries hold; the system
// colours follow the palette (BIFF2-4: from 24, BIFF5: from 64): the window
// text colour of borders, patterns and fonts, and (24 + 1, 64 + 1) the window
// colour of a pattern's background.
std::uint16_t oldColour(unsigned c, int version) {
    const unsigned system = version <= 4 ? 24 : 64;
    if (c == system + 1) return kWindowColour;
    if (c >= system) return kWindowTextColour;
    return static_cast<std::uint16_t>(c >= 8 ? c - 8 : c);
}
// A border's colour: an absent border keeps the window colour, as BIFF8's.
std::uint16_t oldBorderColour(unsigned style, unsigned c, int version) {
    return style == 0 ? kWindowColour : oldColour(c, version);
}

// BIFF fill pattern by the book's fill style ordinal.
constexpr std::array<std::uint8_t, 18> kFillPatterns = {1, 3, 2, 4, 17, 18, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

std::uint8_t fillStyleOf(unsigned pattern) {
    auto it = std::find(kFillPatterns.begin(), kFillPatterns.end(), pattern);
    return it == kFillPatterns.end() ? 0 : static_cast<std::uint8_t>(it - kFillPatterns.begin());
}

// The font an XF names: there is no font index 4, so the fifth FONT record
// is index 5; an index past the fonts takes the last one.
int fontIndex(unsigned font, const StyleTables& tables) {
    if (font >= 4) font -= 1;
    if (tables.fonts.empty()) return -1;
    return static_cast<int>(std::min<std::size_t>(font, tables.fonts.size() - 1));
}

void setHorizontal(CellStyleRecord& x, unsigned align) {
    // Centre across selection (6) and distributed (7) show centred.
    x.horzAlign = static_cast<std::uint8_t>(align & 0x07);
    if (x.horzAlign >= 6) x.horzAlign = 2;
}

// The text orientation of a BIFF4 or BIFF5 XF (its two low bits) as the
// rotation BIFF8 keeps: not rotated, letters stacked, turned 90 degrees
// counter-clockwise, turned 90 degrees clockwise.
std::uint8_t orientationRotation(unsigned orientation) {
    static constexpr std::uint8_t kRotation[4] = {0, 255, 90, 180};
    return kRotation[orientation & 0x03];
}

// The BIFF3/BIFF4 fill (pattern, colours) and borders (top, left, bottom,
// right: 3-bit style and 5-bit colour each).
void setOldFillAndBorders(CellStyleRecord& x, unsigned fill, std::uint32_t border) {
    const unsigned pattern = fill & 0x3F;
    x.fillStyle = fillStyleOf(pattern);
    if (pattern != 0) {
        x.fillForeColor = oldColour((fill >> 6) & 0x1F, 4);
        x.fillBackColor = oldColour((fill >> 11) & 0x1F, 4);
        if (x.fillStyle == 0) std::swap(x.fillForeColor, x.fillBackColor);
    }
    const int order[4] = {1, 0, 3, 2};  // file order top, left, bottom, right -> left, top, right, bottom
    for (int i = 0; i < 4; ++i) {
        const unsigned bits = (border >> (8 * order[i])) & 0xFF;
        x.borders[i].style = static_cast<std::uint8_t>(bits & 0x07);
        x.borders[i].color = oldBorderColour(bits & 0x07, bits >> 3, 4);
    }
}

}  // namespace

std::uint16_t fontColour(unsigned biffColour, int version) {
    // 0 (black) and 0x7FFF (automatic) show the window text colour, never
    // the window's own (white).
    return biffColour == 0 || biffColour == 0x7FFF ? kWindowTextColour : oldColour(biffColour, version);
}

FontRecord readOldFont(std::span<const std::uint8_t> data, int version, CodePageDecoder& decoder) {
    ByteReader r(data);
    FontRecord f;
    const unsigned height = r.u16();
    const unsigned options = r.u16();
    unsigned weight = (options & 0x01) ? 700 : 400;
    unsigned underline = options & 0x04;
    // BIFF2 keeps no colour here: automatic, unless a FONTCOLOR follows.
    f.color = version >= 3 ? fontColour(r.u16(), version) : kWindowTextColour;
    if (version >= 5) {
        weight = r.u16();
        r.skip(2);  // escapement
        underline = r.u8();
        r.skip(1);  // family
        const unsigned charset = r.u8();
        f.charset = static_cast<std::uint8_t>(charset == 0 ? 1 : charset);
        r.skip(1);
    }
    f.name = readByteString(decoder, r, 1);
    f.size = static_cast<std::uint8_t>(std::min(255L, std::lrint(height / 20.0)));
    if (weight != 400) f.style |= kFontBold;
    if (options & 0x02) f.style |= kFontItalic;
    if (options & 0x08) f.style |= kFontStrikeOut;
    if (underline != 0) f.style |= kFontUnderline;
    return f;
}

CellStyleRecord readOldXf(std::span<const std::uint8_t> data, int version, const StyleTables& tables) {
    ByteReader r(data);
    CellStyleRecord x;
    // BIFF2 and BIFF3 store no vertical alignment: cells sit at the bottom.
    x.vertAlign = 2;
    if (version == 2) {
        x.font = fontIndex(r.u8(), tables);
        r.skip(1);
        const unsigned format = r.u8();
        x.format = static_cast<std::uint16_t>(format & 0x3F);
        if (format & 0x40) x.flags |= kXfLocked;
        const unsigned align = r.u8();
        setHorizontal(x, align);
        for (int i = 0; i < 4; ++i) {
            // Bits 3..6: left, right, top, bottom, each a thin line.
            static constexpr int kBit[4] = {3, 5, 4, 6};
            if (align & (1u << kBit[i])) x.borders[i] = {1, kWindowTextColour};
        }
        // Bit 7: a shaded cell, black dots (12.5 %) on white.
        if (align & 0x80) {
            x.fillStyle = fillStyleOf(17);
            x.fillForeColor = oldColour(0, version);
            x.fillBackColor = oldColour(1, version);
        }
        return x;
    }
    if (version == 3 || version == 4) {
        x.font = fontIndex(r.u8(), tables);
        x.format = r.u8();
        unsigned align;
        if (version == 3) {
            if (r.u8() & 0x01) x.flags |= kXfLocked;
            r.skip(1);
            align = r.u16();
        } else {
            if (r.u16() & 0x01) x.flags |= kXfLocked;
            align = r.u8();
            r.skip(1);
            x.vertAlign = static_cast<std::uint8_t>((align >> 4) & 0x03);
            x.rotation = orientationRotation(align >> 6);
        }
        setHorizontal(x, align);
        x.wordBreak = align & 0x08;
        const unsigned fill = r.u16();
        setOldFillAndBorders(x, fill, r.u32());
        return x;
    }
    // BIFF5
    x.font = fontIndex(r.u16(), tables);
    x.format = r.u16();
    if (r.u16() & 0x01) x.flags |= kXfLocked;
    const unsigned align = r.u8();
    x.rotation = orientationRotation(r.u8());
    setHorizontal(x, align);
    x.wordBreak = align & 0x08;
    x.vertAlign = static_cast<std::uint8_t>((align >> 4) & 0x07);
    const std::uint32_t fillBottom = r.u32();
    const std::uint32_t sides = r.u32();
    const unsigned pattern = (fillBottom >> 16) & 0x3F;
    x.fillStyle = fillStyleOf(pattern);
    if (pattern != 0) {
        x.fillForeColor = oldColour(fillBottom & 0x7F, 5);
        x.fillBackColor = oldColour((fillBottom >> 7) & 0x7F, 5);
        if (x.fillStyle == 0) std::swap(x.fillForeColor, x.fillBackColor);
    }
    const unsigned styles[4] = {(sides >> 3) & 0x07, sides & 0x07, (sides >> 6) & 0x07, (fillBottom >> 22) & 0x07};
    const unsigned colours[4] = {(sides >> 16) & 0x7F, (sides >> 9) & 0x7F, (sides >> 23) & 0x7F,
                                 (fillBottom >> 25) & 0x7F};
    for (int i = 0; i < 4; ++i) {
        x.borders[i].style = static_cast<std::uint8_t>(styles[i]);
        x.borders[i].color = oldBorderColour(styles[i], colours[i], 5);
    }
    return x;
}

CellStyleRecord biff2CellStyle(std::uint8_t a0, std::uint8_t a1, std::uint8_t a2, const StyleTables& tables) {
    const std::uint8_t xf[4] = {static_cast<std::uint8_t>(a1 >> 6), 0,
                                static_cast<std::uint8_t>((a1 & 0x3F) | (a0 & 0x40)), a2};
    return readOldXf(xf, 2, tables);
}

// [MS-XLS] 2.4.122 FONT
FontRecord readFont(std::span<const std::uint8_t> data) {
    ByteReader r(data);
    FontRecord f;
    const unsigned height = r.u16();
    const unsigned options = r.u16();
    const unsigned colorIndex = r.u16();
    const unsigned weight = r.u16();
    r.skip(2);  // escapement
    const unsigned underline = r.u8();
    r.skip(1);  // family
    const unsigned charset = r.u8();
    r.skip(1);
    const std::size_t nameLength = r.u8();
    f.name = readShortString(r, nameLength);
    f.size = static_cast<std::uint8_t>(std::min(255L, std::lrint(height / 20.0)));  // halves to even
    // Any weight but normal reads as bold, as the book has only the two.
    if (weight != 400) f.style |= kFontBold;
    if (options & 0x02) f.style |= kFontItalic;
    if (options & 0x08) f.style |= kFontStrikeOut;
    if (underline != 0) f.style |= kFontUnderline;
    f.charset = static_cast<std::uint8_t>(charset == 0 ? 1 : charset);
    // A font of colour 0 (black) or 0x7FFF (automatic) shows the window text
    // colour, not the window's own, which drew its text white.
    f.color = colorIndex == 0 || colorIndex == 0x7FFF ? kWindowTextColour : colour(colorIndex);
    return f;
}

// [MS-XLS] 2.4.126 FORMAT
FormatRecord readFormat(std::span<const std::uint8_t> data) {
    ByteReader r(data);
    const std::uint16_t index = r.u16();
    return {index, readLongString(r)};
}

// [MS-XLS] 2.4.353 XF
CellStyleRecord readXf(std::span<const std::uint8_t> data, const StyleTables& tables) {
    ByteReader r(data);
    CellStyleRecord x;
    const unsigned font = r.u16();
    const unsigned format = r.u16();
    const unsigned protection = r.u16();
    const unsigned align = r.u16();
    const unsigned options = r.u16();
    const unsigned borderStyle = r.u16();
    const unsigned borderColour = r.u16();
    const std::uint32_t colourWord = r.u32();
    const unsigned fillColour = r.u16();

    x.font = fontIndex(font, tables);

    if (protection & 0x01) x.flags |= kXfLocked;
    if (options & 0x20) x.flags |= kXfMerged;
    if (options & 0x10) x.flags |= kXfShrink;

    setHorizontal(x, align);
    x.vertAlign = static_cast<std::uint8_t>((align >> 4) & 0x07);
    x.wordBreak = align & 0x08;
    // trot ([MS-XLS] 2.5.282 XFPropTextRotation): other values mean no rotation.
    const unsigned rotation = align >> 8;
    x.rotation = static_cast<std::uint8_t>(rotation <= 180 || rotation == 255 ? rotation : 0);

    const unsigned styles[4] = {borderStyle & 0xF, (borderStyle >> 8) & 0xF, (borderStyle >> 4) & 0xF,
                                (borderStyle >> 12) & 0xF};
    const unsigned colours[4] = {borderColour & 0x7F, colourWord & 0x7F, (borderColour >> 7) & 0x7F,
                                 (colourWord >> 7) & 0x7F};
    for (int i = 0; i < 4; ++i) {
        x.borders[i].style = static_cast<std::uint8_t>(styles[i] >= 14 ? 0 : styles[i]);
        // An absent border of colour 0 keeps the window colour; a drawn one
        // is black.
        x.borders[i].color = x.borders[i].style == 0 && colours[i] == 0 ? kWindowColour : colour(colours[i]);
    }

    const unsigned pattern = colourWord >> 26;
    const unsigned p = fillColour & 0x7F;
    const unsigned b = (fillColour >> 7) & 0x7F;
    x.fillStyle = fillStyleOf(pattern);
    if (pattern == 0) {
        x.fillForeColor = x.fillBackColor = kWindowColour;
    } else if (x.fillStyle == 0) {
        // A solid fill shows its pattern colour as the background.
        x.fillBackColor = colour(p);
        x.fillForeColor = colour(b);
    } else {
        x.fillBackColor = colour(b);
        x.fillForeColor = colour(p);
    }

    // The index as the file gives it: the book keeps the file's codes.
    x.format = static_cast<std::uint16_t>(format);
    return x;
}

// [MS-XLS] 2.4.188 PALETTE
std::optional<std::array<std::uint32_t, 56>> readPalette(std::span<const std::uint8_t> data,
                                                         const std::array<std::uint32_t, 56>& current) {
    ByteReader r(data);
    const std::size_t count = r.u16();
    if (count < 55) return std::nullopt;
    auto palette = current;
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 56); ++i) palette[i] = r.u32() & 0x00FFFFFF;
    return palette;
}

std::vector<std::uint32_t> readPaletteColours(std::span<const std::uint8_t> data) {
    ByteReader r(data);
    const std::size_t count = std::min<std::size_t>({r.u16(), r.remaining() / 4, 56});
    std::vector<std::uint32_t> colours(count);
    for (auto& c : colours) c = r.u32() & 0x00FFFFFF;
    return colours;
}

}  // namespace gridmont::biff
