// Save As: .xls renames the book's file as Save does; .xlsx and .csv write a
// copy and leave the book's file name and modified state alone.
#include "ShellFixture.h"

#include "convert/ZipEntries.h"

#include <QFile>

namespace gridmont::app::test {
namespace {

// Every test starts from a new, never-saved workbook whose two cells on the first row both contain
// a comma, so CSV quoting shows in the output.
class SaveAsTest : public ShellFixture {
protected:
    void SetUp() override {
        window->miNewClick();
        book().setCellText(0, 0, 0, "a,b");
        book().setCellText(0, 1, 0, "2,5");
        // The book must already count as modified here, so the copy tests can show that writing
        // .xlsx or .csv leaves it modified.
        ASSERT_TRUE(window->worksheetModified());
    }
    // Reads raw bytes, so CSV line endings are compared exactly.
    std::string contents(const QString& path) const { return gridmont::test::readFileBytes(path.toStdString()); }
};

TEST_F(SaveAsTest, XlsxWritesACopyAndLeavesTheBookAlone) {
    EXPECT_TRUE(shown("miSaveAs"));
    const QString fileName = window->state().currentFileName;
    dialogs.savePaths = {tempPath(QStringLiteral("copy.xlsx"))};
    window->miSaveAsClick();
    // The dialog offers the three formats with .xls first; when a name lacks an extension, the
    // selected filter supplies it.
    EXPECT_EQ(dialogs.lastFilter,
              QStringLiteral("Excel 97-2003 (*.xls);;Excel workbook (*.xlsx);;CSV, current sheet (*.csv)"));
    const auto parts = gridmont::test::zipEntries(tempPath(QStringLiteral("copy.xlsx")).toStdString());
    // The cell text must reach the first worksheet's XML with its comma unchanged.
    EXPECT_NE(parts.at("xl/worksheets/sheet1.xml").find("<t>a,b</t>"), std::string::npos);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // No save of the book itself is recorded for a copy, unlike the .xls case, which records one.
    EXPECT_EQ(recording.saves, 0);
    EXPECT_EQ(window->state().currentFileName, fileName);
    EXPECT_TRUE(window->state().newWorkbook);
    EXPECT_TRUE(window->worksheetModified());
}

TEST_F(SaveAsTest, XlsxTellsWhatItLeftOut) {
    // Workbook protection is the part of this book that an .xlsx copy cannot hold, so a warning is
    // expected.
    book().setProtected(true);
    dialogs.savePaths = {tempPath(QStringLiteral("locked.xlsx"))};
    window->miSaveAsClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral("locked.xlsx was saved without what .xlsx cannot hold:\n\rworkbook protection"));
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("locked.xlsx"))));
}

// A name without one of the three extensions takes the chosen filter's.
TEST_F(SaveAsTest, CsvWritesTheActiveSheet) {
    book().appendSheet("Second");
    book().setCellText(1, 0, 0, "second sheet");
    book().setActiveSheet(1);
    // The extensionless name "sheet" takes .csv from this filter, and only the active second sheet
    // is written.
    dialogs.selectedFilter = QStringLiteral("CSV, current sheet (*.csv)");
    dialogs.savePaths = {tempPath(QStringLiteral("sheet"))};
    window->miSaveAsClick();
    EXPECT_EQ(contents(tempPath(QStringLiteral("sheet.csv"))), "second sheet\r\n");
    dialogs.selectedFilter.clear();
    book().setActiveSheet(0);
    dialogs.savePaths = {tempPath(QStringLiteral("first.csv"))};
    window->miSaveAsClick();
    // Each field containing a comma is quoted, fields are joined by a comma, and the row ends with
    // CRLF.
    EXPECT_EQ(contents(tempPath(QStringLiteral("first.csv"))), "\"a,b\",\"2,5\"\r\n");
    EXPECT_EQ(recording.saves, 0);
    EXPECT_TRUE(window->state().newWorkbook);
    EXPECT_TRUE(window->worksheetModified());
}

TEST_F(SaveAsTest, XlsSavesTheBookUnderTheNewName) {
    // The .xls extension in the name beats the selected .xlsx filter.
    dialogs.selectedFilter = QStringLiteral("Excel workbook (*.xlsx)");  // the extension wins
    dialogs.savePaths = {tempPath(QStringLiteral("renamed.xls"))};
    window->miSaveAsClick();
    EXPECT_EQ(recording.saves, 1);
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("renamed.xls"))));
    EXPECT_EQ(window->state().currentFileName, tempPath(QStringLiteral("renamed.xls")));
    EXPECT_FALSE(window->state().newWorkbook);
    EXPECT_FALSE(window->worksheetModified());
}

TEST_F(SaveAsTest, AFailedCopyIsReportedAndChangesNothing) {
    // The first path points into a folder that does not exist, so writing fails; the empty second
    // path answers the next dialog as a cancel.
    dialogs.savePaths = {tempPath(QStringLiteral("no/such/folder/copy.xlsx")), QString()};
    window->miSaveAsClick();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(window->state().newWorkbook);
    EXPECT_TRUE(window->worksheetModified());
    window->miSaveAsClick();  // cancelled
    EXPECT_EQ(dialogs.messages.size(), 1);
}

}  // namespace
}  // namespace gridmont::app::test
