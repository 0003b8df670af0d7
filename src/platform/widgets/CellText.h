// What a cell's value looks like in its box: the number format's text,
// colour and fill, and "#" across the box for a number that does not fit.
#pragma once

#include "platform/book/Book.h"

#include <QFontMetrics>
#include <QString>

namespace gridmont::widgets {

// What a cell shows in a box `width` pixels wide: its text under its number
// format with a fill character ("*x") repeated across the box, and the
// format's colour (-1: the font's). A number (or date, or time) never runs
// on into its neighbours: General numbers give up digits to fit, as in a
// spreadsheet, and a number that still does not fit shows "#" across the box.
struct CellText {
    QString text;
    int color = -1;
    bool hashes = false;
};
CellText fittedCellText(const TcxSpreadSheetBook& book, int sheet, int col, int row, const QFontMetrics& metrics,
                        int width);

}  // namespace gridmont::widgets
