/*
 * Tests FileOutputBuffer as the stream buffer of a std::ostream over a descriptor the test opens
 * and closes itself. The first test writes pieces through a 64-byte buffer and reads the file back
 * to compare. The second writes to /dev/full and expects the stream to fail, with error() giving
 * the system's reason.
 */
#include "common/FileOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace {

using gridmont::FileOutputBuffer;

// Writes smaller than, across and larger than the buffer all arrive in order.
TEST(FileOutputBuffer, WritesOfEverySizeArriveInOrder) {
    const std::string path = ::testing::TempDir() + "file_output_test.bin";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
        // The inner scope ends the stream and the buffer before the descriptor is closed; the
        // explicit flush is what pushes the buffered rest out.
        FileOutputBuffer buffer(fd, 64);
        std::ostream out(&buffer);
        // Sizes are below, at, one past and several times the 64-byte buffer, plus zero. Each
        // piece ends with a '|', so a lost, doubled or reordered piece changes the comparison.
        for (const std::size_t size : {1u, 10u, 63u, 64u, 65u, 200u, 3u, 1000u, 0u, 7u}) {
            std::string piece(size, static_cast<char>('a' + size % 26));
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            out.put('|');
            expected += piece + '|';
        }
        out.flush();
        EXPECT_TRUE(out.good());
        EXPECT_EQ(buffer.error(), 0);
    }
    ::close(fd);
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, expected);
    std::remove(path.c_str());
}

// A full disk fails the stream and keeps the reason.
TEST(FileOutputBuffer, AFailedWriteFailsTheStream) {
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    // The 100 bytes overflow the 16-byte buffer, so writes reach /dev/full before the flush. Every
    // write there fails with ENOSPC.
    FileOutputBuffer buffer(fd, 16);
    std::ostream out(&buffer);
    out << std::string(100, 'x');
    out.flush();
    EXPECT_FALSE(out.good());
    EXPECT_EQ(buffer.error(), ENOSPC);
    ::close(fd);
}

}  // namespace
