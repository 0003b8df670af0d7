#include "platform/widgets/GridStyles.h"

namespace gridmont::widgets {

QColor toQColor(const grid::Rgb& rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

grid::Rgb toRgb(const QColor& color) {
    return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
            static_cast<std::uint8_t>(color.blue())};
}

QFont toQFont(const grid::FontSpec& font) {
    QFont f(QString::fromStdString(font.name), font.pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return f;
}

grid::FontSpec toFontSpec(const QFont& font) {
    return {font.family().toStdString(), font.pointSize() > 0 ? font.pointSize() : 8, font.bold(), font.italic()};
}

PaintStyle resolve(const grid::Style& style, const PaintStyle& defaults) {
    PaintStyle p = defaults;
    if (style.background) p.background = toQColor(*style.background);
    if (style.textColor) p.text = toQColor(*style.textColor);
    if (style.font) p.font = toQFont(*style.font);
    return p;
}

}  // namespace gridmont::widgets
