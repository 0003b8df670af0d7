// How the book's style records look on screen: palette colours, fonts, fill
// brushes, border pens and text alignment. Kept apart from the grid so the
// mapping can be tested without painting.
#pragma once

#include "platform/book/Book.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

namespace gridmont::widgets {

// The colour of a colour index: 0..55 the book's palette, 56 the window text
// colour, 57 (and anything unknown) the window colour; `foreground` picks
// window text for unknown indexes instead.
QColor paletteColor(const TcxSSPalette& palette, std::uint16_t index, bool foreground = false);

QFont cellFont(const TcxSSFontRec& font);

// The brush that fills a cell; Qt::NoBrush when the cell keeps the window colour.
QBrush fillBrush(const TcxSSCellStyleRec& style, const TcxSSPalette& palette);

// The pen of a border edge; a pen of style Qt::NoPen when nothing is drawn.
// `width` is the line width in pixels (double lines: 3, drawn as two lines).
QPen borderPen(const TcxSSCellBorder& border, const TcxSSPalette& palette);
bool isDoubleBorder(const TcxSSCellBorder& border);

// Qt alignment flags of a style; `value` decides the general alignment
// (numbers right, booleans and errors centred, text left).
Qt::Alignment cellAlignment(const TcxSSCellStyleRec& style, const Value& value);

// Turned text (the style's Rotation): the angle in degrees counter-clockwise
// (1..90 up, 91..180 down as -1..-90; 0 for none and for stacked letters),
// and whether the letters stand one below the other (255).
int textAngle(const TcxSSCellStyleRec& style);
bool stackedText(const TcxSSCellStyleRec& style);
bool turnedText(const TcxSSCellStyleRec& style);
// The box a turned text takes on screen.
QSizeF turnedTextSize(const QFontMetrics& metrics, const QString& text, const TcxSSCellStyleRec& style);
// Draws a turned text in `rect` with the painter's font, its box placed by `align`.
void drawTurnedText(QPainter& painter, const QRect& rect, const QString& text, const TcxSSCellStyleRec& style,
                    Qt::Alignment align);

}  // namespace gridmont::widgets
