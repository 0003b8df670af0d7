// The book's save through the writer: the walk over a real book, and the
// book's save-to-file running it (temporary file, rename, failure).
#include "biff/writer/BookWriter.h"
#include "biff/writer/WriterErrors.h"

#include "RecordList.h"
#include "WriterFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace gridmont;
using namespace gridmont::biff;
using namespace gridmont::biff::test;
namespace fs = std::filesystem;

namespace {

// The workbook stream of a saved file (it follows the container block).
std::vector<Rec> savedRecords(const std::string& file) {
    // The stream size is in the directory entry of "Workbook": for the small
    // layout at sector 1, entry 1, offset 120; for the large layout likewise.
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    const std::uint32_t size = loadU32(p + 1024 + 128 + 120);
    const std::uint32_t start = loadU32(p + 1024 + 128 + 116);
    const bool small = size < 4096;
    const std::size_t offset = small ? 2048 : (start + 1) * 512;
    return parseRecords(file.substr(offset, size));
}

struct Sample {
    TcxSpreadSheetBook book;
    Sample() {
        IcxSpreadSheetBook& b = book;
        IcxBookSheet& s = b.sheet(0);
        s.setCellText(0, 0, "Name");
        s.setCellNumber(0, 1, 0.1 + 0.2);
        s.setCellBoolean(1, 1, true);
        s.setCellError(2, 1, ErrorValue::Div0);
        s.setCellText(3, 1, "12.5");
        s.setCellText(0, 2, std::string(300, 'L'));
        s.setCellFormula(1, 2, "=A2*2");
        TcxSSCellStyleRec bold = b.defaultStyle();
        TcxSSFontRec f = *bold.Font;
        f.Style = kFontBold;
        bold.Font = b.styles().font(f);
        s.setCellStyle(0, 0, b.styles().intern(bold));
        s.mergeRange({0, 4, 2, 5});
        s.setColumnSize(1, 100, true, true);
        s.setRowSize(3, 30, true, false);
        const int second = b.addSheet("Zweite", false);
        b.sheet(second).setCellText(0, 0, "x");
        b.defineName("Area", 1, {0, 0, 3, 3});
        b.setDate1904(true);
    }
};

TEST(BookWriter, WalksTheBookInSaveOrder) {
    Sample sample;
    std::vector<int> progress;
    std::ostringstream out;
    WriteBook(sample.book, out, [&](const void*, std::uint8_t p) { progress.push_back(p); });
    const auto all = savedRecords(out.str());
    EXPECT_EQ(progress, (std::vector<int>{0, 50}));

    const auto globals = substream(all, 0);
    EXPECT_EQ(only(globals, 0x0085).size(), 2u);
    EXPECT_EQ(only(globals, 0x0022).size(), 1u);  // 1904 dates
    EXPECT_EQ(only(globals, 0x0018).size(), 1u);

    const auto sheet = substream(all, 1);
    const Rec number = only(sheet, 0x0203).at(0);
    EXPECT_EQ(number.f64(6), 0.1 + 0.2);
    const auto be = only(sheet, 0x0205);
    ASSERT_EQ(be.size(), 2u);
    EXPECT_EQ(be[0].data[6], 1);
    EXPECT_EQ(be[1].data[6], 0x07);
    EXPECT_EQ(be[1].data[7], 1);
    const auto labels = only(sheet, 0x0204);
    auto labelAt = [&](int col, int row) {
        for (const Rec& r : labels)
            if (r.u16(2) == col && r.u16(0) == row) return r;
        ADD_FAILURE() << "no LABEL at column " << col << ", row " << row;
        return Rec{};
    };
    const Rec text = labelAt(3, 1);  // "12.5" stays a text
    ASSERT_EQ(text.data.size(), 9u + 8);
    EXPECT_EQ(text.u16(9), u'1');
    // The formula is saved with the engine's tokens and its value; one the
    // engine cannot compile keeps its text.
    const auto tokens =
        static_cast<const IcxSpreadSheetBook&>(sample.book)
            .sheet(0)
            .formulaTokens(static_cast<const IcxSpreadSheetBook&>(sample.book).sheet(0).cell(1, 2)->FormulaId);
    if (!tokens.empty()) {
        const Rec f = only(sheet, 0x0006).at(0);
        EXPECT_EQ(f.u16(0), 2);
        EXPECT_EQ(f.u16(2), 1);
        EXPECT_EQ(f.f64(6), 0.6000000000000001);
        EXPECT_TRUE(std::equal(tokens.begin(), tokens.end(), f.data.begin() + 22));
    } else {
        const Rec formulaText = labelAt(1, 2);
        ASSERT_FALSE(formulaText.data.empty());
        EXPECT_EQ(formulaText.u16(9), u'=');
    }
    EXPECT_EQ(only(sheet, 0x00FD).size(), 1u);
    const auto merged = only(sheet, 0x00E5);
    ASSERT_EQ(merged.size(), 1u);
    // mergeRange takes an inclusive range; the book keeps it exclusive and
    // the writer subtracts 1 again.
    EXPECT_EQ(merged[0].u16(2), 4);
    EXPECT_EQ(merged[0].u16(4), 5);
    EXPECT_EQ(merged[0].u16(6), 0);
    EXPECT_EQ(merged[0].u16(8), 2);
    const auto cols = only(sheet, 0x007D);
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0].u16(0), 1);
    EXPECT_EQ(cols[0].u16(4), 3660);
    const auto rows = only(sheet, 0x0208);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].u16(12), 0x0160);  // hidden
    // The bold style got its own FONT and XF.
    EXPECT_NE(only(sheet, 0x0204).at(0).u16(4), only(sheet, 0x0203).at(0).u16(4));
}

