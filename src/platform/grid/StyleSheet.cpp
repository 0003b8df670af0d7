#include "platform/grid/StyleSheet.h"

namespace gridmont::grid {

namespace {

constexpr std::string_view kNames[kStyleElementCount] = {
    "Background", "Content", "ContentEven", "ContentOdd", "FilterBox", "Footer",  "Group",
    "GroupByBox", "Header",  "Inactive",    "IncSearch",  "Indicator", "Preview", "Selection",
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kNavy{0, 0, 128};

}  // namespace

std::string_view styleElementName(StyleElement element) { return kNames[static_cast<std::size_t>(element)]; }

Style Style::overlaid(const Style& over) const {
    Style s = *this;
    if (over.background) s.background = over.background;
    if (over.textColor) s.textColor = over.textColor;
    if (over.font) s.font = over.font;
    return s;
}

Style StyleSheet::contentStyle(bool odd) const {
    return style(StyleElement::Content).overlaid(style(odd ? StyleElement::ContentOdd : StyleElement::ContentEven));
}

// cxStyle1 .. cxStyle14 of GridmontStyle, one per element.
StyleSheet StyleSheet::gridmontStyle() {
    using E = StyleElement;
    StyleSheet s;
    s.caption = "Formatting";
    auto set = [&s](E e, std::optional<Rgb> background, std::optional<Rgb> text, std::optional<FontSpec> font = {}) {
        s.style(e) = Style{background, text, std::move(font)};
    };
    set(E::Background, Rgb{215, 215, 215}, {});
    set(E::Content, kWhite, kBlack, FontSpec{"MS Sans Serif", 8, false, false});
    set(E::ContentEven, kWhite, kBlack);
    set(E::ContentOdd, kWhite, kBlack);
    set(E::FilterBox, Rgb{255, 255, 225}, kBlack);
    set(E::Footer, Rgb{255, 255, 225}, kBlack, FontSpec{"Tahoma", 8, true, false});
    set(E::Group, Rgb{241, 239, 226}, {});
    set(E::GroupByBox, Rgb{128, 128, 128}, kBlack);
    set(E::Header, Rgb{219, 219, 219}, kBlack, FontSpec{"Tahoma", 8, false, false});
    set(E::Inactive, Rgb{164, 196, 235}, {});
    set(E::IncSearch, Rgb{254, 213, 71}, kBlack);
    set(E::Indicator, Rgb{192, 192, 192}, {});
    set(E::Preview, Rgb{255, 255, 225}, kNavy, FontSpec{"MS Sans Serif", 8, true, false});
    set(E::Selection, Rgb{49, 106, 197}, kWhite);
    return s;
}

}  // namespace gridmont::grid
