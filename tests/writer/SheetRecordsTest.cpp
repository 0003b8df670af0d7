// The worksheet substream: frame records, sizes, cell records, formulas,
// merged ranges and the final assembly.
#include "WriterFixture.h"
#include "common/Utf8.h"

#include "biff/writer/WriterErrors.h"
#include "storage/WorkBookWriter.h"

#include <cmath>
#include <limits>

using namespace gridmont;
using namespace gridmont::biff;
using namespace gridmont::biff::test;

namespace {

// With no cells written, the sheet still gets its full frame, from BOF through DEFCOLWIDTH to EOF.
// Substream 0 holds the globals, and later substreams hold the sheets in order.
TEST(SheetRecords, SheetWithoutCells) {
    TcxExcelFileWriter w;
    startBook(w, 1);
    startSheet(w, 0, u"Empty");
    const auto sheet = substream(streamRecords(w), 1);
    EXPECT_TRUE(sameSequence(sheet, {{"BOF", 16},
                                     {"INDEX", 16},
                                     {"DIMENSIONS", 14},
                                     {"WINDOW2", 18},
                                     {"REFMODE", 2},
                                     {"PROTECT", 2},
                                     {"DEFCOLWIDTH", 4},
                                     {"EOF", 0}}));
    // The BOF type at payload offset 2 is 0x0010, the BIFF8 worksheet type.
    EXPECT_EQ(sheet[0].u16(2), 0x0010);
    // With no rows or cells, INDEX and DIMENSIONS carry only zeros.
    for (std::uint8_t b : sheet[1].data) EXPECT_EQ(b, 0);
    for (std::uint8_t b : sheet[2].data) EXPECT_EQ(b, 0);
    // REFMODE 1 selects A1-style references.
    EXPECT_EQ(sheet[4].u16(0), 1);
    EXPECT_EQ(sheet[6].u16(0), 8);  // 67 pixels
    EXPECT_EQ(sheet[6].u16(2), 0);
}

// Default sizes a reader gets back exactly: DEFCOLWIDTH alone when whole
// characters hold the width, STANDARDWIDTH after it otherwise; a default
// row height in DEFAULTROWHEIGHT.
TEST(SheetRecords, DefaultSizes) {
    struct Case {
        double scale;
        int pixels;
        std::uint16_t chars;
        int standardWidth;  // -1: none
    };
    // Example: at scale 1.0, 64 px is not whole characters, so DEFCOLWIDTH 8 is followed by
    // STANDARDWIDTH 2032, and 2032 / 262 × 8.25 rounds back to 64. 75 px is exactly 9 characters,
    // so no STANDARDWIDTH is written. At scale 1.25, 2134 gives 67.2 × 1.25 = 84.
    for (const Case c : {Case{1.0, 67, 8, -1}, Case{1.0, 64, 8, 2032}, Case{1.0, 75, 9, -1}, Case{1.25, 84, 10, 2134},
                         Case{1.25, 80, 10, 2032}}) {
        TcxExcelFileWriter w(c.scale);
        startBook(w, 1);
        w.AddSheet(u"S", true);
        w.SetDefaultColumnWidth(0, c.pixels);
        const auto sheet = substream(streamRecords(w), 1);
        SCOPED_TRACE(testing::Message() << c.pixels << " px at scale " << c.scale);
        // at(0) throws when no DEFCOLWIDTH was written, so the test fails instead of reading past
        // the end.
        EXPECT_EQ(only(sheet, 0x0055).at(0).u16(0), c.chars);
        const auto standard = only(sheet, 0x0099);
        if (c.standardWidth < 0) {
            EXPECT_TRUE(standard.empty());
        } else {
            ASSERT_EQ(standard.size(), 1u);
            EXPECT_EQ(standard[0].u16(0), c.standardWidth);
            // Read back as round(w / 262 × 8.25 × scale) pixels.
            EXPECT_EQ(std::nearbyint(c.standardWidth / 262.0 * 8.25 * c.scale), c.pixels);
        }
    }
    TcxExcelFileWriter w;
    startBook(w, 1);
    w.AddSheet(u"S", true);
    w.SetDefaultRowHeight(0, 20);
    const Rec row = only(substream(streamRecords(w), 1), 0x0225).at(0);
    EXPECT_EQ(row.u16(0), 1);
    EXPECT_EQ(row.u16(2), 254);  // read back as round(254 / 12.7) = 20
}

// The first sheet's flags carry 0x0600 more than the others, the bits for a selected and shown
// tab. Turning grid lines off clears 0x0002.
TEST(SheetRecords, Window2Flags) {
    struct Case {
        bool grid;
        std::uint16_t first, other;
    };
    for (const Case c : {Case{true, 0x06B6, 0x00B6}, Case{false, 0x06B4, 0x00B4}}) {
        TcxExcelFileWriter w;
        startBook(w, 2);
        startSheet(w, 0, u"A", c.grid);
        startSheet(w, 1, u"B", c.grid);
        const auto all = streamRecords(w);
        EXPECT_EQ(only(substream(all, 1), 0x023E).at(0).u16(0), c.first);
        EXPECT_EQ(only(substream(all, 2), 0x023E).at(0).u16(0), c.other);
    }
}

// A hidden sheet stays hidden; the first visible sheet is the active one.
TEST(SheetRecords, HiddenSheets) {
    TcxExcelFileWriter w;
    startBook(w, 3);
    w.AddSheet(u"Hidden", true, true);
    w.AddSheet(u"Shown", true, false);
    w.AddSheet(u"Other", true, false);
    const auto all = streamRecords(w);
    const auto bound = only(substream(all, 0), 0x0085);
    // Byte 4 of BOUNDSHEET holds visibility: 1 for the hidden sheet, 0 for a shown one.
    EXPECT_EQ(bound[0].data[4], 1);
    EXPECT_EQ(bound[1].data[4], 0);
    // WINDOW1 offset 10 holds the active tab. It is 1 ("Shown"), the first visible sheet, so only
    // substream 2 gets the selected bits 0x0600.
    EXPECT_EQ(only(all, 0x003D).at(0).u16(10), 1);
    EXPECT_EQ(only(substream(all, 1), 0x023E).at(0).u16(0), 0x00B6);
    EXPECT_EQ(only(substream(all, 2), 0x023E).at(0).u16(0), 0x06B6);
    EXPECT_EQ(only(substream(all, 3), 0x023E).at(0).u16(0), 0x00B6);
}

TEST(SheetRecords, SizesInPixelsAtScreenScales) {
    struct Case {
        double scale;
        int pixels;
        std::uint16_t defColWidth, colInfo, rowTwips;
    };
    const Case cases[] = {
        {1.0, 64, 8, 2342, 0},                                        // DEFCOLWIDTH 8, COLINFO 2342
        {1.0, 17, 2, 622, 257},                                       // a 17-pixel row: 257 twips
        {1.25, 80, 10, 2342, 0},                                      // 80 pixels at 120 dpi = 64 at 96 dpi
        {1.0, 0, 0, 0, 0},       {1.0, 100000, 255, 0xFFFF, 0x7FFF},  // clamped, never wrapped
    };
    for (const Case& c : cases) {
        TcxExcelFileWriter w(c.scale);
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", " << c.pixels << " px");
        EXPECT_EQ(w.defColWidthChars(c.pixels), c.defColWidth);
        EXPECT_EQ(w.colInfoWidth(c.pixels), c.colInfo);
        // A rowTwips of zero skips the row check for that case, as in the 64-pixel cases.
        if (c.rowTwips) {
            EXPECT_EQ(w.rowHeightTwips(c.pixels), c.rowTwips);
        }
    }
}