// Column 255 and row 65535 have no COLINFO or ROW of their own; their cells
// are written. A column whose lock differs from the default style's points at
// the default-lock XF.
TEST(BookWriter, LastColumnAndRow) {
    TcxSpreadSheetBook book;
    IcxBookSheet& s = static_cast<IcxSpreadSheetBook&>(book).sheet(0);
    s.setColumnSize(254, 80, true, true);
    s.setColumnSize(255, 80, true, true);
    s.setColumnSize(3, 64, false, true);  // default-size width, but unlocked
    s.setRowSize(65534, 30, true, true);
    s.setRowSize(65535, 30, true, true);
    s.setCellNumber(255, 65535, 7);
    std::ostringstream out;
    WriteBook(book, out, {});
    const auto sheet = substream(savedRecords(out.str()), 1);
    const auto cols = only(sheet, 0x007D);
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].u16(0), 3);
    EXPECT_EQ(cols[0].u16(6), 17);
    EXPECT_EQ(cols[1].u16(0), 254);
    EXPECT_EQ(cols[1].u16(6), 1);
    const auto rows = only(sheet, 0x0208);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].u16(0), 65534);
    const Rec n = only(sheet, 0x0203).at(0);
    EXPECT_EQ(n.u16(0), 65535);
    EXPECT_EQ(n.u16(2), 255);
    const Rec dim = only(sheet, 0x0200).at(0);
    EXPECT_EQ(dim.u32(4), 65536u);
    EXPECT_EQ(dim.u16(10), 256);
}

TEST(BookWriter, SaveToFileReplacesTheTargetOnlyWhenComplete) {
    const fs::path dir = fs::temp_directory_path() / ("gridmont_writer_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "book.xls";
    {
        std::ofstream old(target, std::ios::binary);
        old << "previous contents";
    }
    TcxExcelWriterFormat format;
    Sample sample;
    // A text too long for a cell: the save fails, the old file stays.
    static_cast<IcxSpreadSheetBook&>(sample.book).sheet(0).setCellText(5, 5, std::string(40000, 'x'));
    EXPECT_THROW(sample.book.saveToFile(target.string(), format), std::exception);
    {
        std::ifstream in(target, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(s, "previous contents");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a partial file was left";

    static_cast<IcxSpreadSheetBook&>(sample.book).sheet(0).setCellText(5, 5, "fits");
    sample.book.saveToFile(target.string(), format);
    std::ifstream in(target, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(s.size() % 512, 0u);
    EXPECT_EQ(s.substr(0, 4), "\xD0\xCF\x11\xE0");
    EXPECT_FALSE(only(savedRecords(s), 0x0204).empty());
    fs::remove_all(dir);
}

// A saved file is readable as any file the user creates (not only by its
// owner, as the temporary file it is written to), and a replaced file keeps
// its mode.
TEST(BookWriter, SavedFileHasTheUsualMode) {
    const fs::path dir = fs::temp_directory_path() / ("gridmont_mode_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const mode_t old = ::umask(022);
    TcxExcelWriterFormat format;
    Sample sample;
    sample.book.saveToFile((dir / "new.xls").string(), format);
    EXPECT_EQ(fs::status(dir / "new.xls").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir / "new.xls", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    sample.book.saveToFile((dir / "new.xls").string(), format);
    EXPECT_EQ(fs::status(dir / "new.xls").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ::umask(old);
    fs::remove_all(dir);
}

}  // namespace
