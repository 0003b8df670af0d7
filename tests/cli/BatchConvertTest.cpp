// gridmont convert --out-dir: many files at once over a folder of good,
// older, encrypted, damaged and non-Excel files; the report, --resume, and a
// conversion that crashes.
#include "cli/BatchConvert.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "support/Records.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using gridmont::cli::FileResult;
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

void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> goodWorkbook() {
    gridmont::test::WorkbookBuilder wb;
    wb.addSheet(u"Data")
        .add(0x0203, gridmont::test::numberData(0, 0, 0, 42))
        .add(0x0204, gridmont::test::labelData(1, 0, 0, u"x"));
    wb.addSheet(u"More").add(0x0203, gridmont::test::numberData(2, 3, 0, 7));
    return gridmont::test::workbookFile(wb.stream());
}

// An Excel 2.1 worksheet: BOF, one NUMBER (row, column, 3 attribute bytes,
// value), EOF.
std::vector<std::uint8_t> biff2Worksheet() {
    return Bytes()
        .u16(0x0009)
        .u16(4)
        .u16(2)
        .u16(0x10)
        .u16(0x0003)
        .u16(15)
        .u16(0)
        .u16(0)
        .u8(0)
        .u8(0)
        .u8(0)
        .f64(3.5)
        .u16(0x000A)
        .u16(0)
        .vec();
}

std::vector<std::uint8_t> encryptedWorkbook() {
    gridmont::test::WorkbookBuilder wb;
    wb.globals().add(0x002F, Bytes().u16(0).u16(0).u16(0));  // FILEPASS: XOR obfuscation
    wb.addSheet(u"S").add(0x0203, gridmont::test::numberData(0, 0, 0, 1));
    return gridmont::test::workbookFile(wb.stream());
}

// The last record claims more bytes than the stream holds.
std::vector<std::uint8_t> damagedWorkbook() {
    gridmont::test::WorkbookBuilder wb;
    wb.addSheet(u"S").add(0x0203, gridmont::test::numberData(0, 0, 0, 1)).rawBytes(Bytes().u16(0x0203).u16(200));
    return gridmont::test::workbookFile(wb.stream());
}

std::vector<std::uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<gridmont::cli::JsonObject> readReport(const fs::path& path) {
    std::vector<gridmont::cli::JsonObject> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        auto object = gridmont::cli::parseFlatJsonObject(line);
        EXPECT_TRUE(object) << "not a JSON object: " << line;
        if (object) lines.push_back(std::move(*object));
    }
    return lines;
}

std::string field(const gridmont::cli::JsonObject& o, std::string_view name) {
    for (const auto& f : o)
        if (f.name == name) return f.value;
    return "<missing>";
}

class BatchConvert : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("gridmont-batch-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        fs::current_path(root);  // inputs are named relative to here, as a user would
        write("archive/good.xls", goodWorkbook());
        write("archive/2001/old.xls", biff2Worksheet());
        write("archive/2001/locked.XLS", encryptedWorkbook());
        write("archive/broken.xls", damagedWorkbook());
        write("archive/notes.xls", text("Dear diary, this is not a workbook.\n"));
        write("archive/readme.txt", text("not looked at: no .xls extension\n"));
    }
    void TearDown() override {
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(root);
    }

    // Files under `dir`, relative to it.
    static std::vector<std::string> filesUnder(const fs::path& dir) {
        std::vector<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    fs::path root;
};

