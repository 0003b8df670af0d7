// gridmont export: a worksheet written as the analysis window shows it,
// read back by our own reader; the warning for lines beyond a sheet; what it
// refuses.
#include "biff/reader/ExcelFileReader.h"
#include "cli/CliRun.h"
#include "platform/book/Book.h"
#include "tables/Fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace gridmont::cli::test {
namespace {

namespace fs = std::filesystem;
using namespace tables::test;

// Fixture that writes a four-column sheet to a temporary file (Region, Product, Qty, and Price in
// a currency format) and creates an empty output folder, both named by process id.
class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        const auto s = [](const char* t) { return std::string(t); };
        source_ = writeTemp(sheetFile(8,
                                      {
                                          {0, 0, s("Region")},
                                          {0, 1, s("Product")},
                                          {0, 2, s("Qty")},
                                          {0, 3, s("Price")},
                                          {1, 0, s("North")},
                                          {1, 1, s("Figs")},
                                          {1, 2, 3.0},
                                          {1, 3, 1.25, kCurrency},
                                          {2, 0, s("South")},
                                          {2, 1, s("Figs")},
                                          {2, 2, 5.0},
                                          {2, 3, 2.5, kCurrency},
                                          {3, 0, s("North")},
                                          {3, 1, s("Pears")},
                                          {3, 2, 2.0},
                                          {3, 3, 4.0, kCurrency},
                                      }),
                            "export_source_" + std::to_string(::getpid()) + ".xls");
        // ctest runs each test in a process of its own, several at once.
        folder_ = fs::temp_directory_path() / ("gridmont_export_cli_" + std::to_string(::getpid()));
        // Clears anything left under the same name before the folder is made, so each test starts
        // with an empty output folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        fs::remove(source_);
        fs::remove_all(folder_);
    }

    // Reads a written file back through the library's own reader, so the checks see what the
    // export produced as a workbook rather than as text.
    static std::unique_ptr<TcxSpreadSheetBook> load(const std::string& path) {
        auto book = std::make_unique<TcxSpreadSheetBook>();
        biff::TcxExcelFileFormat format;
        book->loadFromFile(path, format);
        return book;
    }

    std::string source_;
    fs::path folder_;
};

TEST_F(ExportCommand, WritesTheGroupedGrid) {
    const std::string out = (folder_ / "By region.txt").string();
    // The filter keeps North/Figs (Qty 3) and South/Figs (Qty 5) and drops North/Pears (Qty 2).
    // Qty is summed and Price maximised, both per group and over all rows.
    const CliResult r = runCli(
        {"export", source_, out, "--group-by", "Region", "--sum", "Qty", "--max", "Price", "--where", "Qty > 2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string written = (folder_ / "By region.xls").string();
    // An OUT ending in .txt is written with .xls in its place, and only the path actually written
    // is printed.
    EXPECT_EQ(r.out, written + "\n");
    EXPECT_EQ(r.err, "");
    const auto book = load(written);
    // The sheet is named after the output file's stem.
    EXPECT_EQ(book->sheet(0).name(), "By region");
    // Header: the first column spans the group indent (column 0).
    EXPECT_EQ(book->cellValue(0, 0, 0).text(), "Product");
    EXPECT_EQ(book->cellValue(0, 2, 0).text(), "Qty");
    // North has one row with Qty > 2, South one.
    EXPECT_EQ(book->cellValue(0, 0, 1).text(), "-");
    EXPECT_EQ(book->cellValue(0, 1, 1).text(), "Region : North (1 record)");
    EXPECT_EQ(book->cellValue(0, 1, 2).text(), "Figs");
    EXPECT_EQ(book->cellValue(0, 2, 2).number(), 3.0);
    EXPECT_EQ(book->cellValue(0, 3, 2).number(), 1.25);
    EXPECT_EQ(book->cellValue(0, 2, 3).number(), 3.0);  // North's footer: the sum
    EXPECT_EQ(book->cellValue(0, 1, 4).text(), "Region : South (1 record)");
    // The final footer totals both groups: Qty 3 + 5 = 8, and Price max(1.25, 2.5) = 2.5.
    EXPECT_EQ(book->cellValue(0, 2, 7).number(), 8.0);  // the footer
    EXPECT_EQ(book->cellValue(0, 3, 7).number(), 2.5);
}

TEST_F(ExportCommand, WarnsAboutLinesBeyondASheet) {
    // 40,000 rows in 20,000 groups: a group row and a footer each make
    // 80,002 lines, of which 65,536 fit.
    std::vector<Cell> cells = {{0, 0, std::string("Key")}, {0, 1, std::string("N")}};
    // Key is (r - 1) / 2, so rows 1 and 2 share key 0, rows 3 and 4 share key 1, and so on up to
    // key 19,999.
    for (int r = 1; r <= 40000; ++r) {
        cells.emplace_back(r, 0, static_cast<double>((r - 1) / 2));
        cells.emplace_back(r, 1, static_cast<double>(r));
    }
    const std::string big = writeTemp(sheetFile(8, cells), "export_big_" + std::to_string(::getpid()) + ".xls");
    const std::string out = (folder_ / "big.xls").string();
    const CliResult r = runCli({"export", big, out, "--group-by", "Key"});
    // The big source is removed before the assertions, so a failing ASSERT does not leave it in
    // the temp folder.
    fs::remove(big);
    // Cutting the grid is only a warning: the status stays 0 and the file is still written.
    ASSERT_EQ(r.status, 0) << r.err;
    // 1 header + 40,000 records + 20,000 group rows + 20,000 footers + 1 closing footer = 80,002
    // lines, and 80,002 - 65,536 = 14,466 lines left out.
    EXPECT_EQ(r.err,
              "gridmont export: warning: The grid has 80,002 lines; an Excel worksheet holds 65,536. "
              "The last 14,466 lines were left out of " +
                  out + ".\n");
    EXPECT_TRUE(fs::exists(out));
}

TEST_F(ExportCommand, Refusals) {
    const std::string out = (folder_ / "x.xls").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // the start of the message
    };
    // Missing operands, unknown options, unknown columns and a Sum over a text column are usage
    // errors with status 2. An unreadable source or an unwritable destination is a failure with
    // status 1.
    const Case cases[] = {
        {{"export", source_}, 2, "gridmont export: FILE and OUT are needed\nUsage: gridmont export FILE OUT"},
        {{"export", source_, out, "--csv"}, 2, "gridmont export: unknown option --csv\n"},
        {{"export", source_, out, "--group-by", "Nope"}, 2, "gridmont export: no column \"Nope\" (the columns: "},
        {{"export", source_, out, "--sum", "Region"}, 2, "gridmont export: Sum needs a numeric or currency column"},
        {{"export", (folder_ / "missing.xls").string(), out}, 1, "gridmont export: "},
        {{"export", source_, (folder_ / "no" / "x.xls").string()},
         1,
         "gridmont export: Can't create the export output file: Cannot save file \"" +
             (folder_ / "no" / "x.xls").string() + "\". No such file or directory"},
    };
    for (const Case& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        // Only the start of each message is compared, because several messages go on with a column
        // list, the usage text or a system message.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    }
    // No refused export may leave the output file behind.
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace gridmont::cli::test
