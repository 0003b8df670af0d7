#include "common/Error.h"
#include "common/MappedFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using gridmont::FileError;
using gridmont::MappedFile;

TEST(MappedFile, MapsARegularFileAndReadsAnEmptyOne) {
    const std::string path = ::testing::TempDir() + "mapped_file_test.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out << "BIFF";
    }
    for (const auto access : {MappedFile::Access::Sparse, MappedFile::Access::Whole}) {
        MappedFile file(path, access);
        ASSERT_EQ(file.bytes().size(), 4u);
        EXPECT_EQ(file.bytes()[3], 'F');
    }
    { std::ofstream truncate(path, std::ios::binary); }
    EXPECT_EQ(MappedFile(path).bytes().size(), 0u);
    EXPECT_EQ(MappedFile(path, MappedFile::Access::Whole).bytes().size(), 0u);
    std::remove(path.c_str());
}

// Each refusal names the file and says why, in the operating system's words
// where it has them.
TEST(MappedFile, RefusalsNameTheFile) {
    const struct {
        std::string path, reason;
    } cases[] = {
        {"/nonexistent/book.xls", "No such file or directory"},
        {"/tmp", "Is a directory"},
        {"/dev/zero", "Not a regular file"},  // would otherwise be read forever
    };
    for (const auto& c : cases) {
        try {
            MappedFile file(c.path);
            ADD_FAILURE() << c.path << " was opened";
        } catch (const FileError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("\"" + c.path + "\""), std::string::npos) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
}

}  // namespace
