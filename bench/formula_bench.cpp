// Formula engine timings against a small stand-in for the book: dense
// numeric columns, formula cells reported through visitCells.
//
//   FullRecalc/90000      recalculateAll() of 90,000 formulas "=A1*2+B1"
//                         (half of them reading another formula)
//   ChangeOneCell         one constant changed, recalculate() of its readers
//   ChangeThroughRangeChain   one change reaching 45,000 formulas through ranges
//   SetFormulas/90000     parsing and compiling 90,000 formula texts
//   SumColumn             SUM(A1:A65536) over a column of 45,000 numbers
//   BytesPerFormula       heap bytes the engine keeps per formula
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

#include "platform/book/formula/FormulaEngine.h"
#include "platform/book/formula/Locale.h"

namespace gridmont {
namespace {

constexpr int kRows = 45000;  // two formula columns: 90,000 formulas

class StandInBook final : public FormulaContext {
public:
    StandInBook() : a(kRows), b(kRows) {
        for (int r = 0; r < kRows; ++r) a[r] = r, b[r] = r % 7;
    }
    std::vector<double> a, b;

    Value cellValue(int, int col, int row) const override {
        if (row < kRows && col == 0) return Value(a[row]);
        if (row < kRows && col == 1) return Value(b[row]);
        return Value();
    }
    void visitCells(int, const CellRange& r, CellVisitor& v) const override {
        for (int col = r.left; col <= r.right; ++col) {
            const int last = std::min(r.bottom, kRows - 1);
            for (int row = r.top; row <= last; ++row) {
                if (col == 0) v.value(col, row, Value(a[row]));
                else if (col == 1) v.value(col, row, Value(b[row]));
                else if (col == 2 || col == 3) v.formula(col, row);
            }
        }
    }
    int sheetCount() const override { return 1; }
    std::string sheetName(int) const override { return "Sheet1"; }
    int sheetIndex(std::string_view name) const override { return name == "Sheet1" ? 0 : -1; }
};

std::string text(const char* first, int row, const char* second) {
    const std::string n = std::to_string(row + 1);
    return std::string("=").append(first).append(n).append("*2+").append(second).append(n);
}

void fill(FormulaEngine& engine) {
    for (int r = 0; r < kRows; ++r) {
        engine.setFormula(0, 2, r, text("A", r, "B"));  // C = A*2+B
        engine.setFormula(0, 3, r, text("C", r, "B"));  // D = C*2+B
    }
}

void FullRecalc(benchmark::State& state) {
    ScopedLocale locale({'.', ','});
    StandInBook book;
    FormulaEngine engine(book);
    fill(engine);
    engine.recalculateAll();
    for (auto _ : state) {
        engine.recalculateAll();
        benchmark::DoNotOptimize(engine.value(engine.formulaAt(0, 3, kRows - 1)));
    }
    state.SetItemsProcessed(state.iterations() * 2 * kRows);
}
BENCHMARK(FullRecalc)->Arg(2 * kRows)->Unit(benchmark::kMillisecond);

void ChangeOneCell(benchmark::State& state) {
    ScopedLocale locale({'.', ','});
    StandInBook book;
    FormulaEngine engine(book);
    fill(engine);
    engine.recalculateAll();
    int row = 0;
    for (auto _ : state) {
        book.a[row] += 1;
        engine.cellChanged(0, 0, row);
        engine.recalculate();
        row = (row + 7919) % kRows;
    }
}
BENCHMARK(ChangeOneCell)->Unit(benchmark::kMicrosecond);

// A chain of 45,000 formulas each reading the one before through a range,
// C(r) = SUM(C(r-1):C(r-1))+A(r): one change at the top reaches all of them.
void ChangeThroughRangeChain(benchmark::State& state) {
    ScopedLocale locale({'.', ','});
    StandInBook book;
    FormulaEngine engine(book);
    engine.setFormula(0, 2, 0, "=A1");
    for (int r = 1; r < kRows; ++r) {
        const std::string above = "C" + std::to_string(r);
        engine.setFormula(0, 2, r, "=SUM(" + above + ":" + above + ")+A" + std::to_string(r + 1));
    }
    engine.recalculateAll();
    for (auto _ : state) {
        book.a[0] += 1;
        engine.cellChanged(0, 0, 0);
        engine.recalculate();
    }
}
BENCHMARK(ChangeThroughRangeChain)->Unit(benchmark::kMillisecond);

void SetFormulas(benchmark::State& state) {
    ScopedLocale locale({'.', ','});
    StandInBook book;
    for (auto _ : state) {
        FormulaEngine engine(book);
        fill(engine);
        benchmark::DoNotOptimize(engine.formulaCount());
    }
    state.SetItemsProcessed(state.iterations() * 2 * kRows);
}
BENCHMARK(SetFormulas)->Arg(2 * kRows)->Unit(benchmark::kMillisecond);

// Heap bytes the engine holds per formula after a full recalculation
// (compiled tokens, cell map, dependency index, cached values).
void BytesPerFormula(benchmark::State& state) {
    ScopedLocale locale({'.', ','});
    StandInBook book;
    double perFormula = 0;
    for (auto _ : state) {
        const auto before = mallinfo2().uordblks;
        {
            FormulaEngine engine(book);
            fill(engine);
            engine.recalculateAll();
            engine.cellChanged(0, 0, 0);
            engine.recalculate();  // builds the dependency index
            perFormula = static_cast<double>(mallinfo2().uordblks - before) / (2 * kRows);
        }
    }
    state.counters["bytes_per_formula"] = perFormula;
}
BENCHMARK(BytesPerFormula)->Iterations(1)->Unit(benchmark::kMillisecond);

void SumColumn(benchmark::State& state) {
    ScopedLocale locale({'.', ','});
    StandInBook book;
    FormulaEngine engine(book);
    const FormulaId id = engine.setFormula(0, 5, 0, "=SUM(A1:A65536)");
    for (auto _ : state) {
        engine.recalculateAll();
        benchmark::DoNotOptimize(engine.value(id));
    }
}
BENCHMARK(SumColumn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gridmont

BENCHMARK_MAIN();
