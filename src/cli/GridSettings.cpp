#include "cli/GridSettings.h"

#include "common/Error.h"
#include "platform/tables/Database.h"
#include "platform/tables/TableError.h"

#include <algorithm>
#include <charconv>

namespace gridmont::cli {

namespace {

struct SummaryOption {
    std::string_view flag;
    grid::SummaryKind kind;
};
constexpr SummaryOption kSummaryOptions[] = {
    {"--sum", grid::SummaryKind::Sum},     {"--min", grid::SummaryKind::Min},     {"--max", grid::SummaryKind::Max},
    {"--avg", grid::SummaryKind::Average}, {"--count", grid::SummaryKind::Count},
};

std::size_t column(const grid::GridView& v, const std::string& name) {
    if (const auto c = v.findColumn(name)) return *c;
    std::string names;
    for (std::size_t c = 0; c < v.columnCount(); ++c) names += (c ? ", " : "") + v.column(c).caption;
    throw UsageError{"no column \"" + name + "\" (the columns: " + names + ")"};
}

}  // namespace

GridSettings parseGridSettings(Args args, std::vector<std::string>& positional,
                               const std::function<bool(std::string_view flag)>& ownFlag) {
    GridSettings s;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError{std::string(a) + " needs a value"};
            return std::string(args[++i]);
        };
        if (a == "--sheet") {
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
            if (!ownFlag || !ownFlag(a)) throw UsageError{"unknown option " + std::string(a)};
        } else {
            positional.emplace_back(a);
        }
    }
    return s;
}

std::unique_ptr<grid::GridView> loadGridView(const GridSettings& settings) {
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
    auto view = std::make_unique<grid::GridView>(grid::GridData::fromTable(connection.workbook(), *table));
    connection.close();
    return view;
}

void applyGridSettings(grid::GridView& v, const GridSettings& s) {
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

}  // namespace gridmont::cli
