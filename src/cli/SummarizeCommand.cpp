// gridmont summarize FILE [--sheet N] [--group-by COLUMN]...
//     [--sum|--min|--max|--avg|--count COLUMN]... [--where "COLUMN OP VALUE"]... [--csv]
// What the analysis window shows for a worksheet with those settings: every
// group row (all levels, groups in key order) with its group footer after
// the groups inside it, then the footer. Data rows are not printed.
#include "cli/Commands.h"
#include "common/Error.h"
#include "platform/grid/GridView.h"
#include "platform/tables/Database.h"
#include "platform/tables/TableError.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace gridmont::cli {

namespace {

constexpr std::string_view kUsage =
    "Usage: gridmont summarize FILE [--sheet N] [--group-by COLUMN]... "
    "[--sum|--min|--max|--avg|--count COLUMN]... [--where \"COLUMN OP VALUE\"]... [--csv]\n";

struct SummaryOption {
    std::string_view flag;
    grid::SummaryKind kind;
};
constexpr SummaryOption kSummaryOptions[] = {
    {"--sum", grid::SummaryKind::Sum},     {"--min", grid::SummaryKind::Min},
    {"--max", grid::SummaryKind::Max},     {"--avg", grid::SummaryKind::Average},
    {"--count", grid::SummaryKind::Count},
};

struct Settings {
    std::string file;
    std::size_t sheet = 0;
    std::vector<std::string> groupBy;
    std::vector<std::pair<std::string, grid::SummaryKind>> summaries;
    std::vector<std::string> where;
    bool csv = false;
};

// A problem with what the user asked for (exit status 2).
struct UsageError {
    std::string message;
};

Settings parseArgs(Args args) {
    Settings s;
    bool haveFile = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError{std::string(a) + " needs a value"};
            return std::string(args[++i]);
        };
        if (a == "--csv") {
            s.csv = true;
        } else if (a == "--sheet") {
            const std::string v = value();
            const auto r = std::from_chars(v.data(), v.data() + v.size(), s.sheet);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size()) throw UsageError{"--sheet takes a number"};
        } else if (a == "--group-by") {
            s.groupBy.push_back(value());
        } else if (a == "--where") {
            s.where.push_back(value());
        } else if (const auto it = std::find_if(std::begin(kSummaryOptions), std::end(kSummaryOptions),
                                                [a](const SummaryOption& o) { return o.flag == a; });
                   it != std::end(kSummaryOptions)) {
            s.summaries.emplace_back(value(), it->kind);
        } else if (!a.empty() && a[0] == '-') {
            throw UsageError{"unknown option " + std::string(a)};
        } else if (!haveFile) {
            s.file = std::string(a);
            haveFile = true;
        } else {
            throw UsageError{"one FILE only"};
        }
    }
    if (!haveFile) throw UsageError{"no FILE"};
    return s;
}

std::size_t column(const grid::GridView& v, const std::string& name) {
    if (const auto c = v.findColumn(name)) return *c;
    std::string names;
    for (std::size_t c = 0; c < v.columnCount(); ++c) names += (c ? ", " : "") + v.column(c).caption;
    throw UsageError{"no column \"" + name + "\" (the columns: " + names + ")"};
}

// The view with the user's settings; without summary options every column
// counts, as the window starts.
void apply(grid::GridView& v, const Settings& s) {
    if (s.summaries.empty()) {
        for (std::size_t c = 0; c < v.columnCount(); ++c) {
            v.setFooterSummary(c, grid::SummaryKind::Count);
            v.setGroupSummary(c, grid::SummaryKind::Count);
        }
    }
    for (const auto& [name, kind] : s.summaries) {
        const std::size_t c = column(v, name);
        if (!v.setFooterSummary(c, kind) || !v.setGroupSummary(c, kind))
            throw UsageError{std::string(grid::summaryKindText(kind)) + " needs a numeric or currency column; \"" +
                             v.column(c).caption + "\" is " + std::string(tables::fieldTypeText(v.column(c).type))};
    }
    std::vector<std::string> captions;
    std::vector<grid::ColumnType> types;
    for (std::size_t c = 0; c < v.columnCount(); ++c) {
        captions.push_back(v.column(c).caption);
        types.push_back(v.column(c).type);
    }
    std::vector<grid::ColumnFilter> filters(v.columnCount());
    for (const std::string& text : s.where) {
        grid::ParsedCondition p;
        try {
            p = grid::parseConditionText(text, captions, types);
        } catch (const Error& e) {
            throw UsageError{std::string("--where: ") + e.what()};
        }
        filters[p.column].conditions.push_back(std::move(p.condition));
    }
    for (std::size_t c = 0; c < filters.size(); ++c)
        if (filters[c].active()) v.setFilter(c, std::move(filters[c]));
    for (const std::string& name : s.groupBy) {
        const std::size_t c = column(v, name);
        if (v.isGrouped(c)) throw UsageError{"--group-by \"" + name + "\" twice"};
        v.groupBy(c);
    }
    v.expandAll();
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
        // As the analysis does: DAO's table list picks the table by position,
        // and its rows are read into the grid's own.
        const auto names = tables::tableNames(settings.file);
        if (settings.sheet >= names.size())
            throw tables::TableError(tables::TableErrc::NoSuchTable, std::to_string(settings.sheet),
                                     "the workbook has " + std::to_string(names.size()) + " tables");
        tables::selectAllSql(names[settings.sheet]);  // refuses a name holding "]", as the window does
        tables::Connection connection;
        connection.setConnectionString(tables::makeConnectionString(settings.file));
        connection.open();
        const tables::Table* table = connection.findTable(names[settings.sheet]);
        if (!table) throw tables::TableError(tables::TableErrc::NoSuchTable, names[settings.sheet]);
        grid::GridView view(grid::GridData::fromTable(connection.workbook(), *table));
        connection.close();
        apply(view, settings);
        if (settings.csv) printCsv(view, out);
        else printPlain(view, out);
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
