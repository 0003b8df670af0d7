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
    int advance = shown.overflow ? width + 1 : metrics.horizontalAdvance(cell.text);
    // A General number asks straight for as many characters as the width
    // holds (and fewer, one at a time, while they do not fit).
    if (advance > width && shown.general && !shown.overflow) {
        const int digit = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
        const int shownChars = static_cast<int>(shown.text.size()) - (shown.text[0] == '-' ? 1 : 0);
        for (int general = std::min(width / digit, shownChars - 1); general > 0 && advance > width; --general) {
            FormattedText narrower = book.displayValue(sheet, col, row, general);
            if (narrower.overflow) continue;
            shown = std::move(narrower);
            cell.text = utf8(shown.text);
            advance = metrics.horizontalAdvance(cell.text);
        }
    }
    if (shown.overflow || advance > width) {
        const int hashWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('#')));
        cell.text = QString(std::max(1, width / hashWidth), QLatin1Char('#'));
        cell.hashes = true;
    }
    return cell;
}

}  // namespace gridmont::widgets
