#include "platform/widgets/CellText.h"

namespace gridmont::widgets {

namespace {

QString utf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The fill character repeated into the room the text leaves.
QString withFill(const FormattedText& shown, const QFontMetrics& metrics, int width) {
    const QString before = utf8(shown.text.substr(0, shown.fillAt));
    const QString after = utf8(shown.text.substr(shown.fillAt));
    const QString fill = utf8(shown.fillChar);
    const int fillWidth = metrics.horizontalAdvance(fill);
    const int room = width - metrics.horizontalAdvance(before + after);
    const int repeats = fillWidth > 0 && room > 0 ? room / fillWidth : 0;
    return before + fill.repeated(repeats) + after;
}

}  // namespace

CellText fittedCellText(const TcxSpreadSheetBook& book, int sheet, int col, int row, const QFontMetrics& metrics,
                        int width) {
    FormattedText shown = book.displayValue(sheet, col, row, kGeneralWidth);
    CellText cell{utf8(shown.text), shown.color, false};
    if (shown.fillAt != std::string::npos) cell.text = withFill(shown, metrics, width);
    if (!book.cellValue(sheet, col, row).isNumber() || book.sheet(sheet).showFormulas()) return cell;
    // A General number gives up digits until it fits; a code that shows the
    // same text at every width cannot.
    for (int general = kGeneralWidth - 1; !shown.overflow && metrics.horizontalAdvance(cell.text) > width && general > 0;
         --general) {
        FormattedText narrower = book.displayValue(sheet, col, row, general);
        if (narrower.text == shown.text) break;
        shown = std::move(narrower);
        cell.text = utf8(shown.text);
    }
    if (shown.overflow || metrics.horizontalAdvance(cell.text) > width) {
        const int hashWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('#')));
        cell.text = QString(std::max(1, width / hashWidth), QLatin1Char('#'));
        cell.hashes = true;
    }
    return cell;
}

}  // namespace gridmont::widgets
