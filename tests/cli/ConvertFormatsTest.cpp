// gridmont convert to .xls, .xlsx and .csv: the format by OUT's extension or
// --to, the CSV options, a file per sheet, the warning naming what .xlsx
// left out, and the batch with --to.
#include "cli/Cli.h"
#include "convert/ZipEntries.h"
#include "support/Records.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using gridmont::test::Bytes;

struct Result {
    int status;
    std::string out, err;
};

Result cli(std::vector<std::string> args) {
    args.insert(args.begin(), "gridmont");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int status = gridmont::cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

std::string contents(const fs::path& path) { return gridmont::test::readFileBytes(path.string()); }

class ConvertFormats : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gridmont-formats-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Two sheets, "Data" and "Q1/Q2" (a name no file can have), in a
        // protected workbook.
        gridmont::test::WorkbookBuilder wb;
        wb.globals().add(0x0012, Bytes().u16(1));  // PROTECT
        wb.addSheet(u"Data")
            .add(0x0204, gridmont::test::labelData(0, 0, 0, u"a,b"))
            .add(0x0203, gridmont::test::numberData(0, 1, 0, 0.1 + 0.2));
        wb.addSheet(u"Q1/Q2").add(0x0203, gridmont::test::numberData(1, 0, 0, 7));
        const auto bytes = gridmont::test::workbookFile(wb.stream());
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
    std::string in =
        (fs::temp_directory_path() / ("gridmont-formats-in-" + std::to_string(::getpid()) + ".xls")).string();
};

TEST_F(ConvertFormats, TheExtensionOrToChoosesTheFormat) {
    struct Case {
        std::vector<std::string> options;
        std::string out;
        std::string written;
        const char* kind;  // "xls", "xlsx"
    };
    const std::vector<Case> cases = {
        {{}, "a.xlsx", "a.xlsx", "xlsx"},
        {{}, "b.XLSX", "b.xlsx", "xlsx"},
        {{}, "c.xls", "c.xls", "xls"},
        {{}, "d.bin", "d.xls", "xls"},  // any other extension: .xls, as always
        {{"--to", "xlsx"}, "e.xls", "e.xlsx", "xlsx"},
        {{"--to", "xls"}, "f.xlsx", "f.xls", "xls"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(in);
        args.push_back(path(c.out));
        const Result r = cli(args);
        EXPECT_EQ(r.status, 0) << c.out << r.err;
        EXPECT_EQ(r.out, path(c.written) + "\n");
        const std::string bytes = contents(path(c.written));
        // An .xlsx is a zip archive, an .xls a compound document.
        EXPECT_EQ(bytes.substr(0, 4), std::string(c.kind) == "xlsx" ? "PK\x03\x04" : "\xD0\xCF\x11\xE0") << c.out;
    }
}

TEST_F(ConvertFormats, XlsxNamesWhatItLeftOut) {
    const Result r = cli({"convert", in, path("book.xlsx")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "gridmont convert: " + in +
                         ": warning: left out: workbook protection; a sheet name .xlsx does not "
                         "allow (renamed)\n");
    const auto parts = gridmont::test::zipEntries(path("book.xlsx"));
    EXPECT_NE(parts.at("xl/worksheets/sheet1.xml").find("<v>0.30000000000000004</v>"), std::string::npos);
    EXPECT_NE(parts.at("xl/workbook.xml").find("name=\"Q1_Q2\""), std::string::npos);
}

TEST_F(ConvertFormats, CsvWritesAFilePerSheetOrTheOneAsked) {
    Result r = cli({"convert", in, path("book.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, path("book-Data.csv") + "\n" + path("book-Q1_Q2.csv") + "\n");
    EXPECT_EQ(contents(path("book-Data.csv")), "\"a,b\",0.3\r\n");
    EXPECT_EQ(contents(path("book-Q1_Q2.csv")), "\r\n7\r\n");

    r = cli({"convert", "--sheet", "1", "--raw", "--eol", "lf", in, path("first.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, path("first.csv") + "\n");
    EXPECT_EQ(contents(path("first.csv")), "\"a,b\",0.30000000000000004\n");

    r = cli({"convert", "--to", "csv", "--sheet", "2", in, path("second.txt")});
    EXPECT_EQ(r.out, path("second.csv") + "\n");
    EXPECT_EQ(contents(path("second.csv")), "\r\n7\r\n");

    r = cli({"convert", "--sheet", "3", in, path("third.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gridmont convert: " + in + ": no sheet 3 (the workbook has 2)\n");
    EXPECT_FALSE(fs::exists(path("third.csv")));
}

TEST_F(ConvertFormats, UsageErrors) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"convert", "--to", "pdf", in, path("x.pdf")},
             {"convert", "--sheet", "1", in, path("x.xlsx")},  // CSV options for another format
             {"convert", "--raw", in, path("x.xls")},
             {"convert", "--sheet", "0", in, path("x.csv")},
             {"convert", "--eol", "cr", in, path("x.csv")},
             {"convert", "--to", "csv", in},
         }) {
        const Result r = cli(args);
        EXPECT_EQ(r.status, 2) << args[1] << ' ' << args[2] << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ConvertFormats, ABatchTakesTo) {
    const Result r = cli({"convert", "--out-dir", path("out"), "--to", "xlsx", "--report", path("report.jsonl"), in});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const fs::path written = fs::path(path("out")) / fs::path(in).relative_path().replace_extension(".xlsx");
    EXPECT_TRUE(fs::exists(written)) << written;
    EXPECT_NE(contents(path("report.jsonl")).find("\"message\": \"left out: workbook protection;"), std::string::npos)
        << contents(path("report.jsonl"));
}

}  // namespace
