// export-sqlite and query --json from the command line: what they print,
// their exit statuses, and JSON rows.
#include "cli/Cli.h"
#include "cli/Json.h"
#include "support/Records.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Status and both captured streams of one in-process run; the tests compare each stream as a whole
// string.
struct Result {
    int status;
    std::string out, err;
};

// Runs the command line in process. args is a by-value copy, so every data() pointer stays valid
// and writable until run returns, and "gridmont" is put in front as argv[0].
Result cli(std::vector<std::string> args) {
    args.insert(args.begin(), "gridmont");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int status = gridmont::cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

class DataOut : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process id, so test processes running at the same time never share
        // book.xls or book.db; TearDown removes the folder.
        dir = fs::temp_directory_path() / ("gridmont-dataout-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        gridmont::test::WorkbookBuilder wb;
        // Row 0 holds the headers Who and Score. Ann's name carries quotes, a tab and an accented
        // letter so that JSON escaping is exercised, and Bo's row has no Score cell.
        wb.addSheet(u"Notes")
            .add(0x0204, gridmont::test::labelData(0, 0, 0, u"Who"))
            .add(0x0204, gridmont::test::labelData(0, 1, 0, u"Score"))
            .add(0x0204, gridmont::test::labelData(1, 0, 0, u"Ann \"A\"\tB\u00e9"))
            .add(0x0203, gridmont::test::numberData(1, 1, 0, 2.5))
            .add(0x0204, gridmont::test::labelData(2, 0, 0, u"Bo"));
        const auto bytes = gridmont::test::workbookFile(wb.stream());
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any test opens it.
        std::ofstream(book(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string book() const { return (dir / "book.xls").string(); }

    fs::path dir;
};

TEST_F(DataOut, QueryJsonGivesOneObjectPerRow) {
    const auto r = cli({"query", book(), "SELECT Who, Score, Score * 2 AS twice, 7 AS n FROM Notes", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Bo has no Score, so Score is null and Score * 2 is null as well. 2.5 * 2 prints as 5 with no
    // fraction, and the accented letter comes out as raw UTF-8, not as an escape.
    EXPECT_EQ(r.out,
              "{\"Who\": \"Ann \\\"A\\\"\\tB\xc3\xa9\", \"Score\": 2.5, \"twice\": 5, \"n\": 7}\n"
              "{\"Who\": \"Bo\", \"Score\": null, \"twice\": null, \"n\": 7}\n");
    std::istringstream lines(r.out);
    // Each printed line must also parse on its own as a flat JSON object.
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(gridmont::cli::parseFlatJsonObject(line)) << line;
    // Asking for both --json and --csv is a usage error with status 2.
    EXPECT_EQ(cli({"query", book(), "SELECT 1", "--json", "--csv"}).status, 2);
}

TEST_F(DataOut, ExportSqlitePrintsThePathAndFailsClearly) {
    const std::string db = (dir / "book.db").string();
    const auto r = cli({"export-sqlite", book(), db});
    EXPECT_EQ(r.status, 0) << r.err;
    // On success only the output path and a newline go to standard output.
    EXPECT_EQ(r.out, db + "\n");
    // The count is 2 because the header row supplies column names rather than a data row.
    EXPECT_EQ(cli({"query", book(), "SELECT count(*) AS n FROM Notes", "--json"}).out, "{\"n\": 2}\n");
    EXPECT_TRUE(fs::file_size(db) > 0);

    const auto missing = cli({"export-sqlite", (dir / "none.xls").string(), (dir / "none.db").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.xls"), std::string::npos) << missing.err;
    // A failed read must leave no output database behind.
    EXPECT_FALSE(fs::exists(dir / "none.db"));
    // Too few operands, too many operands, or an option that export-sqlite does not take are all
    // usage errors with status 2.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"export-sqlite", book()}, {"export-sqlite", book(), db, "extra"}, {"export-sqlite", "--json", book()}})
        EXPECT_EQ(cli(args).status, 2);
}

}  // namespace
