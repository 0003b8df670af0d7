// The style records: FONT, FORMAT, XF and PALETTE ([MS-XLS] 2.4.122,
// 2.4.126, 2.4.353, 2.4.188; the FONT and XF layouts of BIFF2 to BIFF5 from
// the OpenOffice "Excel File Format" documentation), read into plain structs
// with the book's codes (colour indexes into the 56-entry palette, 57 for the
// window colour; fill styles and border line styles as the book numbers
// them; number formats by the index the file gives them).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gridmont::biff {

inline constexpr std::uint16_t kWindowColour = 57;
// The book's window text colour: what a font of colour index 0 (black) shows.
inline constexpr std::uint16_t kWindowTextColour = 56;

// Font style bits.
inline constexpr std::uint8_t kFontBold = 0x01;
inline constexpr std::uint8_t kFontItalic = 0x02;
inline constexpr std::uint8_t kFontUnderline = 0x04;
inline constexpr std::uint8_t kFontStrikeOut = 0x08;

struct FontRecord {
    std::string name;
    std::uint16_t color = kWindowColour;
    std::uint8_t style = 0;
    std::uint8_t charset = 1;
    std::uint8_t size = 10;  // points
};

// Cell style flags.
inline constexpr std::uint8_t kXfLocked = 0x01;
inline constexpr std::uint8_t kXfMerged = 0x04;
inline constexpr std::uint8_t kXfShrink = 0x08;

struct BorderRecord {
    std::uint8_t style = 0;  // 0..13, lsDefault .. lsSlantedDashDot
    std::uint16_t color = kWindowColour;
};

struct CellStyleRecord {
    std::uint16_t format = 0;    // the FORMAT index (0..49 built in)
    std::uint8_t horzAlign = 0;  // 0 general, 1 left, 2 centre, 3 right, 4 fill, 5 justify
    std::uint8_t vertAlign = 0;  // 0 top, 1 centre, 2 bottom, 3 justify (4..7 passed on)
    bool wordBreak = false;
    std::uint8_t rotation = 0;  // trot: 0..180, or 255 for stacked letters
    std::uint8_t flags = 0;
    int font = -1;  // index into the font table; -1 when no FONT came before
    std::uint8_t fillStyle = 0;
    std::uint16_t fillForeColor = kWindowColour;
    std::uint16_t fillBackColor = kWindowColour;
    std::array<BorderRecord, 4> borders{};  // left, top, right, bottom
};

struct FormatRecord {
    std::uint16_t index;
    std::string code;  // UTF-8
};

// Style tables of one load, filled as the globals are read.
struct StyleTables {
    std::vector<FontRecord> fonts;
    std::vector<CellStyleRecord> cellStyles;
};

// Each reader throws ReadPastEnd when the record is shorter than its fields.
FontRecord readFont(std::span<const std::uint8_t> data);
// A number format code and its index (built-in indexes too: a file may
// store its locale's codes for them, and keeps them on save).
FormatRecord readFormat(std::span<const std::uint8_t> data);
CellStyleRecord readXf(std::span<const std::uint8_t> data, const StyleTables& tables);
// The 56 colours (0x00BBGGRR) of a PALETTE record; nullopt when it holds
// fewer than 55 colours. Entries past the record's count are left as in
// `current`.
std::optional<std::array<std::uint32_t, 56>> readPalette(std::span<const std::uint8_t> data,
                                                         const std::array<std::uint32_t, 56>& current);

// The colours (0x00BBGGRR) of a PALETTE record of any version, for colour
// indexes 8 onwards: as many as it holds (BIFF3 and BIFF4: 16; BIFF5 and
// later: 56), at most 56; a count past the record's end is cut to what it
// holds.
std::vector<std::uint32_t> readPaletteColours(std::span<const std::uint8_t> data);

class CodePageDecoder;

// FONT of BIFF2 to BIFF5 (ids 0x0031, BIFF3-4 0x0231), the name in the
// code page. BIFF2 keeps a font's colour in the FONTCOLOR record after it
// (fontColour()).
FontRecord readOldFont(std::span<const std::uint8_t> data, int version, CodePageDecoder& decoder);
std::uint16_t fontColour(unsigned biffColour, int version);

// XF of BIFF2 to BIFF5 (0x0043, 0x0243, 0x0443, 0x00E0). `format` is the
// index the version gives (BIFF2-4: the FORMAT record's position; BIFF5: its
// id). What the version stores of the alignment is kept: horizontal (all),
// wrap (BIFF3 on), vertical and the text orientation (BIFF4 on, as a
// rotation: stacked 255, turned 90 or 180).
CellStyleRecord readOldXf(std::span<const std::uint8_t> data, int version, const StyleTables& tables);

// The style a BIFF2 cell record's three attribute bytes give (font, format,
// alignment, borders, locked) when it does not name an XF.
CellStyleRecord biff2CellStyle(std::uint8_t a0, std::uint8_t a1, std::uint8_t a2, const StyleTables& tables);

}  // namespace gridmont::biff