TEST(SheetRecords, ColumnAndRowInfo) {
    TcxExcelFileWriter w;
    startBook(w, 1);
    startSheet(w, 0, u"S");
    w.SetColumnInfo(0, 3, false, false, 64);
    w.SetColumnInfo(0, 4, true, true, 64);
    w.SetRowInfo(0, 2, false, 17);
    w.SetRowInfo(0, 9, true, 17);
    w.SetRowInfo(0, 11, false, 17, false);  // a height that follows the cells
    const auto sheet = substream(streamRecords(w), 1);
    const auto cols = only(sheet, 0x007D);
    // Each call names a single column, so each gives its own COLINFO whose first and last column
    // are equal.
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].data.size(), 11u);
    EXPECT_EQ(cols[0].u16(0), 3);
    EXPECT_EQ(cols[0].u16(2), 3);
    EXPECT_EQ(cols[0].u16(4), 2342);
    EXPECT_EQ(cols[0].u16(6), 1);  // lock as the default style
    EXPECT_EQ(cols[0].u16(8), 0);
    EXPECT_EQ(cols[0].data[10], 0);
    EXPECT_EQ(cols[1].u16(6), 17);  // lock differs: the default-lock XF
    EXPECT_EQ(cols[1].u16(8), 1);   // hidden
    const auto rows = only(sheet, 0x0208);
    ASSERT_EQ(rows.size(), 3u);
    // ROW holds the row index, first column, last column + 1 and height in twips. 17 px gives 257,
    // matching SizesInPixelsAtScreenScales.
    EXPECT_EQ(rows[0].u16(0), 2);
    EXPECT_EQ(rows[0].u16(2), 0);
    EXPECT_EQ(rows[0].u16(4), 256);
    EXPECT_EQ(rows[0].u16(6), 257);
    EXPECT_EQ(rows[0].u16(12), 0x0140);
    EXPECT_EQ(rows[0].u16(14), 16);
    // Hiding row 9 adds 0x0020 to the 0x0140 of row 2. Row 11 drops 0x0040 because its height
    // follows the cells.
    EXPECT_EQ(rows[1].u16(12), 0x0160);
    EXPECT_EQ(rows[2].u16(12), 0x0100);
}

