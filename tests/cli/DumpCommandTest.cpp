// gridmont dump over a small workbook written to a temporary file.
#include "cli/Cli.h"
#include "platform/book/formula/Locale.h"
#include "support/Records.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using gridmont::test::Bytes;

struct Result {
    int status;
    std::string out, err;
};

// Puts both the program name and the dump subcommand in front, so callers pass only dump's own
// options and files.
Result dump(std::vector<std::string> args) {
    args.insert(args.begin(), {"gridmont", "dump"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int status = gridmont::cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

class DumpCommand : public ::testing::Test {
protected:
    // As the expected output shows, Data gets a text in A1 with a tab, quotes and a backslash, 0.1
    // in C1, FALSE in A2, the formula =C1*2 in B2 and the merge A4:B5. Second holds a single
    // #DIV/0! error in A1.
    void SetUp() override {
        gridmont::test::WorkbookBuilder wb;
        wb.addSheet(u"Data")
            .add(0x0204, gridmont::test::labelData(0, 0, 0, u"tab\there \"q\" \\"))
            .add(0x0203, gridmont::test::numberData(0, 2, 0, 0.1))
            .add(0x0205, Bytes().u16(1).u16(0).u16(0).u8(0).u8(0))
            .add(0x0006,
                 gridmont::test::formulaData(1, 1, 0, Bytes().u8(0x24).u16(0).u16(0xC002).u8(0x1E).u16(2).u8(0x05)))
            .add(0x00E5, Bytes().u16(1).u16(3).u16(4).u16(0).u16(1));
        // Second is added with an extra option value, and the JSON test expects it to be reported
        // as not visible.
        wb.addSheet(u"Second", 0x0001).add(0x0205, Bytes().u16(0).u16(0).u16(0).u8(0x07).u8(1));
        const auto file = gridmont::test::workbookFile(wb.stream());
        // The process id keeps test processes that run at the same time from writing the same
        // file.
        path = std::filesystem::temp_directory_path() / ("gridmont-dump-" + std::to_string(::getpid()) + ".xls");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    void TearDown() override { std::filesystem::remove(path); }
    // Pins the formula locale for the fixture's lifetime, so 0.1, 0.2 and =C1*2 are printed with
    // the same separators on any host.
    gridmont::ScopedLocale pinned{gridmont::Locale{'.', ','}};
    std::filesystem::path path;
};

TEST_F(DumpCommand, TextLinesRowByRow) {
    const auto r = dump({path.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each text line holds sheet!ref, kind, value and, for formulas, the formula, separated by
    // tabs. A tab inside a text becomes backslash-t and a backslash is doubled, while quotes pass
    // unchanged. Cells come row by row, so C1 precedes A2.
    EXPECT_EQ(r.out,
              "Data!A1\ttext\ttab\\there \"q\" \\\\\n"
              "Data!C1\tnumber\t0.1\n"
              "Data!A2\tbool\tFALSE\n"
              "Data!B2\tformula\t0.2\t=C1*2\n"
              "Second!A1\terror\t#DIV/0!\n");
    // --sheet counts from 1, so 2 selects only Second.
    EXPECT_EQ(dump({"--sheet", "2", path.string()}).out, "Second!A1\terror\t#DIV/0!\n");
}

TEST_F(DumpCommand, Json) {
    const auto r = dump({"--json", "--sheet", "1", path.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Here --sheet 1 limits the output to Data. The merge list appears even though no cell lies in
    // A4:B5, and each cell carries both its value and its displayed text.
    EXPECT_EQ(
        r.out,
        "{\"version\": \"Excel 97 or higher\", \"sheets\": [\n"
        "  {\"name\": \"Data\", \"visible\": true, \"merged\": [\"A4:B5\"], \"cells\": [\n"
        "    {\"ref\": \"A1\", \"kind\": \"text\", \"value\": \"tab\\there \\\"q\\\" \\\\\", "
        "\"display\": \"tab\\there \\\"q\\\" \\\\\"},\n"
        "    {\"ref\": \"C1\", \"kind\": \"number\", \"value\": 0.1, \"display\": \"0.1\"},\n"
        "    {\"ref\": \"A2\", \"kind\": \"bool\", \"value\": false, \"display\": \"FALSE\"},\n"
        "    {\"ref\": \"B2\", \"kind\": \"formula\", \"value\": 0.2, \"formula\": \"=C1*2\", \"display\": \"0.2\"}]}\n"
        "]}\n");
    // Without --sheet every sheet is listed, and Second carries its hidden state.
    EXPECT_NE(dump({"--json", path.string()}).out.find("\"name\": \"Second\", \"visible\": false"), std::string::npos);
}

// Usage errors exit 2 and show the usage; failures exit 1 and name the file.
TEST_F(DumpCommand, ErrorsGoToStderrNamingTheFile) {
    const std::string file = path.string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string usage = "usage: gridmont dump [--json] [--sheet N] FILE...\n";
    // --sheet 0 fails as a usage error even though x.xls does not exist, so the option value is
    // rejected before any file is opened. An unknown option gets the usage line alone.
    const Case cases[] = {
        {{}, 2, usage},
        {{"--sheet", "0", "x.xls"}, 2, "gridmont dump: --sheet takes a sheet number from 1\n" + usage},
        {{"--jsn", file}, 2, usage},
        {{"/nonexistent/x.xls"},
         1,
         "gridmont dump: Cannot open file \"/nonexistent/x.xls\". No such file or directory\n"},
        {{"--sheet", "3", file}, 1, "gridmont dump: " + file + " has 2 sheets\n"},
        {{"-"},
         1,
         "gridmont dump: -: workbooks are not read from standard input; save the workbook to a file and name that "
         "file\n"},
    };
    for (const auto& c : cases) {
        const auto r = dump(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // Nothing reaches standard output in any failing case.
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
