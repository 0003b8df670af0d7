// Writes seed files for the fuzz targets: containers as our writer lays them
// out (small, large and, by the FAT sector count, near the DIFAT), each with
// a short BIFF8 BOF at the start of its stream.
#include "storage/WorkBookWriter.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    for (const std::int32_t size : {1, 200, 4095, 4096, 9000, 70000}) {
        std::vector<std::uint8_t> file;
        gridmont::storage::TcxWorkBookWriter().WriteDocument(size, file);
        const std::uint8_t bof[] = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x05, 0x00};
        for (std::int32_t i = 0; i < size; ++i) file.push_back(i < 8 ? bof[i] : static_cast<std::uint8_t>(i * 13));
        file.resize(file.size() + static_cast<std::size_t>(gridmont::storage::TcxWorkBookWriter::PaddingSize(size)), 0);
        std::ofstream(std::string(argv[1]) + "/ours_" + std::to_string(size) + ".xls", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    return 0;
}
