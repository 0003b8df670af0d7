// The table-view mapping: walks the grid view model and describes the sheet
// to the provider, in this order: base style, sheet size, column widths,
// the lines from the top (each cell styled, then given its value), a right
// border on the last column of every line, SaveAndClose.
#include "export/GridExport.h"

#include "common/Error.h"
#include "export/ExportErrors.h"
#include "platform/book/CellGeometry.h"
#include "platform/grid/GridView.h"

#include <cmath>
#include <vector>

namespace gridmont::gridexport {

namespace {

constexpr int kIndentWidth = 16;
constexpr int kExpandSignWidth = 17;
constexpr int kGroupTextWidth = 130;  // the text column of a grid without header columns
constexpr std::size_t kRowsOfASheet = kSheetRows;

std::uint32_t rgbOf(const grid::Rgb& c) { return rgb(c.r, c.g, c.b); }

TcxAlignText alignOf(grid::Alignment a) {
    switch (a) {
    case grid::Alignment::Left: return TcxAlignText::Left;
    case grid::Alignment::Right: return TcxAlignText::Right;
    case grid::Alignment::Center: return TcxAlignText::Center;
    }
    return TcxAlignText::Left;
}

// The default style with what a grid style sets: fill, text colour, font.
TcxExportCellStyle styleOf(const grid::Style& s) {
    TcxExportCellStyle style = defaultExportCellStyle();
    if (s.background) {
        style.BrushStyle = TcxBrushStyle::Solid;
        style.BrushBkColor = rgbOf(*s.background);
    }
    if (s.textColor) style.FontColor = rgbOf(*s.textColor);
    if (s.font) {
        style.setFontName(s.font->name);
        style.FontSize = s.font->pointSize;
        style.FontStyle =
            static_cast<std::uint8_t>((s.font->bold ? kFontBold : 0) | (s.font->italic ? kFontItalic : 0));
    }
    return style;
}

// A grid value as PutValue takes it; `text` keeps a display text alive.
TcxVariant variantOf(const grid::GridValue& v) {
    switch (v.kind) {
    case grid::ValueKind::Null: return TcxVariant::null();
    case grid::ValueKind::Number: return TcxVariant::ofDouble(v.number);
    case grid::ValueKind::Date: return TcxVariant::ofDate(dateTimeOfSerial(v.number));
    case grid::ValueKind::Currency: {
        const double scaled = std::round(v.number * 10000.0);
        // Beyond the currency type's range the amount goes as a plain number.
        if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) return TcxVariant::ofDouble(v.number);
        return TcxVariant::ofCurrency(static_cast<std::int64_t>(scaled));
    }
    case grid::ValueKind::Text: return TcxVariant::ofString(v.text);
    }
    return TcxVariant::null();
}

// What the grid shows: the header, its lines (hidden group footers are not
// among them), the footer when shown.
std::size_t lineCount(const grid::GridView& view) { return 1 + view.lineCount() + (view.footerVisible() ? 1 : 0); }

// The kinds of cell a line is made of, each with its own style.
enum class Part : std::uint8_t { Header, ContentEven, ContentOdd, Footer, GroupText, Indent, ExpandSign, Count };

class TableViewMapping {
public:
    TableViewMapping(grid::GridView& view, IcxExportProvider& provider, bool nativeValues)
        : view_(view),
          p_(provider),
          native_(nativeValues),
          levels_(static_cast<int>(view.grouping().size())),
          header_(view.headerColumns()),
          values_(header_.size()),
          styles_(static_cast<std::size_t>(Part::Count) * (view.columnCount() + 1), -1) {}

