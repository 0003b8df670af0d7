// The container layer: copying the "Workbook" stream out of a file in memory
// (what every load pays before the first record), opening a container, and
// building the container block of a save.
#include "storage/CompoundFile.h"
#include "storage/WorkBookReader.h"
#include "storage/WorkBookWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using gridmont::storage::CompoundFile;
using gridmont::storage::TcxWorkBookReader;
using gridmont::storage::TcxWorkBookWriter;

// A file as our own save writes it: container, stream bytes, padding.
std::vector<std::uint8_t> savedFile(std::int32_t streamSize) {
    std::vector<std::uint8_t> file;
    TcxWorkBookWriter().WriteDocument(streamSize, file);
    for (std::int32_t i = 0; i < streamSize; ++i) file.push_back(static_cast<std::uint8_t>(i * 7));
    file.resize(file.size() + static_cast<std::size_t>(TcxWorkBookWriter::PaddingSize(streamSize)), 0);
    return file;
}

void BM_ReadWorkbookStream(benchmark::State& state) {
    const auto file = savedFile(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        const TcxWorkBookReader reader(file);
        benchmark::DoNotOptimize(reader.data().data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadWorkbookStream)->Arg(3000)->Arg(64 << 10)->Arg(8 << 20)->Arg(32 << 20);

void BM_OpenContainer(benchmark::State& state) {
    const auto file = savedFile(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        const auto cf = CompoundFile::open(file);
        benchmark::DoNotOptimize(cf->findRootEntry("Workbook"));
    }
}
BENCHMARK(BM_OpenContainer)->Arg(64 << 10)->Arg(32 << 20);

void BM_WriteContainer(benchmark::State& state) {
    const auto size = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        std::vector<std::uint8_t> out;
        TcxWorkBookWriter().WriteDocument(size, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_WriteContainer)->Arg(3000)->Arg(64 << 10)->Arg(32 << 20);

}  // namespace

BENCHMARK_MAIN();