TEST_F(BatchConvert, FolderOfGoodAndBadFiles) {
    const auto r = cli({"convert", "--out-dir", "out", "--recursive", "--jobs", "2", "--report", "r.jsonl", "archive"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with("2 converted, 3 refused, 0 skipped (already converted) of 5 files")) << r.out;
    for (const char* bad : {"archive/2001/locked.XLS: ", "archive/broken.xls: ", "archive/notes.xls: "})
        EXPECT_NE(r.out.find(std::string("\n  ") + bad), std::string::npos) << bad << '\n' << r.out;

    // The good ones, and only they, are written, under their relative paths;
    // no temporary file is left behind.
    EXPECT_EQ(filesUnder("out"), (std::vector<std::string>{"archive/2001/old.xls", "archive/good.xls"}));
    const auto dumped = cli({"dump", "out/archive/good.xls"});
    EXPECT_EQ(dumped.out, "Data!A1\tnumber\t42\nData!A2\ttext\tx\nMore!D3\tnumber\t7\n") << dumped.err;
    EXPECT_EQ(cli({"dump", "out/archive/2001/old.xls"}).status, 0);

    struct Expect {
        std::string result, version, sheets, cells, message;
    };
    const std::map<std::string, Expect> expected = {
        {"archive/good.xls", {"converted", "Excel 97 or higher", "2", "3", ""}},
        {"archive/2001/old.xls", {"converted", "Excel 2.1", "1", "1", ""}},
        {"archive/2001/locked.XLS", {"refused", "Excel 97 or higher", "0", "0", "The workbook is password-protected"}},
        {"archive/broken.xls", {"refused", "Excel 97 or higher", "0", "0", "Invalid stream format"}},
        {"archive/notes.xls", {"refused", "", "0", "0", "File is not a Excel file"}},
    };
    const auto report = readReport("r.jsonl");
    ASSERT_EQ(report.size(), expected.size());
    for (const auto& line : report) {
        const std::string path = field(line, "path");
        ASSERT_TRUE(expected.count(path)) << path;
        const Expect& e = expected.at(path);
        EXPECT_EQ(field(line, "result"), e.result) << path;
        EXPECT_EQ(field(line, "version"), e.version) << path;
        EXPECT_EQ(field(line, "sheets"), e.sheets) << path;
        EXPECT_EQ(field(line, "cells"), e.cells) << path;
        EXPECT_NE(field(line, "message").find(e.message), std::string::npos) << path << ": " << field(line, "message");
        EXPECT_EQ(field(line, "output"), "out/" + path.substr(0, path.rfind('.')) + ".xls");
        EXPECT_GE(std::stod(field(line, "seconds")), 0.0);
    }
}

// A second run with the report given to --resume converts only what is not
// done; the report grows by the retried files only.
TEST_F(BatchConvert, ResumeSkipsWhatIsDone) {
    ASSERT_EQ(cli({"convert", "--out-dir", "out", "-r", "--report", "r.jsonl", "archive"}).status, 1);
    ASSERT_EQ(readReport("r.jsonl").size(), 5u);
    fs::remove("out/archive/good.xls");  // a converted file is not looked at again, even when its output is gone
    write("archive/notes.xls", biff2Worksheet());  // mended since

    const auto r = cli({"convert", "--out-dir", "out", "-r", "--report", "r.jsonl", "--resume", "r.jsonl", "archive"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(r.out.starts_with("1 converted, 2 refused, 2 skipped (already converted) of 5 files")) << r.out;
    EXPECT_FALSE(fs::exists("out/archive/good.xls"));
    EXPECT_TRUE(fs::exists("out/archive/notes.xls"));
    const auto report = readReport("r.jsonl");
    ASSERT_EQ(report.size(), 8u);
    // Lines come in the order files finish.
    std::multiset<std::string> added;
    for (std::size_t i = 5; i < 8; ++i) added.insert(field(report[i], "path") + " " + field(report[i], "result"));
    EXPECT_EQ(added, (std::multiset<std::string>{"archive/2001/locked.XLS refused", "archive/broken.xls refused",
                                                 "archive/notes.xls converted"}));

    // Every file is now done or refused for good: a report of its own lists
    // the skipped files too; a missing resume report is an empty one.
    const auto again = cli({"convert", "--out-dir", "out", "-r", "--report", "r2.jsonl", "--resume", "r.jsonl",
                            "--resume", "missing.jsonl", "archive"});
    EXPECT_TRUE(again.out.starts_with("0 converted, 2 refused, 3 skipped")) << again.out;
    const auto fresh = readReport("r2.jsonl");
    ASSERT_EQ(fresh.size(), 5u);
    EXPECT_EQ(std::count_if(fresh.begin(), fresh.end(), [](auto& l) { return field(l, "result") == "skipped"; }), 3);
}

TEST_F(BatchConvert, NamedFilesKeepTheirPathsAndSharedOutputsAreRefused) {
    write("archive/good.XLS", goodWorkbook());  // the same output as archive/good.xls
    const auto r = cli({"convert", "--out-dir", "out", "archive/good.xls", "./archive/good.xls", "archive/good.XLS",
                        "archive/2001/../2001/old.xls", (root / "archive/2001/old.xls").string(), "archive/2001"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.starts_with("3 converted, 2 refused, 0 skipped (already converted) of 5 files")) << r.out;
    EXPECT_NE(r.out.find("archive/good.XLS: its output out/archive/good.xls is also the output of archive/good.xls"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("archive/2001: is a folder (convert folders with --recursive)"), std::string::npos) << r.out;
    // An absolute path is kept below the output folder, without its root.
    EXPECT_TRUE(fs::exists(fs::path("out") / root.relative_path() / "archive/2001/old.xls"));
    EXPECT_TRUE(fs::exists("out/archive/2001/old.xls"));
}

// One output format is one function: a conversion that crashes costs only
// its own file, and the batch goes on.
void crashOnBroken(const std::string& in, const std::string& out, const gridmont::cli::OutputOptions&,
                   gridmont::cli::ConversionInfo& info) {
    if (in.find("broken") != std::string::npos) std::abort();
    info.version = "copy";
    fs::copy_file(in, out, fs::copy_options::overwrite_existing);
}

TEST_F(BatchConvert, ACrashCostsOnlyItsFile) {
    gridmont::cli::BatchOptions options;
    options.outDir = "copies";
    options.inputs = {"archive"};
    options.recursive = true;
    options.jobs = 3;
    options.progress = true;
    std::ostringstream out, err;
    const gridmont::cli::OutputFormat copy{"copy", ".bin", crashOnBroken};
    EXPECT_EQ(gridmont::cli::runBatchConvert(options, copy, out, err), 1);
    EXPECT_TRUE(out.str().starts_with("4 converted, 1 refused")) << out.str();
    EXPECT_NE(out.str().find("archive/broken.xls: the conversion crashed (signal 6: Aborted)"), std::string::npos)
        << out.str();
    EXPECT_EQ(filesUnder("copies").size(), 4u);
    EXPECT_TRUE(fs::exists("copies/archive/2001/locked.bin"));
    // The progress line is redrawn in place and cleared at the end.
    EXPECT_NE(err.str().find("\r\033[K[5/5] 4 converted, 1 refused, 0 skipped"), std::string::npos) << err.str();
    EXPECT_TRUE(err.str().ends_with("\r\033[K"));
}

// A report that cannot be written whole fails the batch: --resume would
// otherwise convert again, or never hear of, the files it lacks.
TEST_F(BatchConvert, AReportThatCannotBeWrittenFailsTheBatch) {
    const auto r = cli({"convert", "--out-dir", "out", "--report", "/dev/full", "archive/good.xls"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.starts_with("1 converted, 0 refused")) << r.out;
    EXPECT_NE(r.err.find("the report /dev/full is incomplete: No space left on device"), std::string::npos) << r.err;
}

TEST_F(BatchConvert, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"convert", "--out-dir", "out", "--jobs", "0", "archive/good.xls"},
        {"convert", "--out-dir", "out", "--jobs", "two", "archive/good.xls"},
        {"convert", "--recursive", "archive", "out.xls"},
        {"convert", "--out-dir", "out"},
        {"convert", "--out-dir", "out", "--colour", "archive/good.xls"},
        {"convert", "--out-dir", "archive/good.xls", "archive/2001/old.xls"},
        {"convert", "--out-dir", "out", "--report", "no/such/folder/r.jsonl", "archive/good.xls"},
    };
    for (const auto& c : cases) {
        const auto r = cli(c);
        EXPECT_EQ(r.status, 2) << c[1] << ' ' << c[2] << ' ' << c[3] << ": " << r.out << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_FALSE(fs::exists("out/archive"));
}

}  // namespace
