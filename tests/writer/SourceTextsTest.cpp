// A workbook loaded with its shared strings left in the file (the book's
// source texts) must be the same book as one whose strings were decoded at
// load, and must save to the same bytes; edits, moves and undo on such cells
// behave as on any text.
#include "biff/reader/ExcelFileReader.h"
#include "biff/writer/BookWriter.h"
#include "book/BookSnapshot.h"
#include "common/SourceTexts.h"
#include "support/Records.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace gridmont::biff {
namespace {

using gridmont::testing::sameSnapshot;
using gridmont::testing::snapshot;
using test::Bytes;
using test::RecordList;
using test::WorkbookBuilder;

std::u16string longText(char16_t first, std::size_t n) {
    std::u16string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(first + i % 23));
    return s;
}

// Strings in every form the table can hold them: 8-bit and 16-bit, one
// split over a CONTINUE record switching from 8-bit to 16-bit, empty, rich,
// with a lone surrogate, equal to another, short (saved as LABEL). Cells use
// some twice, and the table is most of the file, so the book keeps it.
std::vector<std::uint8_t> sampleFile() {
    const std::u16string latin = longText(u'\u00C0', 400);
    const std::u16string cyrillic = longText(u'\u0410', 600);
    std::u16string lone = longText(u'a', 300);
    lone[150] = char16_t(0xD801);
    Bytes own = Bytes().u32(12).u32(9);
    own.longString(latin).longString(cyrillic).longString(u"").longString(u"short one");
    own.u16(3).u8(0x08).u16(1).chars8("abc").u16(0).u16(0);  // rich "abc", one run
    own.longString(lone).longString(latin);
    // String 7: 500 characters, 300 8-bit ones here, the rest 16-bit in the CONTINUE.
    own.u16(500).u8(0).chars8(std::string(300, 'x'));
    Bytes cont = Bytes().u8(1).chars16(longText(u'\u4E00', 200)).longString(longText(u'q', 5000));
    WorkbookBuilder wb;
    wb.globals().add(0x00FC, own).add(0x003C, cont);
    RecordList& s = wb.addSheet(u"Texts");
    for (unsigned i = 0; i < 9; ++i) s.add(0x00FD, test::labelSstData(i, 0, 0, i));
    s.add(0x00FD, test::labelSstData(9, 1, 0, 1)).add(0x00FD, test::labelSstData(10, 1, 0, 8));
    s.add(0x0203, test::numberData(11, 0, 0, 2.5));
    return test::workbookFile(wb.stream());
}

std::vector<std::string> values(const TcxSpreadSheetBook& book) {
    std::vector<std::string> out;
    book.sheet(0).forEachCell([&](const TcxSSCellRec& c) {
        const Value v = book.sheet(0).cellValue(c.Col, c.Row);
        out.push_back(std::to_string(c.Col) + ',' + std::to_string(c.Row) + ' ' +
                      (v.isText()     ? v.text()
                       : v.isNumber() ? std::to_string(v.number())
                                      : "-"));
    });
    return out;
}

std::string saved(TcxSpreadSheetBook& book, IcxBookFormat& format) {
    std::ostringstream out;
    book.saveToStream(out, format);
    return out.str();
}

struct Loaded {
    TcxExcelFileFormat reader;
    TcxExcelWriterFormat format{&reader};
    TcxSpreadSheetBook eager, kept;
    explicit Loaded(const std::vector<std::uint8_t>& file) {
        eager.loadFromBytes(file, format);
        auto owner = std::make_shared<const std::vector<std::uint8_t>>(file);
        kept.loadFromBytes(*owner, format, owner);
    }
};

TEST(SourceTexts, KeptTextsAreTheDecodedBookAndSaveToTheSameBytes) {
    Loaded l(sampleFile());
    ASSERT_EQ(l.eager.sourceTexts(), nullptr);  // no owner: decoded at load
    ASSERT_NE(l.kept.sourceTexts(), nullptr);
    EXPECT_TRUE(sameSnapshot(snapshot(l.eager), snapshot(l.kept)));
    EXPECT_EQ(l.kept.sheet(0).cellValue(0, 2).kind(), Value::Kind::Empty);  // the empty string: a blank
    EXPECT_EQ(l.kept.sheet(0).cellValue(0, 4).text(), "abc");
    EXPECT_EQ(l.kept.sheet(0).cellValue(0, 5).text().substr(150, 3), "\uFFFD");
    const std::string a = saved(l.eager, l.format), b = saved(l.kept, l.format);
    EXPECT_TRUE(a == b) << "saved files differ";

    // And the saved file reads back to the same cells (the sample has no
    // style records, so only the values are compared).
    TcxSpreadSheetBook back;
    back.loadFromBytes({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()}, l.format);
    EXPECT_TRUE(values(back) == values(l.eager));
}

TEST(SourceTexts, EditsMovesAndUndoOnKeptTexts) {
    Loaded l(sampleFile());
    TcxSpreadSheetBook& book = l.kept;
    const std::string before = snapshot(book);
    const std::string cyrillic = std::string(book.sheet(0).cellValue(0, 1).text());

    book.setCellText(0, 0, 0, "typed over a kept text");
    book.insertCells(0, {0, 0, 0, 0}, ShiftMode::Rows);
    EXPECT_TRUE(book.sheet(0).cellValue(0, 2).text() == cyrillic);  // moved down one row
    EXPECT_TRUE(book.copy(0, {0, 2, 0, 2}).text.substr(0, cyrillic.size()) == cyrillic);
    book.undo();
    book.undo();
    EXPECT_TRUE(sameSnapshot(before, snapshot(book)));

    // A typed text equal to a kept one is saved once in the shared strings.
    book.setCellText(0, 3, 3, cyrillic);
    const std::string withCopy = saved(book, l.format);
    l.eager.setCellText(0, 3, 3, cyrillic);
    EXPECT_TRUE(withCopy == saved(l.eager, l.format));
}

}  // namespace
}  // namespace gridmont::biff
