#include "common/Installation.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<html></html>";
}

// The manual is found beside the executables in a build folder and in the
// installation's documentation folder from bin/, wherever the prefix is;
// the build folder's copy wins when both exist; a folder is not a manual.
TEST(Installation, FindsTheManualInABuildFolderAndUnderAnyPrefix) {
    const fs::path root = fs::path(::testing::TempDir()) / ("installation_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path build = root / "build", prefix = root / "opt" / "gridmont";
    touch(build / "manual/index.html");
    touch(prefix / "share/doc/gridmont/manual/index.html");
    fs::create_directories(prefix / "bin");
    fs::create_directories(root / "nowhere/bin");
    fs::create_directories(root / "odd/bin/manual/index.html");

    EXPECT_EQ(gridmont::findManual(build.string()), (build / "manual/index.html").string());
    EXPECT_EQ(gridmont::findManual((prefix / "bin").string()),
              (prefix / "share/doc/gridmont/manual/index.html").string());
    EXPECT_EQ(gridmont::findManual((root / "nowhere/bin").string()), "");
    EXPECT_EQ(gridmont::findManual((root / "odd/bin").string()), "");

    touch(prefix / "bin/manual/index.html");
    EXPECT_EQ(gridmont::findManual((prefix / "bin").string()), (prefix / "bin/manual/index.html").string());

    const auto candidates = gridmont::manualCandidates("/usr/bin");
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], "/usr/bin/manual/index.html");
    EXPECT_EQ(candidates[1], "/usr/share/doc/gridmont/manual/index.html");
    fs::remove_all(root);
}

TEST(Installation, ProgramFolderIsTheRunningExecutablesFolder) {
    const std::string folder = gridmont::programFolder();
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_TRUE(fs::exists(fs::path(folder) / "common_tests")) << folder;
}

}  // namespace
