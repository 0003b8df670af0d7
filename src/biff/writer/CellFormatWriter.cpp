#include "biff/writer/CellFormatWriter.h"

#include "common/LittleEndian.h"
#include "common/Utf8.h"

#include <algorithm>

namespace gridmont::biff {

namespace {

// TcxSSFillStyle ordinal → BIFF8 fill pattern ([MS-XLS] 2.5.12 FillPattern).
constexpr std::array<std::uint8_t, 18> kFillPattern = {1, 3, 2, 4, 17, 18, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// [MS-XLS] 2.4.122 FONT: Arial 10 pt, automatic colour.
constexpr std::array<std::uint8_t, 26> kDefaultFont = {0xC8, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x90, 0x01, 0x00,
                                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 'A',  0x00,
                                                       'r',  0x00, 'i',  0x00, 'a',  0x00, 'l',  0x00};

// One of the seventeen default XF records ([MS-XLS] 2.4.353 XF): general
// alignment at the bottom, no borders, no fill, fill colours 64 and 65.
struct DefaultXf {
    std::uint16_t font, format, typeProtection;
    std::uint8_t usedAttributes;
};
constexpr std::array<DefaultXf, 17> kDefaultXfTable = {{
    {0, 0, 0xFFF5, 0x00},  // 0  Normal style
    {1, 0, 0xFFF5, 0xF4},
    {1, 0, 0xFFF5, 0xF4},  // 1, 2
    {2, 0, 0xFFF5, 0xF4},
    {2, 0, 0xFFF5, 0xF4},  // 3, 4
    {0, 0, 0xFFF5, 0xF4},
    {0, 0, 0xFFF5, 0xF4},  // 5 … 14
    {0, 0, 0xFFF5, 0xF4},
    {0, 0, 0xFFF5, 0xF4},
    {0, 0, 0xFFF5, 0xF4},
    {0, 0, 0xFFF5, 0xF4},
    {0, 0, 0xFFF5, 0xF4},
    {0, 0, 0xFFF5, 0xF4},
    {0, 0, 0xFFF5, 0xF4},
    {0, 0, 0xFFF5, 0xF4},
    {0, 0, 0x0001, 0x00},   // 15 default cell XF
    {1, 43, 0xFFF5, 0xF8},  // 16 Comma style
}};

TcxCellFormatWriter::XfBytes defaultXf(const DefaultXf& d) {
    TcxCellFormatWriter::XfBytes x{};
    storeU16(x.data() + 0, d.font);
    storeU16(x.data() + 2, d.format);
    storeU16(x.data() + 4, d.typeProtection);
    x[6] = 0x20;  // horizontal general, vertical bottom
    x[9] = d.usedAttributes;
    storeU16(x.data() + 18, 0x20C0);  // pattern colour 64, background 65
    return x;
}

void setLocked(TcxCellFormatWriter::XfBytes& x, bool locked) {
    const std::uint16_t tp = loadU16(x.data() + 4);
    storeU16(x.data() + 4, static_cast<std::uint16_t>(locked ? (tp | 1u) : (tp & ~1u)));
}

std::uint32_t borderColor(std::uint16_t color) { return std::min<std::uint32_t>(color + 8u, 64u); }

}  // namespace

TcxCellFormatWriter::TcxCellFormatWriter() { BuildDefaultGlobals(); }

// The four default FONT records and the seventeen default XF records every
// saved workbook starts with; current font and XF 0.
void TcxCellFormatWriter::BuildDefaultGlobals() {
    fonts_.clear();
    xfs_.clear();
    for (std::size_t i = 0; i < kDefaultFonts; ++i) fonts_.emplace_back(kDefaultFont.begin(), kDefaultFont.end());
    for (const DefaultXf& d : kDefaultXfTable) xfs_.push_back(defaultXf(d));
    currentFont_ = 0;
    currentXf_ = 0;
}

// [MS-XLS] 2.4.122 FONT from the book's font record.
std::vector<std::uint8_t> TcxCellFormatWriter::buildFont(const TcxSSFontRec& font) {
    std::u16string name = utf8ToUtf16(font.Name);
    if (name.size() > 255) name.resize(255);  // the length is one byte
    std::vector<std::uint8_t> d(16 + 2 * name.size(), 0);
    storeU16(d.data() + 0, static_cast<std::uint16_t>(font.Size * 20));
    std::uint16_t options = 0;
    if (font.Style & kFontItalic) options += 2;
    if (font.Style & kFontStrikeOut) options += 9;
    storeU16(d.data() + 2, options);
    const unsigned color = font.FontColor + 8u;
    storeU16(d.data() + 4, static_cast<std::uint16_t>(color > 64 ? 0x7FFF : color));
    storeU16(d.data() + 6, (font.Style & kFontBold) ? 700 : 400);
    d[10] = (font.Style & kFontUnderline) ? 1 : 0;
    d[12] = font.Charset == 1 ? 0 : font.Charset;
    d[14] = static_cast<std::uint8_t>(name.size());
    d[15] = 1;
    for (std::size_t i = 0; i < name.size(); ++i) storeU16(d.data() + 16 + 2 * i, name[i]);
    return d;
}

std::uint16_t TcxCellFormatWriter::AddFont(const TcxSSFontRec& font) {
    if (auto it = fontByRecord_.find(&font); it != fontByRecord_.end()) return currentFont_ = it->second;
    fonts_.push_back(buildFont(font));
    // FONT index 4 does not exist: the fifth record has index 5.
    currentFont_ = static_cast<std::uint16_t>(fonts_.size());
    fontByRecord_.emplace(&font, currentFont_);
    return currentFont_;
}

// [MS-XLS] 2.4.353 XF (cell XF) from the book's cell style record.
TcxCellFormatWriter::XfBytes TcxCellFormatWriter::buildXf(const TcxSSCellStyleRec& s, std::uint16_t fontIndex) {
    XfBytes x = defaultXf(kDefaultXfTable[15]);
    storeU16(x.data() + 0, fontIndex);
    storeU16(x.data() + 2, s.Format);
    storeU16(x.data() + 4, s.locked() ? 0x0001 : 0x0000);
    const unsigned horz = static_cast<unsigned>(s.HorzTextAlign) & 7;
    const unsigned vert = static_cast<unsigned>(s.VertTextAlign) & 7;
    storeU16(x.data() + 6, static_cast<std::uint16_t>(horz | (s.WordBreak ? 8 : 0) | (vert << 4) | (s.Rotation << 8)));
    x[9] |= 0xFC;

    // BIFF sides left, right, top, bottom take the book's borders left, right,
    // top, bottom (the book orders them left, top, right, bottom).
    constexpr std::array<int, 4> kSide = {bsLeft, bsRight, bsTop, bsBottom};
    std::uint32_t border1 = 0, border2 = 0;
    for (std::size_t side = 0; side < 4; ++side) {
        const auto line = static_cast<std::uint32_t>(s.Borders[static_cast<std::size_t>(kSide[side])].Style);
        border1 |= (line < 14 ? line : 0) << (4 * side);
    }
    border1 |= borderColor(s.Borders[bsLeft].Color) << 16;
    border1 |= borderColor(s.Borders[bsRight].Color) << 23;
    border2 |= borderColor(s.Borders[bsTop].Color);
    border2 |= borderColor(s.Borders[bsBottom].Color) << 7;

    // A solid fill stores its colours swapped; a solid fill in the automatic
    // colour, or white on the window colour, is no fill at all.
    const bool solid = s.FillStyle == TcxSSFillStyle::fsSolid;
    std::uint32_t pattern = (solid ? s.FillBackground : s.FillForeground) + 8u;
    if (pattern == 65) pattern = 64;
    const std::uint32_t background = (solid ? s.FillForeground : s.FillBackground) + 8u;
    const bool omitted = solid && (pattern == 64 || ((background == 64 || background == 65) && pattern == 9));
    const auto fill = static_cast<std::size_t>(s.FillStyle);
    if (!omitted && fill < kFillPattern.size()) {
        border2 |= static_cast<std::uint32_t>(kFillPattern[fill]) << 26;
        storeU16(x.data() + 18, static_cast<std::uint16_t>((pattern & 0x7F) | ((background & 0x7F) << 7)));
    }
    storeU32(x.data() + 10, border1);
    storeU32(x.data() + 14, border2);
    if (s.Flags & kStyleMerged) x[8] |= 0x20;
    return x;
}

std::uint16_t TcxCellFormatWriter::addXf(const TcxSSCellStyleRec& style) {
    static const TcxSSFontRec kNoFont{};
    const std::uint16_t font = AddFont(style.Font ? *style.Font : kNoFont);
    xfs_.push_back(buildXf(style, font));
    return currentXf_ = static_cast<std::uint16_t>(xfs_.size() - 1);
}

std::uint16_t TcxCellFormatWriter::AddCellStyle(const TcxSSCellStyleRec& style) {
    lastStyle_ = &style;
    if (auto it = xfByStyle_.find(&style); it != xfByStyle_.end()) return currentXf_ = it->second;
    xfByStyle_.emplace(&style, addXf(style));
    return currentXf_;
}

void TcxCellFormatWriter::AssignDefaultStyle(const TcxSSCellStyleRec& style) {
    static const TcxSSFontRec kNoFont{};
    XfBytes& xf15 = xfs_[15];
    setLocked(xf15, style.locked());
    storeU16(xf15.data(), AddFont(style.Font ? *style.Font : kNoFont));
    // A private entry: no later lookup of the default style finds XF 17.
    addXf(style);
    defaultLockXf_ = currentXf_;
    setLocked(xfs_.back(), !style.locked());
    lastStyle_ = nullptr;
}

}  // namespace gridmont::biff
