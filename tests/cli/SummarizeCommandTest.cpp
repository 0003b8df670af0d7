// gridmont summarize: groups, group footers and the footer of a worksheet,
// plain and as CSV, with filters; what it refuses.
#include "cli/CliRun.h"
#include "tables/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace gridmont::cli::test {
namespace {

using namespace tables::test;

// One workbook, written once for the suite, is shared by every test and removed after the last
// one.
class Summarize : public ::testing::Test {
protected:
    // Row 0 holds the headings and rows 1 to 4 the four records. Row 4 has no Price, so Price has
    // three values. kCurrency makes Price print as dollars with two decimals.
    static void SetUpTestSuite() {
        const auto s = [](const char* t) { return std::string(t); };
        path_ = writeTemp(
            sheetFile(8,
                      {
                          {0, 0, s("Region")}, {0, 1, s("Product")}, {0, 2, s("Qty")}, {0, 3, s("Price")},
                          {1, 0, s("North")},  {1, 1, s("Figs")},    {1, 2, 3.0},      {1, 3, 1.25, kCurrency},
                          {2, 0, s("South")},  {2, 1, s("Figs")},    {2, 2, 5.0},      {2, 3, 2.5, kCurrency},
                          {3, 0, s("North")},  {3, 1, s("Pears")},   {3, 2, 2.0},      {3, 3, 4.0, kCurrency},
                          {4, 0, s("North")},  {4, 1, s("Figs")},    {4, 2, 10.0},
                      }),
            "summarize.xls");
    }
    static void TearDownTestSuite() { std::filesystem::remove(path_); }

    // Puts the command and the shared workbook in front, so each case lists only its options.
    static CliResult summarize(std::vector<std::string> args) {
        args.insert(args.begin(), {"summarize", path_});
        return runCli(std::move(args));
    }

    static std::string path_;
};
std::string Summarize::path_;

TEST_F(Summarize, GroupRowsThenTheirFootersInnermostFirstThenTheFooter) {
    // "product" finds the Product column, and the output uses the column's own spelling. Worked:
    // North Figs is rows 1 and 4, Qty 3+10=13. Its Price Max is 1.25 because row 4 has no price.
    // The North footer is 13+2=15 with max 4.00, and the final footer is 15+5=20.
    const CliResult r = summarize({"--group-by", "Region", "--group-by", "product", "--sum", "Qty", "--max", "Price"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Region : North (3 records)\n"
              "    Product : Figs (2 records)\n"
              "        Qty Sum = 13  Price Max = $1.25\n"
              "    Product : Pears (1 record)\n"
              "        Qty Sum = 2  Price Max = $4.00\n"
              "    Qty Sum = 15  Price Max = $4.00\n"
              "Region : South (1 record)\n"
              "    Product : Figs (1 record)\n"
              "        Qty Sum = 5  Price Max = $2.50\n"
              "    Qty Sum = 5  Price Max = $2.50\n"
              "Footer (4 records): Qty Sum = 20  Price Max = $4.00\n");
}

// With no summary options, each column gets a Count of its non-blank cells. Price counts 3 because
// row 4 leaves it blank.
TEST_F(Summarize, WithoutSummaryOptionsEveryColumnCountsAsTheWindowStarts) {
    const CliResult r = summarize({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Footer (4 records): Region Count = 4  Product Count = 4  Qty Count = 4  Price Count = 3\n");
}

TEST_F(Summarize, CsvWithConditions) {
    // Qty > 2 keeps rows 1, 2 and 4. "Price is not blank" then drops row 4, leaving one record per
    // region. The footer's average is (1.25+2.5)/2 = 1.875, printed without currency. Group lines
    // leave the summary columns empty, and every CSV line ends in CR LF.
    const CliResult r = summarize({"--group-by", "Region", "--avg", "Price", "--count", "Qty", "--where", "Qty > 2",
                                   "--where", "Price is not blank", "--csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "line,level,Region,records,Qty Count,Price Average\r\n"
              "group,0,North,1,,\r\n"
              "group footer,0,North,1,1,1.25\r\n"
              "group,0,South,1,,\r\n"
              "group footer,0,South,1,1,2.5\r\n"
              "footer,,,2,2,1.875\r\n");
}

// Option and column mistakes give status 2, and a table the workbook lacks gives 1. In every case
// the message goes to the error stream and standard output stays empty.
TEST_F(Summarize, RefusesWhatDoesNotFit) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"--group-by", "Colour"}, 2, "no column \"Colour\" (the columns: Region, Product, Qty, Price)"},
        {{"--sum", "Region"}, 2, "Sum needs a numeric or currency column; \"Region\" is Text"},
        {{"--where", "Qty ~ 2"}, 2, "--where: No operator after \"Qty\""},
        {{"--where", "Qty > many"}, 2, "\"many\" is no Numeric value"},
        {{"--group-by"}, 2, "--group-by needs a value"},
        {{"--sheet", "3"}, 1, "The workbook has no table 3"},
        {{"--bold"}, 2, "unknown option --bold"},
    };
    for (const Case& c : cases) {
        const CliResult r = summarize(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
}  // namespace gridmont::cli::test
