// The book's storage and recalculation speed.
//   BM_FillThroughReader: 65,535 x 20 numbers written through IcxBookSheet
//     inside a load, as the BIFF8 reader writes them (target < 0.3 s).
//   BM_BytesPerCell: memory of a 65,536 x 40 block of numbers (target < 60
//     bytes per numeric cell), reported as the counter bytes_per_cell.
//   BM_Recalculate: a full recalculation of 90,000 simple formulas
//     (target < 0.2 s).
//   BM_LoadFormulaBook: a BIFF8 workbook of 45,000 rows with three formulas
//     a row (cell and range references) loaded through the reader, with the
//     load's recalculation of its 135,000 formulas.
//   BM_TypedImport: 65,535 x 20 typed cells in one update.
//   BM_TypedLongTexts: four 32,767-character "a a a ..." texts through
//     typed input (each took seconds while dates were tried at every blank).
//   BM_ScreenOfDisplayTexts: the texts of one screen (50 rows x 20 columns)
//     of a 65,535-row sheet under custom and built-in number formats, as the
//     grid asks for them on every paint.
#include "biff/reader/ExcelFileReader.h"
#include "biff/writer/BookWriter.h"
#include "platform/book/Book.h"
#include "platform/book/NumberFormat.h"
#include "platform/book/Sheet.h"

#include <benchmark/benchmark.h>

#include <ostream>
#include <sstream>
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

// The bytes of a workbook whose sheet holds A = n, B = A*2, C = B+1 and
// D = SUM(A:C of its row) in 45,000 rows, as our writer saves it.
std::vector<std::uint8_t> formulaWorkbook() {
    TcxSpreadSheetBook book;
    IcxBookSheet& sheet = static_cast<IcxSpreadSheetBook&>(book).sheet(0);
    for (int r = 0; r < 45000; ++r) {
        const std::string n = std::to_string(r + 1);
        sheet.setCellNumber(0, r, r);
        sheet.setCellFormula(1, r, "=A" + n + "*2");
        sheet.setCellFormula(2, r, "=B" + n + "+1");
        sheet.setCellFormula(3, r, "=SUM(A" + n + ":C" + n + ")");
    }
    std::ostringstream out;
    biff::WriteBook(book, out, {});
    const std::string bytes = out.str();
    return {bytes.begin(), bytes.end()};
}

void BM_LoadFormulaBook(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = formulaWorkbook();
    biff::TcxExcelFileFormat format;
    for (auto _ : state) {
        TcxSpreadSheetBook book;
        book.loadFromBytes(bytes, format);
        benchmark::DoNotOptimize(book.cellValue(0, 3, 44999));
    }
    TcxSpreadSheetBook book;
    book.loadFromBytes(bytes, format);
    const Value v = book.cellValue(0, 3, 44999);
    state.counters["D45000"] = v.isNumber() ? v.number() : -1;
    state.counters["formulas"] = 135000;
}
BENCHMARK(BM_LoadFormulaBook)->Unit(benchmark::kMillisecond);

// The import of an older workbook (Jet rows written as typed text, one undo
// step for the whole update): 65,535 x 20 cells.
void BM_TypedImport(benchmark::State& state) {
    std::vector<std::string> texts;
    for (int i = 0; i < 1000; ++i) texts.push_back(i % 3 ? std::to_string(i * 7) + ".25" : "name " + std::to_string(i));
    for (auto _ : state) {
        TcxSpreadSheetBook book;
        book.beginUpdate();
        for (int r = 0; r < 65535; ++r)
            for (int c = 0; c < 20; ++c)
                book.setCellText(0, c, r, texts[static_cast<std::size_t>(r * 20 + c) % texts.size()]);
        book.endUpdate();
        benchmark::DoNotOptimize(book.undoCount());
    }
}
BENCHMARK(BM_TypedImport)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TypedLongTexts(benchmark::State& state) {
    std::string text;
    while (text.size() < 32767) text += "a ";
    text.resize(32767);
    for (auto _ : state) {
        TcxSpreadSheetBook book;
        book.beginUpdate();
        for (int c = 0; c < 4; ++c) book.setCellText(0, c, 0, text);
        book.endUpdate();
        benchmark::DoNotOptimize(book.cellValue(0, 3, 0));
    }
}
BENCHMARK(BM_TypedLongTexts)->Unit(benchmark::kMillisecond);

// 65,535 rows x 20 numbers; every column has a number format of its own,
// custom codes as a file defines them and built-in ones.
class FormattedFormat : public IcxBookFormat {
public:
    BookLoadResult load(IcxSpreadSheetBook& book, std::span<const std::uint8_t>, const TcxProgressEvent&) override {
        const char* codes[] = {"#,##0.00",
                               "[Red]#,##0.0;[Blue]-#,##0.0",
                               "dd/mm/yyyy hh:mm",
                               "0.000%",
                               "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)",
                               "General"};
        std::vector<StyleId> styles;
        for (std::uint16_t i = 0; i < 6; ++i) {
            book.numberFormats().define(static_cast<std::uint16_t>(170 + i), codes[i]);
            TcxSSCellStyleRec style = book.styles().style(TcxSSStyleCache::kDefault);
            style.Format = static_cast<std::uint16_t>(170 + i);
            styles.push_back(book.styles().intern(style));
        }
        for (std::uint16_t f : {std::uint16_t{0}, std::uint16_t{4}, std::uint16_t{14}, std::uint16_t{22}}) {
            TcxSSCellStyleRec style = book.styles().style(TcxSSStyleCache::kDefault);
            style.Format = f;
            styles.push_back(book.styles().intern(style));
        }
        const int s = book.addSheet("Data", false);
        IcxBookSheet& sheet = book.sheet(s);
        for (int r = 0; r < 65535; ++r)
            for (int c = 0; c < 20; ++c) {
                sheet.setCellNumber(c, r, 40000 + r * 0.37 + c);
                sheet.setCellStyle(c, r, styles[static_cast<std::size_t>(c) % styles.size()]);
            }
        return {};
    }
    void save(const IcxSpreadSheetBook&, std::ostream&, const TcxProgressEvent&) override {}
};

void BM_ScreenOfDisplayTexts(benchmark::State& state) {
    TcxSpreadSheetBook book;
    FormattedFormat format;
    book.loadFromBytes({}, format);
    int top = 0;
    std::size_t chars = 0;
    for (auto _ : state) {
        for (int r = top; r < top + 50; ++r)
            for (int c = 0; c < 20; ++c) chars += book.displayValue(0, c, r, kGeneralWidth).text.size();
        top = (top + 50) % 65000;
    }
    benchmark::DoNotOptimize(chars);
    state.counters["cells"] = 1000;
}
BENCHMARK(BM_ScreenOfDisplayTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gridmont

BENCHMARK_MAIN();
