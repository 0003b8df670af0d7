// Runs the command line in-process and keeps what it printed, and writes
// small workbooks for the subcommands to read.
#pragma once

#include "cli/Cli.h"
#include "support/Records.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace gridmont::cli::test {

struct CliResult {
    int status;
    std::string out, err;
};

// `gridmont ARGS...`
inline CliResult runCli(std::vector<std::string> args) {
    args.insert(args.begin(), "gridmont");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int status = run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

// A BIFF8 workbook file in the temporary folder, removed with the object.
class TempWorkbook {
public:
    TempWorkbook(const gridmont::test::WorkbookBuilder& wb, const std::string& name)
        : path_(std::filesystem::temp_directory_path() / ("gridmont-cli-" + std::to_string(::getpid()) + "-" + name)) {
        const auto file = gridmont::test::workbookFile(wb.stream());
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    ~TempWorkbook() { std::filesystem::remove(path_); }
    TempWorkbook(const TempWorkbook&) = delete;
    TempWorkbook& operator=(const TempWorkbook&) = delete;
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace gridmont::cli::test
