// gridmont convert: what it writes, and failures that name the right file.
#include "CliRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace gridmont::cli::test {
namespace {

namespace fs = std::filesystem;

class ConvertCommand : public ::testing::Test {
protected:
    static gridmont::test::WorkbookBuilder one() {
        gridmont::test::WorkbookBuilder wb;
        wb.addSheet(u"Data").add(0x0203, gridmont::test::numberData(0, 0, 0, 42));
        return wb;
    }
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gridmont-convert-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    TempWorkbook in{one(), "in.xls"};
    fs::path dir;
};

TEST_F(ConvertCommand, WritesThroughALinkAndPrintsThePath) {
    std::ofstream(dir / "real.xls") << "old";
    fs::create_symlink("real.xls", dir / "link.xls");
    const auto r = runCli({"convert", in.path(), (dir / "link.xls").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (dir / "link.xls").string() + "\n");
    EXPECT_TRUE(fs::is_symlink(dir / "link.xls"));
    EXPECT_GT(fs::file_size(dir / "real.xls"), 512u);
    EXPECT_EQ(runCli({"dump", (dir / "link.xls").string()}).out, "Data!A1\tnumber\t42\n");
}

TEST_F(ConvertCommand, FailuresNameTheFileTheyAreAbout) {
    const std::string locked = (dir / "locked.xls").string();
    std::ofstream(locked) << "old";
    fs::permissions(locked, fs::perms::owner_read);
    const std::string usage =
        "usage: gridmont convert [--to xls|xlsx|csv] [--sheet N] [--eol crlf|lf] [--raw] IN OUT\n"
        "       gridmont convert --out-dir DIR [--to xls|xlsx|csv] [--recursive] [--jobs N]\n"
        "                        [--report FILE.jsonl] [--resume FILE.jsonl]... FILE|FOLDER...\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        // OUT names no file: refused instead of writing a hidden ".xls".
        {{"convert", in.path(), ""}, 2, "gridmont convert: \"\" names no file to write\n" + usage},
        {{"convert", in.path(), dir.string() + "/"},
         2,
         "gridmont convert: \"" + dir.string() + "/\" names no file to write\n" + usage},
        {{"convert", in.path(), "."}, 2, "gridmont convert: \".\" names no file to write\n" + usage},
        {{"convert", in.path()}, 2, usage},
        // Reading fails: IN is named.
        {{"convert", "/nonexistent/in.xls", locked},
         1,
         "gridmont convert: Cannot open file \"/nonexistent/in.xls\". No such file or directory\n"},
        {{"convert", "-", locked},
         1,
         "gridmont convert: -: workbooks are not read from standard input; save the workbook to a file and name "
         "that file\n"},
        // Saving fails: OUT is named, with the reason.
        {{"convert", in.path(), locked}, 1, "gridmont convert: " + locked + " is read-only\n"},
        {{"convert", in.path(), (dir / "no" / "out").string()},
         1,
         "gridmont convert: Cannot save file \"" + (dir / "no" / "out.xls").string() +
             "\". No such file or directory\n  (creating a temporary file in " + (dir / "no").string() + ")\n"},
    };
    for (const auto& c : cases) {
        const auto r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    std::ifstream kept(locked);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "old");
    EXPECT_FALSE(fs::exists(dir / ".xls"));
}

}  // namespace
}  // namespace gridmont::cli::test
