// The fix-ups of what libxlsxwriter cannot write, and the zip copy that
// applies them.
#include "ZipEntries.h"

#include "common/Error.h"
#include "convert/XlsxFixups.h"
#include "convert/XlsxWriter.h"
#include "convert/ZipRewrite.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace gridmont::convert {
namespace {

namespace fs = std::filesystem;

// Feeds input to the editor in pieces of piece bytes, the last one possibly shorter, each with
// last false, then one empty call with last true; the output of every call is appended to one
// string in order.
std::string runEditor(ZipEntryEditor& editor, std::string_view input, std::size_t piece) {
    std::string out;
    for (std::size_t at = 0; at < input.size(); at += piece) editor.edit(input.substr(at, piece), false, out);
    editor.edit({}, true, out);
    return out;
}

// A sheet part as libxlsxwriter writes it, and what the fix-up makes of
// it: exact texts for 17-digit numbers and results, error cells for errors;
// the text "#N/A", 1.5 and the blank stay.
TEST(SheetFixer, FixesTheSameWhateverThePieces) {
    // The cells behind the XML below: A1 a 17-digit number, B1 an error, C1 a formula over A1, A2
    // 1.5, B2 the text "#N/A" and D2 a styled blank.
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    s.setCellNumber(0, 0, 0.1 + 0.2);
    s.setCellError(1, 0, ErrorValue::NA);
    s.setCellFormula(2, 0, "=A1+0");
    s.setCellNumber(0, 1, 1.5);
    s.setCellText(1, 1, "#N/A");
    s.setCellStyle(3, 1, book.styles().intern(TcxSSCellStyleRec{.Format = 2}));
    book.recalculate();
    // What libxlsxwriter writes: 0.3 with 15 digits, and the error in B1 as an inline string just
    // like the text in B2.
    const std::string written =
        "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>0.3</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>#N/A</t></is></c>"
        "<c r=\"C1\"><f>A1+0</f><v>0.3</v></c></row><row r=\"2\"><c r=\"A2\"><v>1.5</v></c>"
        "<c r=\"B2\" t=\"inlineStr\"><is><t>#N/A</t></is></c><c r=\"D2\" s=\"2\"/></row></sheetData>";
    const std::string fixed =
        "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>0.30000000000000004</v></c><c r=\"B1\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"C1\"><f>A1+0</f><v>0.30000000000000004</v></c></row><row r=\"2\"><c r=\"A2\"><v>1.5</v></c>"
        "<c r=\"B2\" t=\"inlineStr\"><is><t>#N/A</t></is></c><c r=\"D2\" s=\"2\"/></row></sheetData>";
    // Pieces of 1, 2, 5 and 31 bytes cut through tags and values, so the output must not depend on
    // where a piece ends; the whole text is the single-piece case.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{31}, written.size()}) {
        // A new editor for each run, built from the sheet, so one run leaves nothing behind for
        // the next.
        const auto editor = sheetFixer(s);
        EXPECT_EQ(runEditor(*editor, written, piece), fixed) << "pieces of " << piece;
    }
    // A cell to fix that is not written as the writer writes it.
    const auto editor = sheetFixer(s);
    // B1 holds an error, but here its text is "#REF!" where the written part above has "#N/A", so
    // the fixer throws Error.
    EXPECT_THROW(runEditor(*editor, "<c r=\"B1\" t=\"inlineStr\"><is><t>#REF!</t></is></c>", 8), Error);
}

// cellFix gives something that tests true only for a cell that needs a fix; among these numbers
// that is each one whose shortest exact form needs 17 significant digits.
TEST(SheetFixer, TellsWhichCellsNeedIt) {
    TcxSpreadSheetBook book;
    IcxBookSheet& s = book.sheet(0);
    s.setCellNumber(0, 0, 1.0 / 3);    // 0.3333333333333333: 16 digits give it back
    s.setCellNumber(0, 1, 2.0 / 3);    // 0.6666666666666666: 16 too
    s.setCellNumber(0, 2, 0.1 + 0.7);  // 0.7999999999999999: 16
    s.setCellNumber(0, 3, 1.1 * 1.1);  // 1.2100000000000002: 17
    s.setCellNumber(0, 4, 1e23);       // 9.999999999999999E+22 in 16 digits gives it back too
    s.setCellNumber(0, 5, 5e-324);     // the smallest subnormal: 4.940656458412465E-324
    s.setCellNumber(0, 6, -1.0 / 7);   // -0.14285714285714285: 17
    const std::vector<bool> expected = {false, false, false, true, false, false, true};
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(static_cast<bool>(cellFix(s, *s.cell(0, row))), expected[static_cast<std::size_t>(row)]) << row;
}

// SetUp writes a one-cell .xlsx into a folder of its own; copy rewrites it into out.xlsx in the
// same folder with the given edits, and TearDown removes the folder.
class ZipCopy : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gridmont_zip_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        TcxSpreadSheetBook book;
        book.sheet(0).setCellText(0, 0, "kept");
        writeXlsx(book, (dir / "in.xlsx").string());
    }
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode, so the zip bytes reach the file unchanged.
    void copy(std::span<const ZipEdit> edits) {
        std::ofstream out(dir / "out.xlsx", std::ios::binary);
        rewriteZip((dir / "in.xlsx").string(), out, edits);
    }

    fs::path dir;
};

// Passes every piece through and appends a marker after the last, so the edited entry must equal
// the original content plus the marker.
class Shout final : public ZipEntryEditor {
public:
    void edit(std::string_view piece, bool last, std::string& out) override {
        out.append(piece);
        if (last) out.append("<!-- edited -->");
    }
};

TEST_F(ZipCopy, EditsOneEntryAndCopiesTheOthers) {
    Shout shout;
    const ZipEdit edits[] = {{"xl/workbook.xml", &shout}};
    copy(edits);
    // Each archive's entries as content keyed by entry name, compared one by one below.
    const auto before = test::zipEntries((dir / "in.xlsx").string());
    const auto after = test::zipEntries((dir / "out.xlsx").string());  // checks every CRC
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [name, content] : before)
        EXPECT_EQ(after.at(name), name == "xl/workbook.xml" ? content + "<!-- edited -->" : content) << name;
}

TEST_F(ZipCopy, RefusesWhatItCannotCopy) {
    Shout shout;
    // An edit for an entry the archive does not hold is an error, not skipped.
    const ZipEdit missing[] = {{"xl/nothing.xml", &shout}};
    EXPECT_THROW(copy(missing), Error);
    // Cut inside the central directory.
    const std::string whole = test::readFileBytes((dir / "in.xlsx").string());
    // Drops the last 30 bytes of the input; a copy with no edits must then fail.
    std::ofstream((dir / "in.xlsx"), std::ios::binary)
        .write(whole.data(), static_cast<std::streamsize>(whole.size() - 30));
    EXPECT_THROW(copy({}), Error);
}

}  // namespace
}  // namespace gridmont::convert
