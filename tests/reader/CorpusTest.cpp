// Files written by other programs (the shared corpus beside the repository):
// a few whole-file checks of known oddities, and a sweep that every file
// either loads or fails with one of the book's messages (older versions,
// broken and encrypted files fail; none may crash or hang). Skipped when
// the corpus is absent.
#include "biff/reader/ExcelFileReader.h"
#include "common/MappedFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace gridmont::biff {
namespace {

namespace fs = std::filesystem;

// The shared folder beside the repository, or where GRIDMONT_SHARED_DIR says.
const fs::path kCorpus =
    fs::path(std::getenv("GRIDMONT_SHARED_DIR") ? std::getenv("GRIDMONT_SHARED_DIR") : GRIDMONT_SHARED_DIR) / "corpus";

class CorpusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    }
    // Loads a corpus file as Open does; fails the test on an error.
    void load(const std::string& name) {
        MappedFile file((kCorpus / name).string());
        book.loadFromBytes(file.bytes(), format);
    }
    int sheetNamed(const std::string& name) {
        for (int i = 0; i < book.sheetCount(); ++i)
            if (book.sheet(i).name() == name) return i;
        ADD_FAILURE() << "no sheet " << name;
        return 0;
    }
    ScopedLocale pinned{Locale{'.', ','}};
    TcxSpreadSheetBook book;
    TcxExcelFileFormat format;
};

TEST_F(CorpusTest, KnownCells) {
    struct Case {
        const char* file;  // what is odd about it
        const char* sheet;
        int col, row;
        Value value;
    };
    const Case cases[] = {
        // SST strings split inside their characters across CONTINUE records.
        {"ExcelDataReader__src_TestData_StringContinuationAfterCharacterData.xls", "Index", 9, 63,
         Value(std::string("The base year was changed from 2010 to 2015 on the monthly report of Jan.,2017."))},
        // An embedded chart substream inside the worksheet; the cell after it.
        {"lo97_embedded_chart.xls", "ChartData", 3, 9, Value(std::string("cell after the chart anchor"))},
        // Workbook in the 1904 date system: the serial stays, the book knows the system.
        {"libxls__fuzz_corpus_dates-1904.xls", "Sheet1", 2, 0, Value(35064.0)},
        // An empty CONTINUE record inside an SST string.
        {"ExcelDataReader__src_TestData_Test_git_issue_467_empty_continue_leftoverbytes.xls",
         "Weekly Prices with taxes", 2, 0, Value(std::string("European Commission - Energy Policy"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        load(c.file);
        EXPECT_EQ(book.sheet(sheetNamed(c.sheet)).cellValue(c.col, c.row), c.value);
    }
}

TEST_F(CorpusTest, DateSystemAndSheetNames) {
    load("libxls__fuzz_corpus_dates-1904.xls");
    EXPECT_TRUE(book.date1904());
    EXPECT_EQ(book.displayText(0, 0, 0), "1/1/00");  // the file's own code, "m/d/yy"
    load("libxls__fuzz_corpus_utf8-sheet-names.xls");
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheet(0).name(), "\u00B5");
    EXPECT_EQ(book.sheet(1).name(), "\u2202");
    load("xlwt97_merges.xls");
    EXPECT_EQ(book.sheet(0).mergedRanges().size(), 3u);
    EXPECT_EQ(book.sheet(1).mergedRanges().size(), 1500u);
}

TEST_F(CorpusTest, EveryWorkbookLoadsOrFailsWithTheBooksMessage) {
    int loaded = 0;
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        if (entry.path().extension() != ".xls") continue;
        SCOPED_TRACE(entry.path().filename().string());
        try {
            load(entry.path().filename().string());
            ++loaded;
        } catch (const ESpreadSheetError& e) {
            EXPECT_TRUE(e.code() == BookErrorCode::InvalidStreamFormat || e.code() == BookErrorCode::PasswordProtected)
                << e.what();
        }
    }
    EXPECT_GT(loaded, 80);
}

}  // namespace
}  // namespace gridmont::biff
