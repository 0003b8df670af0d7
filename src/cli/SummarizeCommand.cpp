// gridmont summarize FILE [--sheet N] [--group-by COLUMN]...
//     [--sum|--min|--max|--avg|--count COLUMN]... [--where "COLUMN OP VALUE"]... [--csv]
// What the analysis window shows for a worksheet with those settings: every
// group row (all levels, groups in key order) with its group footer after
// the groups inside it, then the footer. Data rows are not printed.
#include "cli/Commands.h"
#include "cli/GridSettings.h"
#include "common/Error.h"
#include "platform/grid/GridView.h"

#include <string>
#include <vector>

namespace gridmont::cli {

namespace {

constexpr std::string_view kUsage =
    "Usage: gridmont summarize FILE [--sheet N] [--group-by COLUMN]... "
    "[--sum|--min|--max|--avg|--count COLUMN]... [--where \"COLUMN OP VALUE\"]... [--csv]\n";

struct Settings {
    GridSettings grid;
    bool csv = false;
};

Settings parseArgs(Args args) {
    Settings s;
    std::vector<std::string> files;
    s.grid = parseGridSettings(args, files, [&s](std::string_view flag) {
        if (flag != "--csv") return false;
        s.csv = true;
        return true;
    });
    if (files.empty()) throw UsageError{"no FILE"};
    if (files.size() > 1) throw UsageError{"one FILE only"};
    s.grid.file = files[0];
    return s;
}

// The columns with a summary, in header order (grouped ones included).
std::vector<std::size_t> summaryColumns(const grid::GridView& v) {
    std::vector<std::size_t> out;
    for (std::size_t c : v.columnOrder())
        if (v.column(c).footerSummary != grid::SummaryKind::None) out.push_back(c);
    return out;
}

std::string label(const grid::GridView& v, std::size_t c, grid::SummaryKind kind) {
    return v.column(c).caption + " " + std::string(grid::summaryKindText(kind));
}

// "Qty Sum = 109  Price Max = $3.25" (summaries without a value left out).
std::string summaryLine(const grid::GridView& v, const std::vector<std::size_t>& columns, std::uint32_t group) {
    std::string out;
    for (std::size_t c : columns) {
        const bool footer = group == grid::kNoGroup;
        const grid::SummaryKind kind = footer ? v.column(c).footerSummary : v.column(c).groupSummary;
        const std::string value = footer ? v.footerText(c) : v.groupFooterText(group, c);
        if (value.empty()) continue;
        out += (out.empty() ? "" : "  ") + label(v, c, kind) + " = " + value;
    }
    return out;
}

void printPlain(const grid::GridView& v, std::ostream& out) {
    const auto columns = summaryColumns(v);
    for (std::size_t i = 0; i < v.lineCount(); ++i) {
        const grid::GridLine& l = v.line(i);
        if (l.kind == grid::LineKind::Data) continue;
        const std::string indent(4u * l.level, ' ');
        if (l.kind == grid::LineKind::Group) out << indent << v.groupRowText(l.index) << '\n';
        else out << indent << "    " << summaryLine(v, columns, l.index) << '\n';
    }
    out << "Footer (" << v.recordCount() << (v.recordCount() == 1 ? " record)" : " records)");
    const std::string footer = summaryLine(v, columns, grid::kNoGroup);
    out << (footer.empty() ? "" : ": ") << footer << '\n';
}

// A field quoted when it holds a comma, a quote or a line break.
std::string csvField(std::string_view s) {
    if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// A value for CSV: numbers and amounts as plain numbers, dates as the
// grid shows them.
std::string csvValue(grid::SummaryKind kind, const grid::GridValue& value) {
    if (value.kind == grid::ValueKind::Currency) return grid::roundedNumberDisplay(value.number);
    return grid::GridView::summaryValueText(kind, value);
}

// One row per group row, group footer and the footer: line kind, level, the
// group keys down to the line's group, the record count, the summaries.
void printCsv(const grid::GridView& v, std::ostream& out) {
    const auto columns = summaryColumns(v);
    const std::size_t levels = v.grouping().size();
    out << "line,level";
    for (const grid::SortKey& k : v.grouping()) out << ',' << csvField(v.column(k.column).caption);
    out << ",records";
    for (std::size_t c : columns) out << ',' << csvField(label(v, c, v.column(c).footerSummary));
    out << "\r\n";
    auto keys = [&](std::uint32_t group) {
        std::vector<std::string> cells(levels);
        for (std::uint32_t g = group; g != grid::kNoGroup; g = v.group(g).parent)
            cells[v.group(g).level] = grid::displayText(v.groupKey(g));
        std::string s;
        for (const std::string& cell : cells) s += ',' + csvField(cell);
        return s;
    };
    for (std::size_t i = 0; i < v.lineCount(); ++i) {
        const grid::GridLine& l = v.line(i);
        if (l.kind == grid::LineKind::Data) continue;
        const bool row = l.kind == grid::LineKind::Group;
        out << (row ? "group" : "group footer") << ',' << int(l.level) << keys(l.index) << ','
            << v.group(l.index).count;
        for (std::size_t c : columns)
            out << ',' << (row ? "" : csvField(csvValue(v.column(c).groupSummary, v.groupSummary(l.index, c))));
        out << "\r\n";
    }
    out << "footer," << std::string(levels, ',') << ',' << v.recordCount();
    for (std::size_t c : columns) out << ',' << csvField(csvValue(v.column(c).footerSummary, v.footerSummary(c)));
    out << "\r\n";
}

}  // namespace

int runSummarize(Args args, std::ostream& out, std::ostream& err) {
    Settings settings;
    try {
        settings = parseArgs(args);
    } catch (const UsageError& e) {
        err << "gridmont summarize: " << e.message << '\n' << kUsage;
        return 2;
    }
    try {
        const auto view = loadGridView(settings.grid);
        applyGridSettings(*view, settings.grid);
        if (settings.csv) printCsv(*view, out);
        else printPlain(*view, out);
        return 0;
    } catch (const UsageError& e) {
        err << "gridmont summarize: " << e.message << '\n';
        return 2;
    } catch (const Error& e) {
        err << "gridmont summarize: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace gridmont::cli
