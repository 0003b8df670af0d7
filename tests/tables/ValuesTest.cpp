// Cell values as the engine reads them: code pages, date systems, cached
// formula results, shared strings across CONTINUE, RK numbers, and the
// clear failures of broken and encrypted files.
#include "Fixtures.h"

#include "platform/tables/Table.h"
#include "platform/tables/TableError.h"
#include "storage/WorkBookWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace gridmont::tables::test {
namespace {

// The texts of a one-sheet workbook's cells, row by row.
std::vector<std::string> texts(const Workbook& book) {
    std::vector<std::string> out;
    for (const auto& c : book.worksheets.at(0).cells) out.push_back(cellText(book, c));
    return out;
}

struct CodePageCase {
    int version;
    std::uint16_t codePage;
    std::string bytes;
    std::string utf8;
};

TEST(Values, EightBitTextIsConvertedFromTheCodePage) {
    const CodePageCase cases[] = {
        {5, 1252, "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {5, 1251, "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},  // При
        {4, 1250,
         "\xB3\xF3"
         "d\xBF",
         "\xC5\x82\xC3\xB3"
         "d\xC5\xBC"},                                             // łódż
        {3, 10000, "\x8E", "\xC3\xA9"},                            // Mac Roman é
        {2, 32769, "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},              // BIFF2 "Windows"
        {5, 932, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},  // 日本 in Shift-JIS
        {5, 1253, "\xE1", "\xCE\xB1"},                             // α
        {5, 65001, "plain", "plain"},                              // unknown: falls back, ASCII intact
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code page " + std::to_string(c.codePage));
        const Bytes file =
            sheetFile(c.version, {{0, 0, c.bytes}}, 0, 0, [&](BiffBuilder& b) { b.codePage(c.codePage); });
        const Workbook book = readWorkbook(file, "cp.xls");
        EXPECT_EQ(texts(book), std::vector<std::string>{c.utf8});
    }
}

TEST(Values, SheetNamesUseTheCodePageToo) {
    BiffBuilder b(5);
    b.workbook({{"\xC4rger", [](BiffBuilder&) {}}}, [](BiffBuilder& g) { g.codePage(1252); });
    EXPECT_EQ(readWorkbook(b.bytes(), "n.xls").worksheets.at(0).name, "\xC3\x84rger");
}

// Records of one BIFF version met in a file of another, text that goes on in
// CONTINUE, and a code page named only by the fonts: all from files of real
// writers (sheetjs_biff3_values, Test_git_issue_368_label_xf, Test_git_issue_411).
TEST(Values, WritersQuirks) {
    struct Case {
        const char* what;
        int version;
        std::function<void(BiffBuilder&)> globals, cells;
        std::vector<std::string> texts;
    };
    auto header2 = [](std::uint16_t col) {  // row 0, BIFF2 attribute bytes, format 0
        Bytes d;
        BiffBuilder::u16(d, 0);
        BiffBuilder::u16(d, col);
        d.insert(d.end(), {0, 0, 0});
        return d;
    };
    const Case cases[] = {
        {"BIFF2 NUMBER, INTEGER and LABEL in a BIFF3 file",
         3,
         {},
         [&](BiffBuilder& b) {
             Bytes n = header2(0);
             BiffBuilder::f64(n, 2.5);
             b.record(0x0003, n);
             Bytes i = header2(1);
             BiffBuilder::u16(i, 7);
             b.record(0x0002, i);
             Bytes l = header2(2);
             BiffBuilder::str8(l, "two");
             b.record(0x0004, l);
         },
         {"2.5", "7", "two"}},
        {"BIFF3 LABEL in a BIFF2 file",
         2,
         {},
         [](BiffBuilder& b) {
             Bytes l;
             for (int v : {0, 0, 0, 3}) BiffBuilder::u16(l, static_cast<std::uint16_t>(v));  // row, col, XF, length
             l.insert(l.end(), {'a', 'b', 'c'});
             b.record(0x0204, l);
         },
         {"abc"}},
        {"LABEL continued",
         5,
         {},
         [](BiffBuilder& b) {
             Bytes l;
             for (int v : {0, 0, 0, 6}) BiffBuilder::u16(l, static_cast<std::uint16_t>(v));
             l.insert(l.end(), {'a', 'b', 'c'});
             b.record(0x0204, l);
             b.record(0x003C, Bytes{'d', 'e', 'f'});
         },
         {"abcdef"}},
        {"code page from the fonts' character set",
         5,
         [](BiffBuilder& g) {
             Bytes font(14, 0);
             font[12] = 204;  // RUSSIAN_CHARSET
             BiffBuilder::str8(font, "Arial");
             g.record(0x0031, font);
         },
         [](BiffBuilder& b) { b.label(0, 0, "\xCF\xF0\xE8"); },
         {"\xD0\x9F\xD1\x80\xD0\xB8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BiffBuilder b(c.version);
        if (c.version <= 4) b.worksheet(c.cells);
        else b.workbook({{"Q", c.cells}}, c.globals);
        EXPECT_EQ(texts(readWorkbook(b.bytes(), "q.xls")), c.texts);
    }
}

struct DateCase {
    double serial;
    bool date1904;
    const char* text;
};

TEST(Values, DateSerialsInBothDateSystems) {
    const DateCase cases[] = {
        {1, false, "1900-01-01"},
        {59, false, "1900-02-28"},
        {60, false, "1900-02-29"},  // the day Excel's 1900 calendar invents
        {61, false, "1900-03-01"},
        {36526, false, "2000-01-01"},
        {36526.75, false, "2000-01-01 18:00:00"},
        {0.5, false, "12:00:00"},
        {2958465, false, "9999-12-31"},
        {0, true, "1904-01-01"},
        {1, true, "1904-01-02"},
        {35064, true, "2000-01-01"},
        {0.25, true, "1904-01-01 06:00:00"},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(dateText(c.serial, c.date1904, out)) << c.serial;
        EXPECT_EQ(out, c.text) << c.serial << (c.date1904 ? " (1904)" : "");
    }
    std::string out;
    EXPECT_FALSE(dateText(-1, false, out));
    EXPECT_FALSE(dateText(3e6, false, out));
}

TEST(Values, DateModeRecordSwitchesTo1904) {
    for (int version : {2, 3, 4, 5, 8}) {
        SCOPED_TRACE(version);
        const Bytes file = sheetFile(version, {{0, 0, 35064.0, kDate}}, 0, 0, [](BiffBuilder& b) { b.dateMode1904(); });
        const Workbook book = readWorkbook(file, "d.xls");
        EXPECT_TRUE(book.date1904);
        EXPECT_EQ(texts(book), std::vector<std::string>{"2000-01-01"});
    }
}

TEST(Values, CachedFormulaResults) {
    for (int version : {2, 3, 4, 5, 8}) {
        SCOPED_TRACE(version);
        BiffBuilder b(version);
        auto cells = [](BiffBuilder& s) {
            s.formulaNumber(0, 0, 2.5);
            s.formulaSpecial(0, 1, 0, 0);  // text, in the STRING record that follows
            s.string("total");
            s.formulaSpecial(0, 2, 1, 1);     // TRUE
            s.formulaSpecial(0, 3, 2, 0x07);  // #DIV/0!
            s.formulaSpecial(0, 4, 3, 0);     // empty text: no value
            s.formulaSpecial(0, 5, 0, 0);     // text whose STRING record is missing
            s.number(0, 6, 1);
            s.string("stray");  // a STRING with no FORMULA before it
        };
        if (version <= 4) b.worksheet(cells);
        else b.workbook({{"F", cells}});
        const Workbook book = readWorkbook(b.bytes(), "f.xls");
        EXPECT_EQ(texts(book), (std::vector<std::string>{"2.5", "total", "TRUE", "#DIV/0!", "1"}));
    }
}

TEST(Values, NumbersTextsAndRk) {
    BiffBuilder b(5);
    b.workbook({{"N", [](BiffBuilder& s) {
                     s.rk(0, 0, (123u << 2) | 0x02);                         // integer 123
                     s.rk(0, 1, (12345u << 2) | 0x03);                       // 123.45 (integer / 100)
                     s.rk(0, 2, 0x3FF00000u);                                // 1.0 as the high bits of a double
                     s.rk(0, 3, static_cast<std::uint32_t>(-5 * 4) | 0x02);  // -5
                     s.number(0, 4, 0.1 + 0.2);
                     s.number(0, 5, 1e-7);
                     s.boolErr(0, 6, 0, false);
                     s.label(0, 7, "");  // an empty text is no value
                 }}});
    const Workbook book = readWorkbook(b.bytes(), "n.xls");
    EXPECT_EQ(texts(book),
              (std::vector<std::string>{"123", "123.45", "1", "-5", "0.30000000000000004", "1E-07", "FALSE"}));
}

// SST strings split by CONTINUE: the piece's own option byte says whether
// the rest is 8-bit or UTF-16 ([MS-XLS] 2.4.265).
TEST(Values, SharedStringsAcrossContinue) {
    BiffBuilder b(8);
    b.workbook({{"S",
                 [](BiffBuilder& s) {
                     for (std::uint16_t i = 0; i < 3; ++i) {
                         Bytes d;
                         BiffBuilder::u16(d, i);
                         BiffBuilder::u16(d, 0);
                         BiffBuilder::u16(d, 0);
                         BiffBuilder::u32(d, i);
                         s.record(0x00FD, d);
                     }
                 }}},
               [](BiffBuilder& g) {
                   Bytes sst;
                   BiffBuilder::u32(sst, 3);
                   BiffBuilder::u32(sst, 3);
                   BiffBuilder::ustr16(sst, "one");
                   // "caf" + "\u00E9s" split after "caf"; the second piece is UTF-16
                   BiffBuilder::u16(sst, 5);
                   sst.push_back(0);
                   sst.insert(sst.end(), {'c', 'a', 'f'});
                   g.record(0x00FC, sst);
                   Bytes cont = {0x01, 0xE9, 0x00, 's', 0x00};
                   // a rich string whose runs straddle into the next CONTINUE
                   BiffBuilder::u16(cont, 2);
                   cont.push_back(0x08);
                   BiffBuilder::u16(cont, 1);
                   cont.insert(cont.end(), {'o', 'k', 0, 0});
                   g.record(0x003C, cont);
                   g.record(0x003C, Bytes{0, 0});
               });
    const Workbook book = readWorkbook(b.bytes(), "sst.xls");
    EXPECT_EQ(texts(book), (std::vector<std::string>{"one", "caf\xC3\xA9s", "ok"}));
}

TEST(Values, EmbeddedChartsAreSkipped) {
    BiffBuilder b(8);
    b.workbook({{"One",
                 [](BiffBuilder& s) {
                     s.number(0, 0, 1);
                     // an embedded chart: its own BOF..EOF, whose records are no cells
                     s.bof(0x0020);
                     s.number(5, 5, 99);
                     s.eof();
                     s.number(1, 0, 2);
                 }},
                {"Two", [](BiffBuilder& s) { s.number(0, 0, 3); }}});
    const Workbook book = readWorkbook(b.bytes(), "two.xls");
    ASSERT_EQ(book.worksheets.size(), 2u);
    EXPECT_EQ(book.worksheets[0].name, "One");
    EXPECT_EQ(book.worksheets[1].name, "Two");
    EXPECT_EQ(texts(book), (std::vector<std::string>{"1", "2"}));
}

struct BrokenCase {
    const char* what;
    Bytes bytes;
    TableErrc code;
};

TEST(Values, BrokenAndEncryptedFilesFailNamingTheFile) {
    const Bytes good = sheetFile(8, {{0, 0, 1.0}, {1, 0, std::string("x")}});
    Bytes truncated(good.begin(), good.end() - 7);
    // a NUMBER record of 4 bytes in the sheet
    BiffBuilder sb(5);
    sb.workbook({{"S", [](BiffBuilder& s) { s.record(0x0203, Bytes{0, 0, 0, 0}); }}});
    const BrokenCase cases[] = {
        {"empty file", {}, TableErrc::NotWorkbook},
        {"not BIFF", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0}, TableErrc::NotWorkbook},
        {"cut in the middle of a record", truncated, TableErrc::Broken},
        {"record shorter than its fields", sb.bytes(), TableErrc::Broken},
        {"password", sheetFile(8, {{0, 0, 1.0}}, 0, 0, [](BiffBuilder& b) { b.filePass(); }), TableErrc::Encrypted},
        {"password in a BIFF4 sheet", sheetFile(4, {{0, 0, 1.0}}, 0, 0, [](BiffBuilder& b) { b.filePass(); }),
         TableErrc::Encrypted},
        {"compound signature without a container", Bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0},
         TableErrc::Broken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            readWorkbook(c.bytes, "folder/broken name.xls");
            ADD_FAILURE() << "no error";
        } catch (const TableError& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
            EXPECT_NE(std::string(e.what()).find("\"folder/broken name.xls\""), std::string::npos) << e.what();
        }
    }
}

// The damaged record is named by its id in hexadecimal, as BIFF
// documentation names records.
TEST(Values, DamagedRecordIsNamedInHexadecimal) {
    BiffBuilder b(5);
    b.worksheet([](BiffBuilder& s) { s.number(0, 0, 1.0); });
    Bytes bytes = b.bytes();
    ASSERT_GT(bytes.size(), 6u);
    bytes.erase(bytes.end() - 6, bytes.end());  // the EOF and the end of the NUMBER record (0x0203) go
    try {
        readWorkbook(bytes, "cut.xls");
        FAIL() << "no error";
    } catch (const TableError& e) {
        EXPECT_NE(std::string(e.what()).find("record 0x0203 at offset "), std::string::npos) << e.what();
    }
}

TEST(Values, MissingFileNamesTheFileAndTheReason) {
    try {
        readWorkbook(std::string("/nonexistent/dir/book.xls"));
        FAIL() << "no error";
    } catch (const TableError& e) {
        const std::string msg = e.what();
        EXPECT_EQ(e.code(), TableErrc::CannotOpen);
        EXPECT_NE(msg.find("/nonexistent/dir/book.xls"), std::string::npos) << msg;
        EXPECT_NE(msg.find("No such file"), std::string::npos) << msg;
    }
}

}  // namespace
}  // namespace gridmont::tables::test

