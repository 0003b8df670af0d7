// Test helper for the interop suite (not installed, not in --help):
//   gridmont_container_tool write STREAM OUT   container + STREAM + padding
//   gridmont_container_tool read FILE OUT      the "Workbook" stream as read
// Exit 1 on any failure, with the reason on standard error.
#include "common/MappedFile.h"
#include "storage/WorkBookReader.h"
#include "storage/WorkBookWriter.h"

#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace {

// Writes the container for the stream's size, then the stream bytes, then zero padding, giving a
// file the read command can open.
int write(const char* streamPath, const char* outPath) {
    const gridmont::MappedFile stream(streamPath);
    const auto bytes = stream.bytes();
    // WriteDocument takes an int32 size, so larger streams are refused here rather than cut short
    // by the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        std::cerr << "stream too large\n";
        return 1;
    }
    const auto size = static_cast<std::int32_t>(bytes.size());
    std::ofstream out(outPath, std::ios::binary);
    gridmont::storage::TcxWorkBookWriter().WriteDocument(size, out);
    out.write(reinterpret_cast<const char*>(bytes.data()), size);
    const std::vector<char> padding(static_cast<std::size_t>(gridmont::storage::TcxWorkBookWriter::PaddingSize(size)),
                                    0);
    out.write(padding.data(), static_cast<std::streamsize>(padding.size()));
    // A failed write leaves the stream in a failed state, so one check after close covers all
    // three writes and the close itself.
    out.close();
    if (!out) {
        std::cerr << "cannot write " << outPath << '\n';
        return 1;
    }
    return 0;
}

// Copies streamSize bytes of the reader's data to OUT; a file in which the reader finds no data
// exits 1.
int read(const char* filePath, const char* outPath) {
    const gridmont::MappedFile file(filePath);
    const gridmont::storage::TcxWorkBookReader reader(file.bytes());
    if (!reader.hasData()) {
        std::cerr << "no data\n";
        return 1;
    }
    std::ofstream out(outPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(reader.data().data()), reader.streamSize());
    out.close();
    return out ? 0 : 1;
}

}  // namespace

// Wrong arguments exit 2; a std::exception escaping either command prints its message and exits 1.
int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::strcmp(argv[1], "write") == 0) return write(argv[2], argv[3]);
        if (argc == 4 && std::strcmp(argv[1], "read") == 0) return read(argv[2], argv[3]);
        std::cerr << "usage: gridmont_container_tool write STREAM OUT | read FILE OUT\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
