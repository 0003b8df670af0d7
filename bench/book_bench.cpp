// The book's storage and recalculation speed.
//   BM_FillThroughReader: 65,535 x 20 numbers written through IcxBookSheet
//     inside a load, as the BIFF8 reader writes them (target < 0.3 s).
//   BM_BytesPerCell: memory of a 65,536 x 40 block of numbers (target < 60
//     bytes per numeric cell), reported as the counter bytes_per_cell.
//   BM_Recalculate: a full recalculation of 90,000 simple formulas
//     (target < 0.2 s).
#include "platform/book/Book.h"
#include "platform/book/Sheet.h"

#include <benchmark/benchmark.h>

#include <ostream>
#include <string>

namespace gridmont {
namespace {

// A format whose "file" is a size: it fills that many rows x columns.
class FillFormat : public IcxBookFormat {
public:
    int rows = 65535, cols = 20;
    BookLoadResult load(IcxSpreadSheetBook& book, std::span<const std::uint8_t>, const TcxProgressEvent&) override {
        const int s = book.addSheet("Data", false);
        IcxBookSheet& sheet = book.sheet(s);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) sheet.setCellNumber(c, r, r * 0.5 + c);
        return {};
    }
    void save(const IcxSpreadSheetBook&, std::ostream&, const TcxProgressEvent&) override {}
};

void BM_FillThroughReader(benchmark::State& state) {
    FillFormat format;
    for (auto _ : state) {
        TcxSpreadSheetBook book;
        book.loadFromBytes({}, format);
        benchmark::DoNotOptimize(book.sheet(0).cellCount());
    }
    state.counters["cells"] = 65535.0 * 20;
}
BENCHMARK(BM_FillThroughReader)->Unit(benchmark::kMillisecond);

void BM_BytesPerCell(benchmark::State& state) {
    FillFormat format;
    format.rows = 65536;
    format.cols = 40;
    double perCell = 0;
    for (auto _ : state) {
        TcxSpreadSheetBook book;
        book.loadFromBytes({}, format);
        const auto& sheet = dynamic_cast<const TcxBookSheet&>(book.sheet(0));
        perCell = static_cast<double>(sheet.storageBytes()) / static_cast<double>(sheet.cellCount());
    }
    state.counters["bytes_per_cell"] = perCell;
}
BENCHMARK(BM_BytesPerCell)->Unit(benchmark::kMillisecond)->Iterations(1);

// Column A holds numbers; B1:B45000 = A*2, C1:C45000 = B+1: 90,000 formulas.
class FormulaFormat : public IcxBookFormat {
public:
    BookLoadResult load(IcxSpreadSheetBook& book, std::span<const std::uint8_t>, const TcxProgressEvent&) override {
        const int s = book.addSheet("Data", false);
        IcxBookSheet& sheet = book.sheet(s);
        for (int r = 0; r < 45000; ++r) {
            const std::string n = std::to_string(r + 1);
            sheet.setCellNumber(0, r, r);
            sheet.setCellFormula(1, r, "=A" + n + "*2");
            sheet.setCellFormula(2, r, "=B" + n + "+1");
        }
        return {};
    }
    void save(const IcxSpreadSheetBook&, std::ostream&, const TcxProgressEvent&) override {}
};

void BM_Recalculate(benchmark::State& state) {
    TcxSpreadSheetBook book;
    FormulaFormat format;
    book.loadFromBytes({}, format);
    for (auto _ : state) {
        book.recalculate();
        benchmark::DoNotOptimize(book.cellValue(0, 2, 44999));
    }
    const Value v = book.cellValue(0, 2, 44999);
    state.counters["C45000"] = v.isNumber() ? v.number() : -1;
    state.counters["formulas"] = 90000;
}
BENCHMARK(BM_Recalculate)->Unit(benchmark::kMillisecond);

// The import of an older workbook (Jet rows written as typed text, one undo
// step for the whole update): 65,535 x 20 cells.
void BM_TypedImport(benchmark::State& state) {
    std::vector<std::string> texts;
    for (int i = 0; i < 1000; ++i) texts.push_back(i % 3 ? std::to_string(i * 7) + ".25" : "name " + std::to_string(i));
    for (auto _ : state) {
        TcxSpreadSheetBook book;
        book.beginUpdate();
        for (int r = 0; r < 65535; ++r)
            for (int c = 0; c < 20; ++c) book.setCellText(0, c, r, texts[static_cast<std::size_t>(r * 20 + c) % texts.size()]);
        book.endUpdate();
        benchmark::DoNotOptimize(book.undoCount());
    }
}
BENCHMARK(BM_TypedImport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace gridmont

BENCHMARK_MAIN();
