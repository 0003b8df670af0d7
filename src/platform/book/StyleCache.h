// Shared font and cell style records. Equal records are stored once and are
// handed out by address; addresses stay valid for the cache's life time, so a
// cell stores a 16-bit index and the writer compares styles by reference.
#pragma once

#include "platform/book/BookTypes.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

namespace gridmont {

using StyleId = std::uint16_t;

class TcxSSStyleCache {
public:
    TcxSSStyleCache();

    // The shared font equal to `font`, added when new.
    const TcxSSFontRec* font(const TcxSSFontRec& font);
    // The id of the shared style equal to `style`, added when new. A style
    // whose Font is null or foreign takes the shared copy of its font (the
    // default font when null).
    StyleId intern(TcxSSCellStyleRec style);
    const TcxSSCellStyleRec& style(StyleId id) const { return *styles_[id]; }
    const TcxSSCellStyleRec* stylePtr(StyleId id) const { return styles_[id]; }
    std::size_t styleCount() const { return styles_.size(); }
    std::size_t fontCount() const { return fonts_.size(); }

    // Id 0: the default style ("MS Sans Serif" 10 pt, General, locked).
    static constexpr StyleId kDefault = 0;

private:
    struct Hash {
        std::size_t operator()(const TcxSSCellStyleRec& s) const;
    };
    std::deque<TcxSSFontRec> fontStore_;
    std::vector<const TcxSSFontRec*> fonts_;
    std::deque<TcxSSCellStyleRec> styleStore_;
    std::vector<const TcxSSCellStyleRec*> styles_;
    std::unordered_map<TcxSSCellStyleRec, StyleId, Hash> index_;
};

// BIFF8 fill pattern of a fill style, and the fill style of a pattern
// (nullopt for a pattern that names none).
std::uint8_t fillPatternOf(TcxSSFillStyle style);
std::optional<TcxSSFillStyle> fillStyleOfPattern(std::uint8_t pattern);

}  // namespace gridmont
