#include "biff/reader/StyleRecords.h"

#include "biff/records/ExcelString.h"
#include "common/ByteReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace gridmont::biff {

namespace {

// BIFF colour index c (8..63 address the palette) as the book's index.
std::uint16_t colour(unsigned c) { return static_cast<std::uint16_t>(c - 8); }
std::uint16_t colourOrWindow(unsigned c) { return c == 0 ? kWindowColour : colour(c); }

// BIFF fill pattern by the book's fill style ordinal.
constexpr std::array<std::uint8_t, 18> kFillPatterns = {1, 3, 2, 4, 17, 18, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

std::uint8_t fillStyleOf(unsigned pattern) {
    auto it = std::find(kFillPatterns.begin(), kFillPatterns.end(), pattern);
    return it == kFillPatterns.end() ? 0 : static_cast<std::uint8_t>(it - kFillPatterns.begin());
}

}  // namespace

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
    f.color = colourOrWindow(colorIndex);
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
    unsigned font = r.u16();
    const unsigned format = r.u16();
    const unsigned protection = r.u16();
    const unsigned align = r.u16();
    const unsigned options = r.u16();
    const unsigned borderStyle = r.u16();
    const unsigned borderColour = r.u16();
    const std::uint32_t colourWord = r.u32();
    const unsigned fillColour = r.u16();

    // There is no font index 4: the fifth FONT record is index 5.
    if (font >= 4) font -= 1;
    if (!tables.fonts.empty()) x.font = static_cast<int>(std::min<std::size_t>(font, tables.fonts.size() - 1));

    if (protection & 0x01) x.flags |= kXfLocked;
    if (options & 0x20) x.flags |= kXfMerged;
    if (options & 0x10) x.flags |= kXfShrink;

    // Centre across selection (6) and distributed (7) show centred.
    x.horzAlign = static_cast<std::uint8_t>(align & 0x07);
    if (x.horzAlign >= 6) x.horzAlign = 2;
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
        x.borders[i].color = colourOrWindow(colours[i]);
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

}  // namespace gridmont::biff
