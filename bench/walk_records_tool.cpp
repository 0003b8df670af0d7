// The reader benchmark's floor: maps the file, copies its "Workbook" stream
// out of the compound document and walks the record headers, doing nothing
// else. Prints the record count so that the walk cannot be optimised away.
#include "common/LittleEndian.h"
#include "common/MappedFile.h"
#include "storage/WorkBookReader.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: walk_records_tool FILE.xls\n");
        return 2;
    }
    try {
        gridmont::MappedFile file(argv[1]);
        gridmont::storage::TcxWorkBookReader workbook(file.bytes());
        if (!workbook.hasData()) {
            std::fprintf(stderr, "no Workbook stream\n");
            return 1;
        }
        const auto data = workbook.data().first(static_cast<std::size_t>(workbook.streamSize()));
        std::size_t records = 0, at = 0;
        while (data.size() - at >= 4) {
            at += 4 + gridmont::loadU16(data.data() + at + 2);
            ++records;
        }
        std::printf("%zu records\n", records);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