TEST(SheetRecords, TextCells) {
    struct Case {
        std::u16string text;
        const char* record;
    };
    const Case cases[] = {
        {u"", "BLANK"},
        {u"12.5", "LABEL"},  // texts stay texts, whatever they look like
        {u"Ünïcödé ✓ 日本語", "LABEL"},
        {std::u16string(250, u'a'), "LABEL"},
        {std::u16string(251, u'a'), "LABELSST"},
        {std::u16string(32767, u'z'), "LABELSST"},
        // Counted in characters, not bytes: 600 bytes of UTF-8 are 200
        // characters; 251 two-byte characters and 126 surrogate pairs are
        // over the limit.
        {std::u16string(200, u'\u65E5'), "LABEL"},
        {std::u16string(251, u'\u00E9'), "LABELSST"},
        {[] {
             std::u16string t;
             for (int i = 0; i < 126; ++i) t += u"\U0001F600";
             return t;
         }(),
         "LABELSST"},
    };
    for (const Case& c : cases) {
        TcxExcelFileWriter w;
        startBook(w, 1);
        startSheet(w, 0, u"S");
        w.UseCellStyle(defaultStyle());
        // The arguments are sheet, column, row: column 2 and row 7 come back as row 7 at offset 0
        // and column 2 at offset 2.
        w.WriteCellValue(0, 2, 7, c.text);
        std::ostringstream bytes;
        w.WriteWorkbookStream(bytes);
        // The book's save hands the same text over as UTF-8, borrowed: the
        // stream must come out byte for byte the same.
        {
            TcxExcelFileWriter v;
            startBook(v, 1);
            startSheet(v, 0, u"S");
            v.UseCellStyle(defaultStyle());
            const std::string utf8 = gridmont::utf16ToUtf8(c.text);
            // The same text goes through the UTF-8 entry point into a second writer, whose whole
            // stream is compared byte for byte.
            v.WriteCellText(0, 2, 7, utf8);
            std::ostringstream viaUtf8;
            v.WriteWorkbookStream(viaUtf8);
            EXPECT_TRUE(viaUtf8.str() == bytes.str()) << "UTF-8 entry point differs for " << c.text.size();
        }
        const auto sheet = substream(streamRecords(w), 1);
        // Index 7 is the first record after the seven frame records BOF … DEFCOLWIDTH seen in
        // SheetWithoutCells.
        const Rec& cell = sheet.at(7);
        SCOPED_TRACE(c.text.size());
        ASSERT_STREQ(recordName(cell.id), c.record);
        EXPECT_EQ(cell.u16(0), 7);
        EXPECT_EQ(cell.u16(2), 2);
        // The XF index written for the style set by UseCellStyle(defaultStyle()).
        EXPECT_EQ(cell.u16(4), 18);
        if (cell.id == 0x0204) {
            // A LABEL payload is the 6-byte cell header, a 2-byte character count, one option
            // byte, then 2 bytes per UTF-16 unit. 250 'a's give 509 bytes; an empty text never
            // gets here because it becomes BLANK.
            EXPECT_EQ(cell.data.size(), 9 + 2 * c.text.size());
            EXPECT_EQ(cell.u16(6), c.text.size());
            // Option byte 1: characters are stored 16-bit even when plain ASCII.
            EXPECT_EQ(cell.data[8], 1);
            for (std::size_t i = 0; i < c.text.size(); ++i) ASSERT_EQ(cell.u16(9 + 2 * i), c.text[i]);
        }
        const Rec& dim = sheet.at(2);
        // DIMENSIONS holds last row + 1 at offset 4 and last column + 1 at offset 10: 8 for row 7
        // and 3 for column 2.
        EXPECT_EQ(dim.u32(4), 8u);
        EXPECT_EQ(dim.u16(10), 3);
    }
}