    // Returns the number of lines the sheet holds.
    std::size_t run() {
        // With every shown column grouped there is no header column; one
        // column more still holds the innermost group rows' texts.
        const bool textColumn = header_.empty() && levels_ > 0;
        const int sheetColumns = levels_ + static_cast<int>(header_.size()) + (textColumn ? 1 : 0);
        lastCol_ = sheetColumns - 1;
        const std::size_t lines = lineCount(view_);
        p_.SetBaseStyle(defaultExportCellStyle());
        p_.SetSheetSize(sheetColumns, static_cast<int>(std::min<std::size_t>(lines, 0x7FFFFFFF)), false);
        for (int k = 0; k < levels_; ++k) p_.SetColumnWidthPx(k, kIndentWidth);
        for (std::size_t i = 0; i < header_.size(); ++i)
            p_.SetColumnWidthPx(levels_ + static_cast<int>(i), view_.column(header_[i]).width);
        if (textColumn) p_.SetColumnWidthPx(levels_, kGroupTextWidth);

        const std::size_t written = std::min(lines, kRowsOfASheet);
        headerLine();
        for (std::size_t i = 0; i < view_.lineCount() && i + 1 < written; ++i) {
            const int row = static_cast<int>(i + 1);
            const grid::GridLine& line = view_.line(i);
            switch (line.kind) {
            case grid::LineKind::Group: groupLine(row, line); break;
            case grid::LineKind::Data: dataLine(row, line, i % 2 == 1); break;
            case grid::LineKind::GroupFooter: groupFooterLine(row, line); break;
            }
        }
        if (view_.footerVisible() && lines <= kRowsOfASheet) footerLine(static_cast<int>(lines - 1));
        // The grid draws vertical lines, so the last column closes each line.
        if (lastCol_ >= 0)
            for (std::size_t row = 0; row < written; ++row) {
                auto style = p_.CellStyleAt(lastCol_, static_cast<int>(row));
                if (!style) continue;
                style->Borders[kBorderRight] = {0, 1, kSystemColors.buttonShadow};
                p_.ApplyStyle(lastCol_, static_cast<int>(row), p_.AddStyle(*style));
            }
        p_.SaveAndClose();
        return written;
    }

private:
    // The style index of a part of a column, registered on first use.
    int style(Part part, std::size_t column = 0) {
        int& slot = styles_[static_cast<std::size_t>(part) * (view_.columnCount() + 1) + column];
        if (slot < 0) slot = p_.AddStyle(makeStyle(part, column));
        return slot;
    }

    TcxExportCellStyle makeStyle(Part part, std::size_t column) const {
        using E = grid::StyleElement;
        const grid::StyleSheet& sheet = view_.styleSheet();
        TcxExportCellStyle s;
        switch (part) {
        case Part::Header:
            // Captions are drawn left-aligned whatever the column's alignment.
            s = styleOf(sheet.style(E::Header));
            s.AlignText = TcxAlignText::Left;
            return s;
        case Part::ContentEven: s = styleOf(sheet.contentStyle(false)); break;
        case Part::ContentOdd: s = styleOf(sheet.contentStyle(true)); break;
        case Part::Footer: s = styleOf(sheet.style(E::Footer)); break;
        case Part::GroupText:
            s = styleOf(sheet.style(E::Group));
            s.AlignText = TcxAlignText::Left;
            return s;
        case Part::Indent:
            s = styleOf(sheet.style(E::Group));
            s.Borders[kBorderUp].Width = 0;
            s.Borders[kBorderDown].Width = 0;
            return s;
        case Part::ExpandSign:
            s = defaultExportCellStyle();
            s.BrushBkColor = kSystemColors.buttonFace;
            return s;
        case Part::Count: break;
        }
        s.AlignText = alignOf(view_.column(column).alignment);
        return s;
    }

    void put(int col, int row, const grid::GridValue& v) { p_.PutValue(col, row, variantOf(v)); }

    void indent(int row, int count) {
        for (int k = 0; k < count; ++k) p_.ApplyStyle(k, row, style(Part::Indent));
    }

    // The cells of one line under the header columns: the first spans the
    // indent from `firstCol`, the others one sheet column each.
    template <typename Value>
    void columns(int row, int firstCol, Part part, Value&& value) {
        for (std::size_t i = 0; i < header_.size(); ++i) {
            const std::size_t c = header_[i];
            const int col = i == 0 ? firstCol : levels_ + static_cast<int>(i);
            const int span = i == 0 ? levels_ - firstCol + 1 : 1;
            p_.ApplyStyleSpan(col, row, 1, span, style(part, c));
            value(col, c);
        }
    }

    void headerLine() {
        columns(0, 0, Part::Header, [&](int col, std::size_t c) { p_.PutText(col, 0, view_.column(c).caption); });
    }

