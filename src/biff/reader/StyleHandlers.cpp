// The style records handed to the book: fonts and XFs become shared style
// records of the book's cache, the 16th XF its default style.
#include "biff/reader/BookStyles.h"
#include "biff/reader/ExcelFileReader.h"

#include <algorithm>

namespace gridmont::biff {

namespace {

constexpr std::size_t kDefaultStyleXf = 15;

// The record layer names the book's system colours and font style bits
// without depending on the book; the styles pass them over unchanged.
static_assert(kWindowColour == kColorWindow && kWindowTextColour == kColorWindowText);
static_assert(kFontBold == gridmont::kFontBold && kFontItalic == gridmont::kFontItalic &&
              kFontUnderline == gridmont::kFontUnderline && kFontStrikeOut == gridmont::kFontStrikeOut);

TcxSSFontRec bookFont(const FontRecord& f) {
    TcxSSFontRec font;
    font.Name = f.name;
    font.FontColor = f.color;
    font.Style = f.style;
    font.Charset = f.charset;
    font.Size = static_cast<std::int8_t>(std::min<int>(f.size, 127));
    return font;
}

}  // namespace

TcxSSCellStyleRec bookCellStyle(const CellStyleRecord& x, const std::vector<FontRecord>& fonts, std::uint16_t format,
                                TcxSSStyleCache& cache) {
    TcxSSCellStyleRec style;
    style.Format = format;
    style.HorzTextAlign = static_cast<TcxHorzTextAlign>(x.horzAlign);
    style.VertTextAlign = static_cast<TcxVertTextAlign>(x.vertAlign);
    style.WordBreak = x.wordBreak;
    style.Rotation = x.rotation;
    style.Flags = x.flags;
    // A style before any FONT record takes the book's default font.
    const bool hasFont = x.font >= 0 && static_cast<std::size_t>(x.font) < fonts.size();
    style.Font = hasFont ? cache.font(bookFont(fonts[static_cast<std::size_t>(x.font)])) : nullptr;
    style.FillStyle = static_cast<TcxSSFillStyle>(x.fillStyle);
    style.FillForeground = x.fillForeColor;
    style.FillBackground = x.fillBackColor;
    for (std::size_t i = 0; i < 4; ++i) {
        style.Borders[i].Style = static_cast<TcxSSEdgeLineStyle>(x.borders[i].style);
        style.Borders[i].Color = x.borders[i].color;
    }
    return style;
}

void TcxExcelFileReader::readFontRecord(std::span<const std::uint8_t> data) { styles_.fonts.push_back(readFont(data)); }

void TcxExcelFileReader::readFormatRecord(std::span<const std::uint8_t> data) {
    FormatRecord f = readFormat(data);
    book_.numberFormats().define(f.index, std::move(f.code));
}

void TcxExcelFileReader::readXfRecord(std::span<const std::uint8_t> data) {
    const CellStyleRecord x = readXf(data, styles_);
    styles_.cellStyles.push_back(x);
    const TcxSSCellStyleRec style = bookCellStyle(x, styles_.fonts, x.format, book_.styles());
    const StyleId id = book_.styles().intern(style);
    xfStyles_.push_back(id);
    if (xfStyles_.size() == kDefaultStyleXf + 1) book_.setDefaultStyle(id);
}

void TcxExcelFileReader::readPaletteRecord(std::span<const std::uint8_t> data) {
    if (auto palette = readPalette(data, book_.palette())) book_.setPalette(*palette);
}

}  // namespace gridmont::biff