TEST(SheetRecords, TextOf32768CharactersIsRefused) {
    TcxExcelFileWriter w;
    startBook(w, 1);
    startSheet(w, 0, u"Data");
    try {
        w.WriteCellValue(0, 1, 6, std::u16string(32768, u'x'));
        FAIL() << "accepted";
    } catch (const EcxWorkbookLimit& e) {
        // Column 1 and row 6 appear as B7 in the message, since rows are shown counting from 1.
        EXPECT_EQ(std::string(e.what()),
                  "Cell B7 of sheet \"Data\" holds a text of 32768 characters; an .xls cell holds at most 32767.");
    }
}

TEST(SheetRecords, BorrowedTextsOver32767CharactersAreRefusedAndEqualOnesShared) {
    TcxExcelFileWriter w;
    startBook(w, 1);
    startSheet(w, 0, u"Data");
    // 32768 one-byte UTF-8 characters are 32768 characters, one over the limit.
    EXPECT_THROW(w.WriteCellText(0, 1, 6, std::string(32768, 'x')), EcxWorkbookLimit);
    const std::string first(300, 'q'), second(300, 'q');  // equal texts, separate storage
    w.WriteCellText(0, 0, 0, first);
    w.WriteCellText(0, 0, 1, second);
    const auto labels = only(streamRecords(w), 0x00FD);
    ASSERT_EQ(labels.size(), 2u);
    // LABELSST offset 6 is the string's index in the SST. Both cells get 0, so equal texts share
    // one entry whatever storage they came from.
    EXPECT_EQ(labels[0].u32(6), 0u);
    EXPECT_EQ(labels[1].u32(6), 0u);
}

TEST(SheetRecords, LongTextsAreShared) {
    TcxExcelFileWriter w;
    startBook(w, 1);
    startSheet(w, 0, u"S");
    const std::u16string a(300, u'a'), b(300, u'b');
    w.WriteCellValue(0, 0, 0, a);
    w.WriteCellValue(0, 0, 1, b);
    w.WriteCellValue(0, 0, 2, a);
    const auto all = streamRecords(w);
    const auto labels = only(all, 0x00FD);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].u32(6), 0u);
    EXPECT_EQ(labels[1].u32(6), 1u);
    EXPECT_EQ(labels[2].u32(6), 0u);
    const Rec sst = only(all, 0x00FC).at(0);
    EXPECT_EQ(sst.u32(0), 3u);  // references
    EXPECT_EQ(sst.u32(4), 2u);  // distinct
    // SST and EXTSST close the globals, right before EOF.
    const auto globals = substream(all, 0);
    // The last three globals records are SST, EXTSST and EOF.
    EXPECT_EQ(globals[globals.size() - 2].id, 0x00FF);
    EXPECT_EQ(globals[globals.size() - 3].id, 0x00FC);
    const Rec ext = only(globals, 0x00FF).at(0);
    // The 12 is the 4-byte SST header plus its two 32-bit counts; string 0 starts right after
    // them.
    EXPECT_EQ(ext.u32(2), sst.offset + 12);  // absolute position of string 0
}

TEST(SheetRecords, NumbersBooleansAndErrorsKeepTheirType) {
    const double numbers[] = {0.1 + 0.2, -0.0, 1e-310, std::numeric_limits<double>::max(), 123456789.123456789};
    TcxExcelFileWriter w;
    startBook(w, 1);
    startSheet(w, 0, u"S");
    for (int i = 0; i < 5; ++i) w.WriteCellValue(0, 0, i, numbers[i]);
    w.WriteCellBoolean(0, 1, 0, true);
    w.WriteCellBoolean(0, 1, 1, false);
    w.WriteCellError(0, 1, 2, ErrorValue::Div0);
    w.WriteCellError(0, 1, 3, ErrorValue::NA);
    const auto sheet = substream(streamRecords(w), 1);
    const auto nums = only(sheet, 0x0203);
    ASSERT_EQ(nums.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const double got = nums[static_cast<std::size_t>(i)].f64(6);
        // Bit patterns are compared rather than values: EXPECT_EQ would accept 0.0 for -0.0, and
        // the denormal 1e-310 must also survive unchanged.
        EXPECT_EQ(std::memcmp(&got, &numbers[i], 8), 0) << "number " << i;
    }
    const auto be = only(sheet, 0x0205);
    ASSERT_EQ(be.size(), 4u);
    // BOOLERR byte 6 holds the value and byte 7 tells an error from a boolean. 0x07 is #DIV/0! and
    // 0x2A is #N/A in BIFF.
    const std::uint8_t value[] = {1, 0, 0x07, 0x2A}, isError[] = {0, 0, 1, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(be[i].data.size(), 8u);
        EXPECT_EQ(be[i].data[6], value[i]);
        EXPECT_EQ(be[i].data[7], isError[i]);
    }
}

