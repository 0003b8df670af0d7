// The writer alone: saving books that are already in memory, so the figures
// separate the save from the load that `gridmont convert` also does.
#include "biff/writer/BookWriter.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace gridmont;

namespace {

// 65,535 rows x 20 columns: numbers, doubles, short texts, dates.
TcxSpreadSheetBook& bigBook() {
    static TcxSpreadSheetBook book;
    static bool filled = false;
    if (!filled) {
        IcxSpreadSheetBook& b = book;
        TcxSSCellStyleRec date = b.defaultStyle();
        date.Format = 14;
        const StyleId dateId = b.styles().intern(date);
        IcxBookSheet& s = b.sheet(0);
        for (int c = 0; c < 20; ++c) {
            for (int r = 0; r < 65535; ++r) {
                switch (c % 4) {
                case 0: s.setCellNumber(c, r, r * 20 + c); break;
                case 1: s.setCellNumber(c, r, (r * 20 + c) / 7.0); break;
                case 2: s.setCellText(c, r, "t" + std::to_string((r * 7 + c) % 5000)); break;
                default: s.setCellNumber(c, r, 36526 + (r + c) % 9000); s.setCellStyle(c, r, dateId);
                }
            }
        }
        filled = true;
    }
    return book;
}

// 50,000 distinct texts of 260 to 400 characters.
TcxSpreadSheetBook& longTextBook() {
    static TcxSpreadSheetBook book;
    static bool filled = false;
    if (!filled) {
        IcxBookSheet& s = static_cast<IcxSpreadSheetBook&>(book).sheet(0);
        for (int r = 0; r < 50000; ++r) {
            std::string t = "row " + std::to_string(r) + ":";
            while (t.size() < static_cast<std::size_t>(260 + r % 140)) t += " ledger Überweisung номер";
            s.setCellText(0, r, t);
            s.setCellNumber(1, r, r * 1.25);
        }
        filled = true;
    }
    return book;
}

void saveTo(benchmark::State& state, TcxSpreadSheetBook& book) {
    const std::string path = "/tmp/gridmont_writer_bench.xls";
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        biff::WriteBook(book, out, {});
    }
}

void BM_SaveBig(benchmark::State& state) { saveTo(state, bigBook()); }
void BM_SaveLongTexts(benchmark::State& state) { saveTo(state, longTextBook()); }

BENCHMARK(BM_SaveBig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLongTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
