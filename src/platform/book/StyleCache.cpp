/*
 * Keeps one stored copy of each distinct font and cell style and maps fill styles to BIFF8 fill
 * pattern numbers and back. Fonts and styles live in deques, whose elements do not move when
 * appended, so the pointer lists and the hash index can hold their addresses. A style's id is its
 * position in the pointer list. The constructor interns the default style first, which gives it id
 * 0.
 */
#include "platform/book/StyleCache.h"

#include <array>
#include <functional>

namespace gridmont {

namespace {
// [MS-XLS] 2.5.133 FillPattern: the BIFF8 pattern of each TcxSSFillStyle.
constexpr std::array<std::uint8_t, 18> kFillPatterns{1, 3, 2, 4, 17, 18, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Folds v into the running hash h; the shifts spread the bits so that the order in which fields
// are folded matters.
std::size_t mix(std::size_t h, std::size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }
}  // namespace

std::uint8_t fillPatternOf(TcxSSFillStyle style) {
    auto i = static_cast<std::size_t>(style);
    // A style value past the end of the table falls back to pattern 1.
    return i < kFillPatterns.size() ? kFillPatterns[i] : 1;
}

std::optional<TcxSSFillStyle> fillStyleOfPattern(std::uint8_t pattern) {
    for (std::size_t i = 0; i < kFillPatterns.size(); ++i)
        if (kFillPatterns[i] == pattern) return static_cast<TcxSSFillStyle>(i);
    return std::nullopt;
}

std::size_t TcxSSStyleCache::Hash::operator()(const TcxSSCellStyleRec& s) const {
    // The font is hashed by its address. That works because intern() first swaps any font for the
    // cache's shared copy, so equal fonts have one address by the time a style is hashed.
    std::size_t h = std::hash<const void*>{}(s.Font);
    h = mix(h, s.Format);
    h = mix(h, static_cast<std::size_t>(s.HorzTextAlign) | static_cast<std::size_t>(s.VertTextAlign) << 8 |
                   static_cast<std::size_t>(s.WordBreak) << 16 | static_cast<std::size_t>(s.Flags) << 24 |
                   static_cast<std::size_t>(s.Rotation) << 32);
    h = mix(h, static_cast<std::size_t>(s.FillStyle) | static_cast<std::size_t>(s.FillForeground) << 8 |
                   static_cast<std::size_t>(s.FillBackground) << 24);
    for (const auto& b : s.Borders) h = mix(h, static_cast<std::size_t>(b.Style) | std::size_t{b.Color} << 8);
    return h;
}

TcxSSStyleCache::TcxSSStyleCache() {
    TcxSSCellStyleRec def;
    def.Font = font(TcxSSFontRec{});
    intern(def);
}

const TcxSSFontRec* TcxSSStyleCache::font(const TcxSSFontRec& f) {
    // Few distinct fonts exist in a book; a linear search is enough.
    for (const TcxSSFontRec* p : fonts_)
        if (*p == f) return p;
    fontStore_.push_back(f);
    fonts_.push_back(&fontStore_.back());
    return fonts_.back();
}

StyleId TcxSSStyleCache::intern(TcxSSCellStyleRec s) {
    bool ours = false;
    for (const TcxSSFontRec* p : fonts_)
        if (p == s.Font) ours = true;
    // A font pointer that is not among the shared ones is replaced by the shared copy of its
    // value, and a null one by the first shared font. This must happen before the lookup, because
    // the hash reads the font's address.
    if (!ours) s.Font = s.Font ? font(*s.Font) : fonts_.front();
    if (auto it = index_.find(s); it != index_.end()) return it->second;
    // BIFF8 holds at most 4,000 XF records; far beyond that, reuse the default.
    if (styles_.size() >= 0xFFFF) return kDefault;
    styleStore_.push_back(s);
    // The id is taken before the push, so it equals the new style's index in styles_.
    const StyleId id = static_cast<StyleId>(styles_.size());
    styles_.push_back(&styleStore_.back());
    index_.emplace(s, id);
    return id;
}

}  // namespace gridmont
