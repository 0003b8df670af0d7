// Export to Excel of a 65,535-row, 20-column results grid grouped by two
// columns, with sums in the footer and the group footers (goals: under
// 0.5 s, under 150 MB peak).
//   BM_ExportGrouped: the whole export (layout, every cell, styles, the file
//     in a temporary folder, a new file each run); counters: lines, file_MB, peak_MB (the
//     process's peak resident memory after the run, the grid included).
//   BM_ExportUngrouped: the same table without grouping, for comparison.
//   BM_ExportGroupedReplacing: the grouped export over the file of the run
//     before. Renaming over an existing file makes ext4 write the new
//     file's data out first (auto_da_alloc), so this one waits for the disk.
#include "export/GridExport.h"
#include "platform/grid/GridView.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace {

using namespace gridmont;
using namespace gridmont::grid;

constexpr std::size_t kRows = 65535;
constexpr std::size_t kCols = 20;

// Column c: c % 4 == 0 numbers, 1 texts, 2 dates, 3 currency. Column 1
// holds 8 regions and column 5 25 categories (the two grouped by); the
// other texts are 997 distinct words.
GridData makeTable() {
    std::vector<GridField> fields;
    for (std::size_t c = 0; c < kCols; ++c) {
        static constexpr ColumnType kTypes[] = {ColumnType::Numeric, ColumnType::Text, ColumnType::DateTime,
                                                ColumnType::Currency};
        fields.push_back({"col" + std::to_string(c + 1), kTypes[c % 4]});
    }
    GridData data(std::move(fields));
    std::vector<GridValue> row(kCols);
    std::vector<std::string> texts(kCols);
    for (std::size_t r = 1; r <= kRows; ++r) {
        for (std::size_t c = 0; c < kCols; ++c) {
            switch (c % 4) {
            case 0: row[c] = GridValue::ofNumber(static_cast<double>(r) * 1.5 + static_cast<double>(c)); break;
            case 1:
                texts[c] = c == 1   ? "region " + std::to_string(r % 8)
                           : c == 5 ? "category " + std::to_string(r % 25)
                                    : "text " + std::to_string(r % 997) + "-" + std::to_string(c);
                row[c] = GridValue::ofText(texts[c]);
                break;
            case 2: row[c] = GridValue::ofDate(36526.0 + static_cast<double>((r + c) % 9000)); break;
            default: row[c] = GridValue::ofCurrency(static_cast<double>(r % 10000) / 100.0); break;
            }
        }
        data.appendRow(row);
    }
    return data;
}

std::unique_ptr<GridView> view(bool grouped) {
    auto v = std::make_unique<GridView>(makeTable());
    for (std::size_t c = 0; c < kCols; ++c) {
        const SummaryKind kind = c % 4 == 0 || c % 4 == 3 ? SummaryKind::Sum : SummaryKind::Count;
        v->setFooterSummary(c, kind);
        v->setGroupSummary(c, kind);
    }
    if (grouped) {
        v->groupBy(1);
        v->groupBy(5);
    }
    return v;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void runExport(benchmark::State& state, bool grouped, bool replace = false) {
    const auto folder = std::filesystem::temp_directory_path() / "gridmont_export_bench";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "export.xls").string();
    auto v = view(grouped);
    gridexport::TcxGridExportResult result;
    for (auto _ : state) {
        if (!replace) {
            state.PauseTiming();
            std::filesystem::remove(file);
            state.ResumeTiming();
        }
        result = gridexport::ExportGridToWorkbook(file, v.get());
    }
    state.counters["lines"] = static_cast<double>(result.lines);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peakMegabytes();
    std::filesystem::remove_all(folder);
}

void BM_ExportGrouped(benchmark::State& state) { runExport(state, true); }
BENCHMARK(BM_ExportGrouped)->Unit(benchmark::kMillisecond);

void BM_ExportUngrouped(benchmark::State& state) { runExport(state, false); }
BENCHMARK(BM_ExportUngrouped)->Unit(benchmark::kMillisecond);

void BM_ExportGroupedReplacing(benchmark::State& state) { runExport(state, true, true); }
BENCHMARK(BM_ExportGroupedReplacing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
