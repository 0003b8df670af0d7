// The results grid's style sheet in Qt terms: colours and fonts to paint with.
#pragma once

#include "platform/grid/StyleSheet.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <string_view>

namespace gridmont::widgets {

// The grid's texts are UTF-8.
inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QColor toQColor(const grid::Rgb& rgb);
grid::Rgb toRgb(const QColor& color);
QFont toQFont(const grid::FontSpec& font);
grid::FontSpec toFontSpec(const QFont& font);

// A style with every part set: what the style leaves open comes from the
// defaults.
struct PaintStyle {
    QColor background;
    QColor text;
    QFont font;
};
PaintStyle resolve(const grid::Style& style, const PaintStyle& defaults);

}  // namespace gridmont::widgets
