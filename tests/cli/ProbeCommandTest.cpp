// gridmont probe: one line per file, and the exit status.
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Returns the exit status and leaves standard output in out. Standard error is dropped, because
// probe reports per-file errors on standard output.
int runCli(std::vector<std::string> args, std::string& out) {
    args.insert(args.begin(), "gridmont");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream o, e;
    const int status = gridmont::cli::run(static_cast<int>(argv.size()), argv.data(), o, e);
    out = o.str();
    return status;
}

TEST(ProbeCommand, OneLinePerFileAndStatusOneOnAnyFailure) {
    const fs::path dir = fs::temp_directory_path() / ("gridmont_probe_cli_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string biff4 = (dir / "old.xls").string();
    const std::string text = (dir / "notes.txt").string();
    const std::string missing = (dir / "missing.xls").string();
    // Ten bytes that probe reports, per the expectation below, as Excel 4.0.
    std::ofstream(biff4, std::ios::binary).write("\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00", 10);
    std::ofstream(text) << "hello\n";

    std::string out;
    EXPECT_EQ(runCli({"probe", biff4}, out), 0);
    EXPECT_EQ(out, biff4 + "\tExcel 4.0\n");

    // Every file gets its own line in argument order, a repeated file included. One failing file
    // makes the status 1 without stopping the rest.
    EXPECT_EQ(runCli({"probe", biff4, text, missing, biff4}, out), 1);
    EXPECT_EQ(out, biff4 + "\tExcel 4.0\n" + text + "\terror: File is not a Excel file\n" + missing +
                       "\terror: Cannot open file \"" + missing + "\". No such file or directory\n" + biff4 +
                       "\tExcel 4.0\n");
    // A blank name is reported as missing rather than looked up.
    EXPECT_EQ(runCli({"probe", "  "}, out), 1);
    EXPECT_EQ(out, "  \terror: Filename is missing\n");
    // Naming no file at all is a usage error.
    EXPECT_EQ(runCli({"probe"}, out), 2);
    fs::remove_all(dir);
}

}  // namespace
