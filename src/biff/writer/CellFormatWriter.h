// The cell format writer: collapses the book's font and cell style records
// into the FONT and XF records of the workbook globals as cells arrive.
// [MS-XLS] 2.4.122 FONT, 2.4.353 XF.
//
// Styles and fonts are told apart by identity (the address of the book's
// record), never by contents: one identity always gives the same index, two
// identities give two records even when their contents are equal.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gridmont::biff {

// The book's font record (TcxSSFontRec) as the writer reads it.
struct TcxFontSpec {
    std::string name;            // UTF-8
    std::uint16_t color = 0;     // the book's colour number
    std::uint8_t style = 0;      // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    std::uint8_t charset = 1;    // 1: the default set
    std::int8_t size = 10;       // points
};

enum : std::uint8_t { kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8 };
enum : std::uint8_t { kStyleLocked = 1, kStyleMerged = 4, kStyleShrink = 8 };

// TcxSSFillStyle ordinal of a solid fill.
inline constexpr std::uint8_t kFillSolid = 0;
// TcxSSEdgeLineStyle ordinal meaning "no line".
inline constexpr std::uint8_t kLineNone = 14;

// The book's cell style record as the writer reads it.
struct TcxCellStyleSpec {
    struct Border {
        std::uint8_t lineStyle = kLineNone;  // TcxSSEdgeLineStyle
        std::uint16_t color = 57;            // the window colour
    };
    std::uint16_t format = 0;     // BIFF8 number format index
    std::uint8_t horzAlign = 0;   // TcxHorzTextAlign 0..5
    std::uint8_t vertAlign = 2;   // TcxVertTextAlign 0..3
    bool wordBreak = false;
    std::uint8_t flags = kStyleLocked;
    const void* fontId = nullptr;  // identity of the font record
    TcxFontSpec font;
    std::uint8_t fillStyle = kFillSolid;  // TcxSSFillStyle
    std::uint16_t fillForeground = 57;
    std::uint16_t fillBackground = 57;
    std::array<Border, 4> borders{};  // left, top, right, bottom
};

class TcxCellFormatWriter {
public:
    static constexpr std::size_t kDefaultFonts = 4;
    static constexpr std::size_t kDefaultXfs = 17;
    static constexpr std::size_t kFontData = 26;  // a default FONT record
    static constexpr std::size_t kXfData = 20;
    using XfBytes = std::array<std::uint8_t, kXfData>;

    TcxCellFormatWriter();

    // Makes the XF of style (identity id) current for the cells that follow,
    // adding FONT and XF records the first time id is met. `describe` is only
    // called then: it returns the TcxCellStyleSpec of the style.
    template <class Describe>
        requires std::invocable<Describe&>
    std::uint16_t UseCellStyle(const void* id, Describe&& describe) {
        if (id == lastStyleId_ && id != nullptr) return currentXf_;
        if (auto it = xfByStyle_.find(id); it != xfByStyle_.end()) {
            lastStyleId_ = id;
            return currentXf_ = it->second;
        }
        return AddCellStyle(id, describe());
    }
    std::uint16_t UseCellStyle(const void* id, const TcxCellStyleSpec& style) {
        return UseCellStyle(id, [&] { return style; });
    }

    // The FONT index of font `id`, adding its record when new.
    std::uint16_t AddFont(const void* id, const TcxFontSpec& font);
    // The XF index of style `id`, adding its record when new; makes it current.
    std::uint16_t AddCellStyle(const void* id, const TcxCellStyleSpec& style);
    // The book's default style, once, before the first sheet: sets XF 15's
    // lock and font and adds XF 17, the default style with its lock inverted.
    void AssignDefaultStyle(const void* id, const TcxCellStyleSpec& style);

    std::uint16_t currentXf() const { return currentXf_; }
    std::uint16_t currentFont() const { return currentFont_; }
    std::uint16_t defaultLockXf() const { return defaultLockXf_; }

    // The FONT records' data in order (the four defaults first) and the XF
    // records' data (XF 0 … 16, then the added ones).
    const std::vector<std::vector<std::uint8_t>>& fontRecords() const { return fonts_; }
    const std::vector<XfBytes>& xfRecords() const { return xfs_; }

    // The XF data of a style, as AddCellStyle builds it (font index given).
    static XfBytes buildXf(const TcxCellStyleSpec& style, std::uint16_t fontIndex);
    static std::vector<std::uint8_t> buildFont(const TcxFontSpec& font);

protected:
    std::uint16_t currentXf_ = 0;

private:
    std::uint16_t currentFont_ = 0;
    std::uint16_t defaultLockXf_ = 0;
    const void* lastStyleId_ = nullptr;
    std::vector<std::vector<std::uint8_t>> fonts_;
    std::vector<XfBytes> xfs_;
    std::unordered_map<const void*, std::uint16_t> fontByRecord_;
    std::unordered_map<const void*, std::uint16_t> xfByStyle_;
};

}  // namespace gridmont::biff