namespace gridmont::tables::test {
namespace {

// A BIFF8 stream inside a compound document: a small one lives in the mini
// stream (copied out), a large one in regular sectors (read in place).
Bytes compound(const Bytes& stream) {
    Bytes file;
    storage::TcxWorkBookWriter writer;
    writer.WriteDocument(static_cast<std::int32_t>(stream.size()), file);
    file.insert(file.end(), stream.begin(), stream.end());
    file.resize(file.size() + static_cast<std::size_t>(
                                  storage::TcxWorkBookWriter::PaddingSize(static_cast<std::int32_t>(stream.size()))),
                0);
    return file;
}

TEST(Values, CompoundDocumentsSmallAndLarge) {
    for (const int rows : {3, 3000}) {
        SCOPED_TRACE(rows);
        std::vector<Cell> cells{{0, 0, std::string("n")}};
        for (int r = 1; r < rows; ++r) cells.emplace_back(r, 0, double(r));
        const Workbook book = readWorkbook(compound(sheetFile(8, cells)), "c.xls");
        ASSERT_EQ(book.worksheets.size(), 1u);
        const Table t = makeTable(book, book.worksheets[0]);
        EXPECT_EQ(t.recordCount, static_cast<std::uint32_t>(rows - 1));
        EXPECT_EQ(cellText(book, book.worksheets[0].cells.back()), std::to_string(rows - 1));
    }
}

}  // namespace
}  // namespace gridmont::tables::test