TEST(SheetRecords, ValueCellsPrecedeFormulasWhichCarryTheirResult) {
    TcxExcelFileWriter w;
    startBook(w, 1);
    startSheet(w, 0, u"S");
    const std::uint8_t tokens[] = {0x1E, 0x02, 0x00, 0x1E, 0x03, 0x00, 0x03};  // 2+3
    w.WriteFormula(0, 0, 0, tokens, Value(5.0));
    w.WriteCellValue(0, 0, 1, 7.0);
    w.WriteFormula(0, 1, 0, tokens, Value(std::string("five")));
    w.WriteFormula(0, 1, 1, tokens, Value(true));
    w.WriteFormula(0, 1, 2, tokens, Value(ErrorValue::Ref));
    w.WriteFormula(0, 1, 3, tokens, Value(std::string()));
    w.WriteCellValue(0, 2, 0, u"x");
    const std::vector<CellRange> merged = {{0, 5, 1, 6}};
    w.AddMergedCells(0, merged);
    const auto sheet = substream(streamRecords(w), 1);
    // The formula at column 0, row 0 was written first, yet NUMBER and LABEL come out ahead of
    // every FORMULA. STRING follows only the formula with a non-empty text result; the empty-text
    // one gets none.
    EXPECT_TRUE(sameSequence(sheet, {{"BOF"},
                                     {"INDEX"},
                                     {"DIMENSIONS"},
                                     {"WINDOW2"},
                                     {"REFMODE"},
                                     {"PROTECT"},
                                     {"DEFCOLWIDTH"},
                                     {"NUMBER"},
                                     {"LABEL"},
                                     {"FORMULA", 29},
                                     {"FORMULA", 29},
                                     {"STRING", 3 + 8},
                                     {"FORMULA", 29},
                                     {"FORMULA", 29},
                                     {"FORMULA", 29},
                                     {"MERGEDCELLS", 10},
                                     {"EOF"}}));
    const auto f = only(sheet, 0x0006);
    ASSERT_EQ(f.size(), 5u);
    // A numeric result is the 8-byte double at offset 6.
    EXPECT_EQ(f[0].f64(6), 5.0);
    for (const Rec& r : f) {
        EXPECT_EQ(r.u16(14), 0x0003);  // always calculate, calculate on load
        EXPECT_EQ(r.u32(16), 0u);
        // The token length is at offset 20, and the tokens follow from offset 22.
        EXPECT_EQ(r.u16(20), sizeof tokens);
        EXPECT_TRUE(std::equal(std::begin(tokens), std::end(tokens), r.data.begin() + 22));
    }
    struct Result {
        std::uint8_t type, value;
    };
    const Result results[] = {{0, 0}, {1, 1}, {2, 0x17}, {3, 0}};  // text, bool, error, empty text
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(f[i + 1].data[6], results[i].type);
        EXPECT_EQ(f[i + 1].data[8], results[i].value);
        // For text, boolean, error and empty results, bytes 12–13 are 0xFFFF, which marks the
        // result field as not a double.
        EXPECT_EQ(f[i + 1].u16(12), 0xFFFF);
    }
    const Rec str = only(sheet, 0x0207).at(0);
    // The STRING record holds the cached text: a count of 4 characters, option byte 1 (16-bit),
    // then 'f' first.
    EXPECT_EQ(str.u16(0), 4);
    EXPECT_EQ(str.data[2], 1);
    EXPECT_EQ(str.u16(3), u'f');
    EXPECT_EQ(sheet.at(2).u32(4), 4u);  // rows 0 … 3: merged ranges do not count
    EXPECT_EQ(sheet.at(2).u16(10), 3);
}

