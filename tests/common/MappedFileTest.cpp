#include "common/Error.h"
#include "common/MappedFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        {"/dev/zero", "Not a regular file"},   // would otherwise be read forever
        {"/dev/stdin", "Not a regular file"},  // ctest's standard input is no file
    };
    for (const auto& c : cases) {
        struct stat st {};
        if (c.path == "/dev/stdin" && ::stat(c.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) continue;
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

// A FIFO is refused at once, whether or not anyone writes to it: opening
// one without a writer used to block for ever.
TEST(MappedFile, FifoIsRefusedWithoutWaitingForAWriter) {
    const std::string path = ::testing::TempDir() + "mapped_file_fifo";
    std::remove(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    for (const auto access : {MappedFile::Access::Sparse, MappedFile::Access::Whole}) {
        auto opening = std::async(std::launch::async, [&] {
            try {
                MappedFile file(path, access);
                return std::string("opened");
            } catch (const FileError& e) {
                return std::string(e.what());
            }
        });
        if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "blocked on the FIFO";
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);  // lets the blocked open go on
            opening.wait();
            ::close(writer);
            break;
        }
        EXPECT_EQ(opening.get(), "Cannot open file \"" + path + "\". Not a regular file");
    }
    std::remove(path.c_str());
}

// Another program truncates the file while it is mapped: the lost part
// reads as zeros instead of killing the process with SIGBUS, and the file
// says it changed. The part still in the file reads as before.
TEST(MappedFile, TruncationUnderTheMappingReadsAsZerosAndIsReported) {
    const std::string path = ::testing::TempDir() + "mapped_file_truncated.bin";
    const std::vector<char> content(256 * 1024, '\xAB');
    std::ofstream(path, std::ios::binary).write(content.data(), std::streamsize(content.size()));
    const std::string other = path + ".other";
    std::ofstream(other, std::ios::binary).write(content.data(), std::streamsize(content.size()));

    MappedFile file(path);
    MappedFile untouched(other);
    ASSERT_TRUE(file.mapped());
    EXPECT_EQ(file.bytes()[0], 0xAB);
    EXPECT_FALSE(file.changed());
    EXPECT_NO_THROW(file.throwIfChanged());

    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    unsigned sum = 0;
    for (std::size_t i = 0; i < file.bytes().size(); i += 4096) sum += file.bytes()[i];
    EXPECT_EQ(sum, 0xABu);  // the first page, then zeros
    EXPECT_EQ(file.bytes()[100], 0xAB);
    EXPECT_EQ(file.bytes().back(), 0);
    EXPECT_TRUE(file.changed());
    try {
        file.throwIfChanged();
        ADD_FAILURE() << "not reported";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + path + "\". The file changed while it was read");
    }
    EXPECT_EQ(untouched.bytes().back(), 0xAB);
    EXPECT_FALSE(untouched.changed());
    std::remove(path.c_str());
    std::remove(other.c_str());
}

// A bus error that is no truncated mapping of ours still ends the process.
TEST(MappedFileDeathTest, ForeignBusErrorStillKills) {
    const std::string path = ::testing::TempDir() + "mapped_file_guarded.bin";
    std::ofstream(path, std::ios::binary) << "BIFF";
    MappedFile file(path);  // the guard is installed
    EXPECT_EXIT(std::raise(SIGBUS), ::testing::KilledBySignal(SIGBUS), "");
    std::remove(path.c_str());
}

}  // namespace