namespace gridmont::tables::test {
namespace {

// Every prefix of a file, and the file with any one byte flipped, either
// reads or fails with a TableError: no other exception, no crash.
TEST(Values, DamagedBytesNeverEscapeAsOtherFailures) {
    std::vector<Bytes> files;
    for (int version : {2, 4, 5, 8})
        files.push_back(sheetFile(version, {{0, 0, std::string("h")}, {1, 0, 36526.0, kDate}, {1, 1, std::string("x")}},
                                  0, 0, [](BiffBuilder& b) { b.codePage(1251); }));
    std::vector<Cell> many{{0, 0, std::string("n")}};
    for (int r = 1; r < 300; ++r) many.emplace_back(r, 0, double(r));
    files.push_back(compound(sheetFile(8, many)));
    for (std::size_t f = 0; f < files.size(); ++f) {
        const Bytes& good = files[f];
        std::size_t failures = 0;
        auto attempt = [&](const Bytes& bytes) {
            try {
                const Workbook book = readWorkbook(bytes, "damaged.xls");
                for (const auto& sheet : book.worksheets) makeTable(book, sheet);
            } catch (const TableError&) {
                ++failures;
            }
        };
        for (std::size_t n = 0; n < good.size(); n += (good.size() > 2000 ? 7 : 1))
            attempt(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
        for (std::size_t i = 0; i < good.size(); i += (good.size() > 2000 ? 5 : 1)) {
            Bytes bad = good;
            bad[i] ^= 0xFF;
            attempt(bad);
        }
        EXPECT_GT(failures, 0u) << "file " << f;  // the damage was noticed somewhere
    }
}

}  // namespace
}  // namespace gridmont::tables::test