TEST(SheetRecords, LongFormulaTextResultContinues) {
    TcxExcelFileWriter w;
    startBook(w, 1);
    startSheet(w, 0, u"S");
    const std::uint8_t tokens[] = {0x17, 0x00, 0x00};
    // 5000 characters stored 16-bit take 10000 bytes, which is more than one record holds. The
    // text therefore goes on in a CONTINUE that begins with its own option byte.
    w.WriteFormula(0, 0, 0, tokens, Value(std::string(5000, 'q')));
    const auto sheet = substream(streamRecords(w), 1);
    const auto str = only(sheet, 0x0207);
    const auto cont = only(sheet, 0x003C);
    ASSERT_EQ(str.size(), 1u);
    ASSERT_EQ(cont.size(), 1u);
    EXPECT_EQ(str[0].u16(0), 5000);
    // Characters counted from both parts add up to the 5000 declared in the STRING header.
    EXPECT_EQ((str[0].data.size() - 3) / 2 + (cont[0].data.size() - 1) / 2, 5000u);
    EXPECT_EQ(cont[0].data[0], 1);
}

TEST(SheetRecords, MergedRangesSplitAt1024) {
    struct Case {
        int ranges;
        std::vector<int> perRecord;
    };
    const Case cases[] = {{0, {}}, {1, {1}}, {1024, {1024}}, {1025, {1024, 1}}, {2049, {1024, 1024, 1}}};
    for (const Case& c : cases) {
        TcxExcelFileWriter w;
        startBook(w, 1);
        startSheet(w, 0, u"S");
        std::vector<CellRange> ranges;
        // CellRange fields are first column, first row, last column, last row, as the checks below
        // show. The row is the range's index, so each range is told apart by position.
        for (int i = 0; i < c.ranges; ++i) ranges.push_back({2 * (i % 100), i, 2 * (i % 100) + 1 + 256, i});
        w.AddMergedCells(0, ranges);
        const auto merged = only(substream(streamRecords(w), 1), 0x00E5);
        ASSERT_EQ(merged.size(), c.perRecord.size()) << c.ranges;
        int seen = 0;
        for (std::size_t r = 0; r < merged.size(); ++r) {
            const int k = c.perRecord[r];
            EXPECT_EQ(merged[r].u16(0), k);
            // A MERGEDCELLS payload is a 2-byte count plus 8 bytes per range: 1024 ranges give
            // 8194 bytes.
            EXPECT_EQ(merged[r].data.size(), 2u + 8 * static_cast<std::size_t>(k));
            for (int i = 0; i < k; ++i, ++seen) {
                const std::size_t at = 2 + 8 * static_cast<std::size_t>(i);
                ASSERT_EQ(merged[r].u16(at), seen);
                ASSERT_EQ(merged[r].u16(at + 2), seen);
                ASSERT_EQ(merged[r].u16(at + 4), 2 * (seen % 100));
                // Only the low 8 bits of the last column are expected. For range 0, 2 × 0 + 1 +
                // 256 = 257 is read back as 1.
                ASSERT_EQ(merged[r].u16(at + 6), (2 * (seen % 100) + 1 + 256) & 0xFF);
            }
        }
    }
}

// The whole file: container, stream, padding; the stream read back by the
// container reader is the one WriteWorkbookStream writes.
TEST(SheetRecords, WholeFileIsPaddedToSectors) {
    for (int cells : {1, 400}) {  // a small and a large container layout
        TcxExcelFileWriter w;
        startBook(w, 1);
        startSheet(w, 0, u"S");
        for (int i = 0; i < cells; ++i) w.WriteCellValue(0, 0, i, i * 1.5);
        std::ostringstream file, stream;
        w.WriteWorkbook(file);
        const std::uint64_t size = w.WriteWorkbookStream(stream);
        // The whole file is a multiple of 512-byte sectors.
        EXPECT_EQ(file.str().size() % 512, 0u);
        const auto block = storage::TcxWorkBookWriter::BlockSize(static_cast<std::int32_t>(size));
        // The file is BlockSize bytes ahead of the stream, then the stream, then padding to the
        // next 512. A 1000-byte stream pads by 24, and the outer % 512 makes the padding 0 when
        // the size is already a multiple.
        EXPECT_EQ(file.str().size(), static_cast<std::size_t>(block) + size + (512 - size % 512) % 512);
        // The stream sits unchanged right after those leading bytes, identical to what
        // WriteWorkbookStream wrote.
        EXPECT_EQ(file.str().substr(static_cast<std::size_t>(block), size), stream.str());
    }
}

}  // namespace
