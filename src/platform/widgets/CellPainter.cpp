#include "platform/widgets/CellPainter.h"

#include <cmath>

namespace gridmont::widgets {

QColor paletteColor(const TcxSSPalette& palette, std::uint16_t index, bool foreground) {
    if (index < palette.size()) {
        const std::uint32_t c = palette[index];  // red in the low byte
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }
    if (index == kColorWindowText) return QColor(Qt::black);
    if (index == kColorWindow) return QColor(Qt::white);
    return foreground ? QColor(Qt::black) : QColor(Qt::white);
}

QFont cellFont(const TcxSSFontRec& f) {
    QFont font(QString::fromStdString(f.Name));
    font.setPointSize(f.Size > 0 ? f.Size : 10);
    font.setBold((f.Style & kFontBold) != 0);
    font.setItalic((f.Style & kFontItalic) != 0);
    font.setUnderline((f.Style & kFontUnderline) != 0);
    font.setStrikeOut((f.Style & kFontStrikeOut) != 0);
    return font;
}

QBrush fillBrush(const TcxSSCellStyleRec& style, const TcxSSPalette& palette) {
    // Solid fills carry their colour in the background; patterns draw the
    // foreground colour over the background one (see fillPatternOf()).
    const QColor back = paletteColor(palette, style.FillBackground);
    if (style.FillStyle == TcxSSFillStyle::fsSolid) {
        if (style.FillBackground == kColorWindow) return Qt::NoBrush;
        return QBrush(back);
    }
    Qt::BrushStyle pattern = Qt::Dense4Pattern;
    switch (style.FillStyle) {
    case TcxSSFillStyle::fsGray75: pattern = Qt::Dense2Pattern; break;
    case TcxSSFillStyle::fsGray50: pattern = Qt::Dense4Pattern; break;
    case TcxSSFillStyle::fsGray25: pattern = Qt::Dense5Pattern; break;
    case TcxSSFillStyle::fsGray12: pattern = Qt::Dense6Pattern; break;
    case TcxSSFillStyle::fsGray6: pattern = Qt::Dense7Pattern; break;
    case TcxSSFillStyle::fsHorzStrip:
    case TcxSSFillStyle::fsThinHorzStrip: pattern = Qt::HorPattern; break;
    case TcxSSFillStyle::fsVertStrip:
    case TcxSSFillStyle::fsThinVertStrip: pattern = Qt::VerPattern; break;
    case TcxSSFillStyle::fsRevDiagonalStrip:
    case TcxSSFillStyle::fsThinRevDiagonalStrip: pattern = Qt::BDiagPattern; break;
    case TcxSSFillStyle::fsDiagonalStrip:
    case TcxSSFillStyle::fsThinDiagonalStrip: pattern = Qt::FDiagPattern; break;
    case TcxSSFillStyle::fsDiagCrossHatch:
    case TcxSSFillStyle::fsThickCrossHatch:
    case TcxSSFillStyle::fsThinDiagCrossHatch: pattern = Qt::DiagCrossPattern; break;
    case TcxSSFillStyle::fsThinThickCrossHatch: pattern = Qt::CrossPattern; break;
    case TcxSSFillStyle::fsSolid: break;
    }
    return QBrush(paletteColor(palette, style.FillForeground, true), pattern);
}

QPen borderPen(const TcxSSCellBorder& border, const TcxSSPalette& palette) {
    QPen pen(paletteColor(palette, border.Color, true));
    pen.setCapStyle(Qt::FlatCap);
    pen.setWidth(1);
    switch (border.Style) {
    case TcxSSEdgeLineStyle::lsDefault:
    case TcxSSEdgeLineStyle::lsNone: pen.setStyle(Qt::NoPen); break;
    case TcxSSEdgeLineStyle::lsThin: break;
    case TcxSSEdgeLineStyle::lsMedium: pen.setWidth(2); break;
    case TcxSSEdgeLineStyle::lsThick: pen.setWidth(3); break;
    case TcxSSEdgeLineStyle::lsDouble: pen.setWidth(1); break;
    case TcxSSEdgeLineStyle::lsHair:
    case TcxSSEdgeLineStyle::lsDotted: pen.setStyle(Qt::DotLine); break;
    case TcxSSEdgeLineStyle::lsDashed: pen.setStyle(Qt::DashLine); break;
    case TcxSSEdgeLineStyle::lsMediumDashed:
        pen.setStyle(Qt::DashLine);
        pen.setWidth(2);
        break;
    case TcxSSEdgeLineStyle::lsDashDot: pen.setStyle(Qt::DashDotLine); break;
    case TcxSSEdgeLineStyle::lsMediumDashDot:
    case TcxSSEdgeLineStyle::lsSlantedDashDot:
        pen.setStyle(Qt::DashDotLine);
        pen.setWidth(2);
        break;
    case TcxSSEdgeLineStyle::lsDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    case TcxSSEdgeLineStyle::lsMediumDashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        pen.setWidth(2);
        break;
    }
    return pen;
}

bool isDoubleBorder(const TcxSSCellBorder& border) { return border.Style == TcxSSEdgeLineStyle::lsDouble; }

Qt::Alignment cellAlignment(const TcxSSCellStyleRec& style, const Value& value) {
    Qt::Alignment h = Qt::AlignLeft;
    switch (style.HorzTextAlign) {
    case TcxHorzTextAlign::haGeneral:
        if (value.isNumber()) h = Qt::AlignRight;
        else if (value.isBool() || value.isError()) h = Qt::AlignHCenter;
        break;
    case TcxHorzTextAlign::haLeft:
    case TcxHorzTextAlign::haFill: h = Qt::AlignLeft; break;
    case TcxHorzTextAlign::haCenter: h = Qt::AlignHCenter; break;
    case TcxHorzTextAlign::haRight: h = Qt::AlignRight; break;
    case TcxHorzTextAlign::haJustify: h = Qt::AlignJustify; break;
    }
    Qt::Alignment v = Qt::AlignBottom;
    switch (style.VertTextAlign) {
    case TcxVertTextAlign::vaTop: v = Qt::AlignTop; break;
    case TcxVertTextAlign::vaCenter: v = Qt::AlignVCenter; break;
    case TcxVertTextAlign::vaJustify: v = Qt::AlignTop; break;
    default: v = Qt::AlignBottom; break;  // bottom, and the values files may carry beyond it
    }
    return h | v;
}

int textAngle(const TcxSSCellStyleRec& style) {
    if (style.Rotation >= 1 && style.Rotation <= 90) return style.Rotation;
    if (style.Rotation > 90 && style.Rotation <= 180) return 90 - style.Rotation;
    return 0;
}

bool stackedText(const TcxSSCellStyleRec& style) { return style.Rotation == 255; }

bool turnedText(const TcxSSCellStyleRec& style) { return stackedText(style) || textAngle(style) != 0; }

namespace {
// Stacked letters: one character a line.
QString stackedLines(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i) out += QLatin1Char('\n');
        out += text.at(i);
    }
    return out;
}
}  // namespace

