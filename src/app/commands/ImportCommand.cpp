#include "app/TfrmMain.h"
#include "app/commands/Import.h"
#include "app/windows/TfrmXLPreview.h"
#include "platform/book/Book.h"
#include "platform/tables/Database.h"
#include "platform/widgets/SpreadSheetBookView.h"

#include <QApplication>
#include <QGuiApplication>

namespace gridmont::app {

namespace {

constexpr int kMaxColumns = 256;
constexpr int kMaxRows = 65536;

// Restores the cursor and ends the book's update however the import ends.
class ImportScope {
public:
    ImportScope(TcxSpreadSheetBook& book, tables::Connection& connection, widgets::TcxSpreadSheetBookView& view)
        : book_(book), connection_(connection), view_(view) {
        book_.beginUpdate();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~ImportScope() {
        connection_.close();
        QGuiApplication::restoreOverrideCursor();
        book_.endUpdate();
        view_.refresh();
    }

private:
    TcxSpreadSheetBook& book_;
    tables::Connection& connection_;
    widgets::TcxSpreadSheetBookView& view_;
};

// A caption the book takes for a table name it refuses (longer than 31
// characters, holding : \\ / ? * [ ], or already used): the name cut to 31
// characters with those characters replaced, numbered when taken. Refusing
// would lose the whole import over a name, e.g. the file name a single-sheet
// Excel 2.1-4.0 workbook's table gets.
std::string fallbackCaption(const std::string& name, int attempt) {
    QString caption = QString::fromStdString(name);
    for (QChar& ch : caption)
        if (QStringLiteral(":\\/?*[]").contains(ch)) ch = QLatin1Char('_');
    caption = caption.trimmed();
    if (caption.isEmpty()) caption = QStringLiteral("Sheet");
    const QString suffix = attempt > 0 ? QStringLiteral(" (%1)").arg(attempt + 1) : QString();
    return (caption.left(31 - suffix.size()) + suffix).toStdString();
}

void captionSheet(TcxSpreadSheetBook& book, int sheet, const std::string& name) {
    const auto apply = [&](const std::string& caption) {
        if (sheet == 0)
            book.renameSheet(0, caption);
        else
            book.appendSheet(caption);
    };
    try {
        apply(name);  // the table's name exactly, whenever the book takes it
        return;
    } catch (const ESpreadSheetError& e) {
        if (e.code() != BookErrorCode::SheetCaptionInvalid) throw;
    }
    for (int attempt = 0;; ++attempt) {
        try {
            apply(fallbackCaption(name, attempt));
            return;
        } catch (const ESpreadSheetError& e) {
            if (e.code() != BookErrorCode::SheetCaptionInvalid || attempt >= 255) throw;
        }
    }
}

void importTable(TcxSpreadSheetBook& book, tables::Query& query, int sheet, const std::string& name) {
    query.close();
    query.setSql(tables::selectAllSql(name));
    query.open();
    captionSheet(book, sheet, name);

    const std::size_t fields = query.fields().size();
    int row = 0;
    for (query.first(); !query.eof() && row < kMaxRows; query.next(), ++row)
        for (std::size_t c = 0; c < fields && c < std::size_t(kMaxColumns); ++c)
            book.setCellText(sheet, int(c), row, query.fieldText(c));

    // The records move down one row to make room for the column names.
    book.selectCell(sheet, 0, 0);
    book.insertCells(sheet, CellRange{0, 0, 0, 0}, ShiftMode::Rows);
    for (std::size_t c = 0; c < fields && c < std::size_t(kMaxColumns); ++c) {
        book.setCellText(sheet, int(c), 0, query.fields()[c].name);
        book.setCellBold(sheet, int(c), 0, true);
    }
}

}  // namespace

void importWorkbook(TfrmMain& main, TfrmXLPreview& preview, const QString& path) {
    const std::string file = path.toStdString();
    const std::vector<std::string> names = tables::tableNames(file);

    tables::Connection& connection = main.adoConnection();
    connection.close();
    connection.setConnectionString(tables::makeConnectionString(file));
    try {
        connection.open();
    } catch (...) {
        main.dialogs().message(&main, QStringLiteral("Warning"),
                               QStringLiteral("Unable to extract data from the workbook"), MessageIcon::Warning,
                               MessageButtons::Ok);
        throw;
    }

    TcxSpreadSheetBook& book = preview.book();
    ImportScope scope(book, connection, *preview.cxssbImportXL());
    for (std::size_t i = 0; i < names.size(); ++i)
        importTable(book, main.adoQuery(), int(i), names[i]);
}

}  // namespace gridmont::app