    void groupLine(int row, const grid::GridLine& line) {
        const int k = line.level;
        indent(row, k);
        p_.ApplyStyle(k, row, style(Part::ExpandSign));
        p_.PutText(k, row, view_.group(line.index).expanded ? "-" : "+");
        p_.SetColumnWidthPx(k, kExpandSignWidth);
        if (k + 1 > lastCol_) return;
        p_.ApplyStyleSpan(k + 1, row, 1, lastCol_ - k, style(Part::GroupText));
        p_.PutText(k + 1, row, view_.groupRowText(line.index));
    }

    void dataLine(int row, const grid::GridLine& line, bool odd) {
        // The record's values are fetched first, in one tight loop: records
        // come in the grid's order, not in storage order, and fetches that do
        // not wait for one another overlap their cache misses.
        for (std::size_t i = 0; i < header_.size(); ++i) values_[i] = view_.value(line.index, header_[i]);
        indent(row, levels_);
        std::size_t i = 0;
        columns(row, levels_, odd ? Part::ContentOdd : Part::ContentEven, [&](int col, std::size_t c) {
            const grid::GridValue v = values_[i++];
            if (native_ || v.kind == grid::ValueKind::Text || v.isNull()) {
                put(col, row, v);
            } else {
                const std::string text = view_.displayText(line.index, c);
                p_.PutValue(col, row, TcxVariant::ofString(text));
            }
        });
    }

    void groupFooterLine(int row, const grid::GridLine& line) {
        const int k = line.level;
        indent(row, k);
        columns(row, k, Part::Footer,
                [&](int col, std::size_t c) { put(col, row, view_.groupSummary(line.index, c)); });
    }

    void footerLine(int row) {
        columns(row, 0, Part::Footer, [&](int col, std::size_t c) { put(col, row, view_.footerSummary(c)); });
    }

    grid::GridView& view_;
    IcxExportProvider& p_;
    bool native_;
    int levels_;
    std::vector<std::size_t> header_;
    std::vector<grid::GridValue> values_;  // of the data line being written
    std::vector<int> styles_;
    int lastCol_ = -1;
};

std::string grouped(std::size_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::size_t ExportTableView(grid::GridView& view, IcxExportProvider& provider, bool nativeValues) {
    return TableViewMapping(view, provider, nativeValues).run();
}

double dateTimeOfSerial(double serial) {
    // Serial 1 is 1 January 1900, day 2 since 30 December 1899; from 1 March
    // 1900 (serial 61) the two agree, Excel having counted a 29 February.
    // A time of day alone (below 1) is the same in both.
    if (serial >= 1 && serial < 61) return serial + 1;
    return serial;
}

std::string withExtension(const std::string& fileName, const std::string& extension) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot <= nameStart ? fileName : fileName.substr(0, dot);
    return stem + "." + extension;
}

std::string leftOutMessage(const TcxGridExportResult& result) {
    if (result.linesLeftOut() == 0) return {};
    return "The grid has " + grouped(result.lines) + " lines; an Excel worksheet holds " + grouped(kRowsOfASheet) +
           ". The last " + grouped(result.linesLeftOut()) + " lines were left out of " + result.fileName + ".";
}

TcxGridExportResult ExportGridToWorkbook(const std::string& fileName, grid::GridView* view,
                                         const TcxGridExportOptions& options) {
    if (!view) throw EcxGridExport(GridExportErrc::NoView);
    TcxGridExportResult result;
    result.fileName = options.fileExtension.empty() ? fileName : withExtension(fileName, options.fileExtension);
    std::shared_ptr<IcxExportProvider> provider;
    try {
        provider = TcxExport::CreateProvider(kExportTypeXLS, result.fileName, options.settings);
    } catch (const FileError& e) {
        // No such folder, no right to write there, a read-only file.
        throw EcxGridExport(GridExportErrc::CannotCreateOutput, e.what());
    }
    if (options.expandGroups) view->expandAll();
    result.lines = lineCount(*view);
    result.linesWritten = ExportTableView(*view, *provider, options.nativeValues);
    return result;
}

}  // namespace gridmont::gridexport
