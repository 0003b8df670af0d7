// Fuzzes the compound document reader: open, enumerate every storage, read
// every stream, and copy the "Workbook" stream as the BIFF8 reader does.
#include "storage/CompoundFile.h"
#include "storage/WorkBookReader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using gridmont::storage::CompoundFile;
using gridmont::storage::DirEntry;
using gridmont::storage::EntryKind;

namespace {

// Each storage is listed once: a directory whose storages contain each other
// must not make the walk itself explode.
// Each stream read is bounded by the file size; reading a few dozen per input
// keeps a directory of thousands of entries from slowing the fuzzer to a crawl.
void walk(const CompoundFile& cf, const std::vector<DirEntry>& entries, std::vector<bool>& listed, int& reads) {
    for (const auto& e : entries) {
        if (e.kind == EntryKind::Stream) {
            if (++reads > 64) continue;
            const auto data = cf.readStream(e);
            // A stream that reads has exactly its size.
            if (data && data->size() != e.size) __builtin_trap();
        } else if (e.index < listed.size() && !listed[e.index]) {
            listed[e.index] = true;
            walk(cf, cf.children(e.index), listed, reads);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto cf = CompoundFile::open(bytes)) {
        std::vector<bool> listed(cf->entryCount(), false);
        int reads = 0;
        walk(*cf, cf->rootEntries(), listed, reads);
    }
    const gridmont::storage::TcxWorkBookReader reader(bytes);
    if (reader.hasData()) {
        // The ten spare units are zero.
        const auto block = reader.data();
        const std::size_t spare = 10 * std::size_t{reader.unitSize()};
        if (block.size() < spare) __builtin_trap();
        for (std::size_t i = block.size() - spare; i < block.size(); ++i)
            if (block[i] != 0) __builtin_trap();
    }
    return 0;
}