QSizeF turnedTextSize(const QFontMetrics& metrics, const QString& text, const TcxSSCellStyleRec& style) {
    if (stackedText(style)) {
        int width = 0;
        for (const QChar ch : text) width = std::max(width, metrics.horizontalAdvance(ch));
        return {double(width), double(metrics.lineSpacing() * text.size())};
    }
    const double a = textAngle(style) * M_PI / 180.0;
    const double w = metrics.horizontalAdvance(text), h = metrics.height();
    return {std::abs(w * std::cos(a)) + std::abs(h * std::sin(a)),
            std::abs(w * std::sin(a)) + std::abs(h * std::cos(a))};
}

void drawTurnedText(QPainter& painter, const QRect& rect, const QString& text, const TcxSSCellStyleRec& style,
                    Qt::Alignment align) {
    const QFontMetrics metrics = painter.fontMetrics();
    const QSizeF box = turnedTextSize(metrics, text, style);
    const double x = (align & Qt::AlignRight)     ? rect.left() + rect.width() - box.width()
                     : (align & Qt::AlignHCenter) ? rect.left() + (rect.width() - box.width()) / 2
                                                  : rect.left();
    const double y = (align & Qt::AlignTop)       ? rect.top()
                     : (align & Qt::AlignVCenter) ? rect.top() + (rect.height() - box.height()) / 2
                                                  : rect.top() + rect.height() - box.height();
    if (stackedText(style)) {
        painter.drawText(QRectF(QPointF(x, y), box), Qt::AlignHCenter | Qt::AlignTop, stackedLines(text));
        return;
    }
    const double w = metrics.horizontalAdvance(text), h = metrics.height();
    painter.save();
    painter.translate(x + box.width() / 2, y + box.height() / 2);
    painter.rotate(-textAngle(style));  // Qt turns clockwise
    painter.drawText(QRectF(-w / 2, -h / 2, w, h), Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace gridmont::widgets
