// dump and check over several files: every file is done whatever happened
// to the ones before, the output says which file each line is from, and the
// exit status tells that one failed.
#include "cli/Cli.h"
#include "support/Records.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The exit status and the whole text written to each stream, so a test can compare entire outputs.
struct Result {
    int status;
    std::string out, err;
};

// The program name goes in front as argv[0], so callers pass only what follows it. argv points
// into args' own strings, which live until run returns.
Result cli(std::vector<std::string> args) {
    args.insert(args.begin(), "gridmont");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int status = gridmont::cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

class SeveralFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps the folders of test processes running at once apart.
        dir = fs::temp_directory_path() / ("gridmont-several-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Workbook a has "Qty" over 3 and b has "Price" over 1.5. The dump test expects these at
        // S!A1 and S!A2, and check reports both columns as Numeric.
        write(a, u"Qty", 3);
        write(b, u"Price", 1.5);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Builds a workbook with one sheet, S: a text cell at the top and a number cell below it. It
    // writes the bytes in binary mode. The stream is a temporary, so the file is closed and
    // complete when the statement ends.
    void write(const std::string& name, std::u16string heading, double value) {
        gridmont::test::WorkbookBuilder wb;
        wb.addSheet(u"S")
            .add(0x0204, gridmont::test::labelData(0, 0, 0, heading))
            .add(0x0203, gridmont::test::numberData(1, 0, 0, value));
        const auto bytes = gridmont::test::workbookFile(wb.stream());
        std::ofstream((dir / name).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
    // b's name holds a tab. Dump shows it as backslash-t, so the tab-separated file column stays
    // one field. Check prints the name as it is.
    const std::string a = "a.xls", b = "b\tc.xls";
};

TEST_F(SeveralFiles, DumpPrefixesLinesWithTheFileAndGoesOnPastAFailure) {
    // The missing file sits between the two good ones. b's lines therefore show that the run goes
    // on past the failure, while the status still reports it.
    const auto r = cli({"dump", path(a), path("missing.xls"), path(b)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, path(a) + "\tS!A1\ttext\tQty\n" + path(a) + "\tS!A2\tnumber\t3\n" + dir.string() +
                         "/b\\tc.xls\tS!A1\ttext\tPrice\n" + dir.string() + "/b\\tc.xls\tS!A2\tnumber\t1.5\n");
    EXPECT_NE(r.err.find("gridmont dump: Cannot open file \"" + path("missing.xls") + "\""), std::string::npos)
        << r.err;

    const auto json = cli({"dump", "--json", path(a), path(b)});
    EXPECT_EQ(json.status, 0);
    EXPECT_TRUE(json.out.starts_with("{\"file\": \"" + path(a) + "\", \"version\": ")) << json.out;
    // Each file gets its own JSON object led by a "file" key. The second object begins on the line
    // after the first one's closing "]}".
    EXPECT_NE(json.out.find("]}\n{\"file\": \"" + dir.string() + "/b\\tc.xls\", \"version\": "), std::string::npos);
    // One file: the output is as it always was, without a file column.
    EXPECT_EQ(cli({"dump", path(a)}).out, "S!A1\ttext\tQty\nS!A2\tnumber\t3\n");
}

TEST_F(SeveralFiles, CheckSummarisesEachFile) {
    // The missing file comes first here. Each file's summary after it is separated from the next
    // by one blank line.
    const auto r = cli({"check", path("missing.xls"), path(a), path(b)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "File: " + path(a) + "\nRows: 1\nColumns: 1\nColumn name  Data type\nQty          Numeric\n\n" +
                         "File: " + path(b) + "\nRows: 1\nColumns: 1\nColumn name  Data type\nPrice        Numeric\n");
    EXPECT_NE(r.err.find("missing.xls"), std::string::npos);

    const auto json = cli({"check", "--json", path(a), path(b)});
    EXPECT_EQ(json.status, 0);
    std::istringstream lines(json.out);
    std::string line;
    int count = 0;
    // Every output line must be one whole object. With two files that gives exactly two lines.
    while (std::getline(lines, line)) {
        EXPECT_TRUE(line.starts_with("{\"file\": ") && line.ends_with("}")) << line;
        ++count;
    }
    EXPECT_EQ(count, 2);
}

}  // namespace
