// The workbook reader over the shared corpus: every file whose reference dump
// could read it as an Excel 97 workbook yields its "Workbook" stream, and no
// file crashes the reader. Skipped without ../shared.
#include "common/MappedFile.h"
#include "storage/CompoundFile.h"
#include "storage/WorkBookReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

bool referenceReadsExcel97(const fs::path& oracle) {
    std::ifstream in(oracle);
    std::string head(200, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    return head.find("\"version\": \"Excel 97 or higher\"") != std::string::npos;
}

TEST(StorageCorpus, WorkbookStreamsOfOtherWriters) {
    const char* shared = std::getenv("GRIDMONT_SHARED_DIR");  // overrides the build's default
    const fs::path corpus = fs::path(shared ? shared : GRIDMONT_SHARED_DIR) / "corpus";
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    int read = 0, files = 0;
    for (const auto& e : fs::directory_iterator(corpus)) {
        if (e.path().extension() != ".xls") continue;
        ++files;
        const gridmont::MappedFile file(e.path().string());
        const gridmont::storage::TcxWorkBookReader reader(file.bytes());
        if (reader.hasData()) {
            ++read;
            // A BIFF8 workbook stream begins with its BOF record.
            ASSERT_GE(reader.data().size(), 4u);
            EXPECT_EQ(reader.data()[0], 0x09) << e.path().filename();
            EXPECT_EQ(reader.data()[1], 0x08) << e.path().filename();
        }
        if (referenceReadsExcel97(fs::path(e.path().string() + ".oracle.json"))) {
            EXPECT_TRUE(reader.hasData()) << e.path().filename();
        }
    }
    std::cout << "  " << read << " of " << files << " files have a readable Workbook stream\n";
}

}  // namespace
