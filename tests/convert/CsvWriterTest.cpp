// The CSV writer: a table of cells and the lines they give, as shown and
// raw; the file names of a workbook's sheets.
#include "convert/CsvWriter.h"

#include "platform/book/NumberFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace gridmont::convert {
namespace {

namespace fs = std::filesystem;

// One table to write: fill puts cells on sheet 0 and may use the book to intern styles; shown is
// the expected CSV with number formats applied, raw the expected CSV of the plain values.
struct Case {
    const char* name;
    std::function<void(TcxSpreadSheetBook&, IcxBookSheet&)> fill;
    std::string shown;
    std::string raw;
};

// Writes sheet 0 into a string with the given raw flag and line end; the default "\r\n" is the
// line end of every expected text in CellsAsShownAndRaw.
std::string csv(const TcxSpreadSheetBook& book, bool raw, std::string_view lineEnd = "\r\n") {
    std::ostringstream out;
    writeCsv(book, 0, out, CsvOptions{raw, lineEnd});
    return out.str();
}

TEST(CsvWriter, CellsAsShownAndRaw) {
    // Fixes the decimal and list separators, so the shown numbers below come out the same on any
    // machine.
    const ScopedLocale pin({'.', ','});
    // Interns a style that sets only the number format and returns its id for setCellStyle.
    auto style = [](TcxSpreadSheetBook& b, std::uint16_t format) {
        return b.styles().intern(TcxSSCellStyleRec{.Format = format});
    };
    const std::vector<Case> cases = {
        {"plain",
         [](auto&, auto& s) {
             // setCellText takes the column first and the row second: (1, 0) is B1, so both texts
             // share the first line.
             s.setCellText(0, 0, "plain");
             s.setCellText(1, 0, "two words");
         },
         "plain,two words\r\n", "plain,two words\r\n"},
        {"commas", [](auto&, auto& s) { s.setCellText(0, 0, "a,b"); }, "\"a,b\"\r\n", "\"a,b\"\r\n"},
        {"quotes",
         [](auto&, auto& s) {
             s.setCellText(0, 0, "say \"hi\"");
             s.setCellText(1, 0, "\"");
         },
         "\"say \"\"hi\"\"\",\"\"\"\"\r\n", "\"say \"\"hi\"\"\",\"\"\"\"\r\n"},
        {"line breaks",
         [](auto&, auto& s) {
             s.setCellText(0, 0, "one\ntwo");
             s.setCellText(1, 0, "cr\r\nlf");
         },
         "\"one\ntwo\",\"cr\r\nlf\"\r\n", "\"one\ntwo\",\"cr\r\nlf\"\r\n"},
        {"leading zeros",
         [](auto&, auto& s) {
             s.setCellText(0, 0, "00123");
             s.setCellText(1, 0, " 7 ");
         },
         "00123, 7 \r\n", "00123, 7 \r\n"},
        {"dates",
         [&](auto& b, auto& s) {
             // Shown applies each format; raw writes the serial numbers as they are.
             s.setCellNumber(0, 0, 39448.5);
             s.setCellStyle(0, 0, style(b, 22));  // m/d/yy h:mm, shown day first
             s.setCellNumber(1, 0, 39448);
             s.setCellStyle(1, 0, style(b, 15));  // d-mmm-yy
         },
         "01/01/2008 12:00,1-Jan-08\r\n", "39448.5,39448\r\n"},
        {"numbers",
         [&](auto& b, auto& s) {
             // Shown as 0.3, but raw gets the 17 digits that give this double back exactly.
             s.setCellNumber(0, 0, 0.1 + 0.2);
             s.setCellNumber(1, 0, 1234.5);
             s.setCellStyle(1, 0, style(b, 4));  // #,##0.00: the thousands comma needs quotes
             s.setCellNumber(2, 0, 0.25);
             s.setCellStyle(2, 0, style(b, 9));  // 0%
         },
         "0.3,\"1,234.50\",25%\r\n", "0.30000000000000004,1234.5,0.25\r\n"},
        {"booleans and errors",
         [](auto&, auto& s) {
             s.setCellBoolean(0, 0, false);
             s.setCellError(1, 0, ErrorValue::NA);
         },
         "FALSE,#N/A!\r\n", "FALSE,#N/A!\r\n"},
        {"formulas",
         [](auto&, auto& s) {
             // Both forms write the formula's result, not its text: shown rounds 1/3 to 15
             // significant digits, raw keeps 16.
             s.setCellFormula(0, 0, "=1/3");
             s.setCellFormula(1, 0, "=\"a\"&\"b\"");
         },
         "0.333333333333333,ab\r\n", "0.3333333333333333,ab\r\n"},
        {"empty trailing cells",
         [](auto&, auto& s) {
             // The table spans the farthest column and row that hold a value, here 4 by 4, so
             // every line has three commas, the empty third row included.
             s.setCellText(0, 0, "a");
             s.setCellText(3, 1, "d");
             s.setCellText(1, 3, "b");
         },
         "a,,,\r\n,,,d\r\n,,,\r\n,b,,\r\n", "a,,,\r\n,,,d\r\n,,,\r\n,b,,\r\n"},
        {"styled blanks",
         [&](auto& b, auto& s) {
             // The table stays 2 by 2, set by the text at B2 alone.
             s.setCellText(1, 1, "x");
             s.setCellStyle(5, 5, style(b, 2));  // does not widen the table
         },
         ",\r\n,x\r\n", ",\r\n,x\r\n"},
        {"empty sheet", [](auto&, auto&) {}, "", ""},
    };
    // Each case gets a fresh book, and recalculate runs before writing so the formula cells have
    // results to write.
    for (const Case& c : cases) {
        TcxSpreadSheetBook book;
        c.fill(book, book.sheet(0));
        book.recalculate();
        EXPECT_EQ(csv(book, false), c.shown) << c.name;
        EXPECT_EQ(csv(book, true), c.raw) << c.name << " (raw)";
    }
}

// Only the line ends between rows become "\n"; the "\r\n" inside the quoted cell is written as it
// stands.
TEST(CsvWriter, LineFeedsOnRequest) {
    TcxSpreadSheetBook book;
    book.sheet(0).setCellText(0, 0, "a\r\nb");
    book.sheet(0).setCellText(0, 1, "c");
    EXPECT_EQ(csv(book, false, "\n"), "\"a\r\nb\"\nc\n");
}

// One sheet keeps the target path. With more, each sheet's name follows a dash, characters a file
// name cannot hold (the dots of ".." too) become '_', and a name equal to an earlier one ignoring
// case gets the next number: "A/B:C" becomes A_B_C-2 after "a/b:c", and "A_B_C" becomes A_B_C-3.
TEST(CsvWriter, SheetFileNames) {
    TcxSpreadSheetBook one;
    EXPECT_EQ(csvSheetPaths(one, "out/book.csv"), std::vector<std::string>{"out/book.csv"});

    TcxSpreadSheetBook book;
    for (const char* name : {"a/b:c", "A/B:C", "..", "tab\there", "what?*<>|\"\\", "A_B_C"}) book.addSheet(name, false);
    EXPECT_EQ(csvSheetPaths(book, "out.d/book.csv"),
              (std::vector<std::string>{"out.d/book-Sheet1.csv", "out.d/book-a_b_c.csv", "out.d/book-A_B_C-2.csv",
                                        "out.d/book-__.csv", "out.d/book-tab_here.csv", "out.d/book-what_______.csv",
                                        "out.d/book-A_B_C-3.csv"}));
    // A target with no extension gets the suffix and ".csv" appended.
    EXPECT_EQ(csvSheetPaths(book, "plain")[0], "plain-Sheet1.csv");
}

TEST(CsvWriter, WritesTheFileBesideItsTargetFirst) {
    // The process id keeps concurrent runs out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("gridmont_csv_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / "sheet.csv";
    // An existing file that the write must replace.
    std::ofstream(target) << "old";
    TcxSpreadSheetBook book;
    book.sheet(0).setCellText(0, 0, "new");
    writeCsvFile(book, 0, target.string(), CsvOptions{});
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new\r\n");
    // Only the target remains in the folder, so no temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // A target whose folder does not exist throws.
    EXPECT_ANY_THROW(writeCsvFile(book, 0, (dir / "missing/sheet.csv").string(), CsvOptions{}));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace gridmont::convert
