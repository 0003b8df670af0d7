// gridmont query: streamed rows, --limit, --timeout and its messages. Ctrl+C
// and a closed pipe need a process of their own: tests/cli/query_stop.sh.
#include "CliRun.h"

#include <gtest/gtest.h>

namespace gridmont::cli::test {
namespace {

using gridmont::test::labelData;
using gridmont::test::numberData;

class QueryCommand : public ::testing::Test {
protected:
    // Orders has the headers Item and Qty and three rows with Qty = r * 1.5, that is 1.5, 3 and
    // 4.5. The item names include a comma and quotes so that CSV quoting is exercised.
    static gridmont::test::WorkbookBuilder orders() {
        gridmont::test::WorkbookBuilder wb;
        auto& s = wb.addSheet(u"Orders");
        s.add(0x0204, labelData(0, 0, 0, u"Item")).add(0x0204, labelData(0, 1, 0, u"Qty"));
        const char16_t* items[] = {u"pear", u"fig, ripe", u"kiwi \"gold\""};
        for (unsigned r = 1; r <= 3; ++r)
            s.add(0x0204, labelData(r, 0, 0, items[r - 1])).add(0x0203, numberData(r, 1, 0, r * 1.5));
        return wb;
    }
    TempWorkbook book{orders(), "orders.xls"};
    // A recursive query with no end of its own; only --limit or --timeout ends it here.
    const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c";
};

TEST_F(QueryCommand, AlignedAndCsvOutput) {
    auto r = runCli({"query", book.path(), "SELECT Item, Qty FROM Orders ORDER BY Qty DESC"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each column is as wide as its widest entry, for example kiwi "gold" at 11 characters. Text
    // is left-aligned, numbers are right-aligned, and 3.0 prints as 3.
    EXPECT_EQ(r.out,
              "Item         Qty\n"
              "-----------  ---\n"
              "kiwi \"gold\"  4.5\n"
              "fig, ripe      3\n"
              "pear         1.5\n"
              "(3 rows)\n");
    r = runCli({"query", book.path(), "SELECT * FROM Orders WHERE Qty > 2", "--csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    // CSV ends lines with CRLF and quotes any field that contains a comma or a quote, doubling the
    // quotes inside.
    EXPECT_EQ(r.out, "Item,Qty\r\n\"fig, ripe\",3\r\n\"kiwi \"\"gold\"\"\",4.5\r\n");
    // An empty result still names its columns.
    r = runCli({"query", book.path(), "SELECT Item FROM Orders WHERE 0", "--csv"});
    EXPECT_EQ(r.out, "Item\r\n");
    r = runCli({"query", book.path(), "SELECT Item FROM Orders WHERE 0"});
    // Aligned output still shows the header, a rule as wide as the header and a row count when
    // there are no rows.
    EXPECT_EQ(r.out, "Item\n----\n(0 rows)\n");
}

TEST_F(QueryCommand, LimitStopsAnEndlessQueryAfterItsRows) {
    auto r = runCli({"query", book.path(), endless, "--limit", "3", "--csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Rows are printed as they arrive and the query is stopped once the limit is reached, so even
    // the endless query returns with status 0.
    EXPECT_EQ(r.out, "x\r\n1\r\n2\r\n3\r\n");
    r = runCli({"query", book.path(), endless, "--limit", "2"});
    EXPECT_EQ(r.out, "x\n-\n1\n2\n(2 rows)\n");
    r = runCli({"query", book.path(), endless, "--limit", "0"});
    // --limit 0 still prints the column header.
    EXPECT_EQ(r.out, "x\n-\n(0 rows)\n");
}

TEST_F(QueryCommand, TimeoutStopsAQueryThatRunsOnAndSaysSo) {
    // count(*) over the endless query never yields a row, so only the timeout ends it, with status
    // 1 and a message naming the file.
    const auto r = runCli({"query", book.path(), "SELECT count(*) FROM (" + endless + ")", "--timeout", "0.2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gridmont query: " + book.path() + ": stopped: the query ran longer than --timeout allows\n");
    // Rows printed before the time ran out stay printed.
    const auto streamed = runCli({"query", book.path(), endless, "--timeout", "0.2", "--csv"});
    EXPECT_EQ(streamed.status, 1);
    // rfind from position 0 only checks that the output starts with these rows.
    EXPECT_EQ(streamed.out.rfind("x\r\n1\r\n2\r\n", 0), 0u);
}

TEST_F(QueryCommand, UsageErrorsExitTwoAndFailuresNameTheFile) {
    // Bad options give their specific message followed by the usage line, with status 2. Failures
    // while opening or querying give status 1 with the file named, and a statement that writes,
    // such as DELETE, is refused as not authorized. Standard output stays empty in every case.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"query", book.path()},
         2,
         "usage: gridmont query FILE \"SQL\" [--csv | --json] [--limit N] [--timeout SECONDS]\n"},
        {{"query", book.path(), "SELECT 1", "--limit", "-1"},
         2,
         "gridmont query: --limit takes a number of rows (0 or more)\n"
         "usage: gridmont query FILE \"SQL\" [--csv | --json] [--limit N] [--timeout SECONDS]\n"},
        {{"query", book.path(), "SELECT 1", "--timeout", "0"},
         2,
         "gridmont query: --timeout takes a number of seconds greater than 0\n"
         "usage: gridmont query FILE \"SQL\" [--csv | --json] [--limit N] [--timeout SECONDS]\n"},
        {{"query", book.path(), "SELECT 1", "--timeout"},
         2,
         "gridmont query: --timeout needs a value\n"
         "usage: gridmont query FILE \"SQL\" [--csv | --json] [--limit N] [--timeout SECONDS]\n"},
        {{"query", book.path(), "SELECT 1", "--lmit", "3"},
         2,
         "gridmont query: unknown option --lmit\n"
         "usage: gridmont query FILE \"SQL\" [--csv | --json] [--limit N] [--timeout SECONDS]\n"},
        {{"query", book.path(), "SELECT * FROM Nope"},
         1,
         "gridmont query: " + book.path() + ": Query failed: no such table: Nope\n"},
        {{"query", book.path(), "SELECT 1", "--csv", "--json"},
         2,
         "gridmont query: --csv and --json cannot be combined\n"
         "usage: gridmont query FILE \"SQL\" [--csv | --json] [--limit N] [--timeout SECONDS]\n"},
        {{"query", "/nonexistent/none.xls", "SELECT 1"},
         1,
         "gridmont query: Cannot open file \"/nonexistent/none.xls\". No such file or directory\n"},
        {{"query", book.path(), "DELETE FROM Orders"},
         1,
         "gridmont query: " + book.path() + ": The query may only read the workbook's tables: not authorized\n"},
        {{"query", "-", "SELECT 1"},
         1,
         "gridmont query: -: workbooks are not read from standard input; save the workbook to a file and name "
         "that file\n"},
    };
    for (const auto& c : cases) {
        const auto r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_EQ(r.err, c.err) << c.args.back();
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace gridmont::cli::test
