// Save As: the preview's book under a new name as .xls, the way Save saves
// it, or a copy as .xlsx or .csv. Gridmont does not open .xlsx or .csv files,
// so a copy leaves the book on its own file: its name and modified state
// stay as they were.
#include "app/AppSettings.h"
#include "app/TfrmMain.h"
#include "app/commands/Commands.h"
#include "app/windows/TfrmXLPreview.h"
#include "convert/CsvWriter.h"
#include "convert/XlsxWriter.h"
#include "platform/book/Book.h"

#include <QFileInfo>
#include <QStringList>

namespace gridmont::app {

namespace {

enum class SaveAsFormat { Xls, Xlsx, Csv };

struct SaveAsFilter {
    SaveAsFormat format;
    const char* filter;     // as the dialog shows it
    const char* extension;  // given to a name without it
};

constexpr SaveAsFilter kFilters[] = {
    {SaveAsFormat::Xls, "Excel 97-2003 (*.xls)", ".xls"},
    {SaveAsFormat::Xlsx, "Excel workbook (*.xlsx)", ".xlsx"},
    {SaveAsFormat::Csv, "CSV, current sheet (*.csv)", ".csv"},
};

// The format a name's extension names; null for another extension.
const SaveAsFilter* byExtension(const QString& path) {
    for (const SaveAsFilter& f : kFilters)
        if (path.endsWith(QLatin1String(f.extension), Qt::CaseInsensitive)) return &f;
    return nullptr;
}

const SaveAsFilter& byFilter(const QString& filter) {
    for (const SaveAsFilter& f : kFilters)
        if (filter == QLatin1String(f.filter)) return f;
    return kFilters[0];
}

// Writes a copy through `write` with the progress bar showing.
template <class Write>
void writeCopy(TfrmMain& main, Write&& write) {
    main.showProgress(0);
    try {
        write();
    } catch (...) {
        main.showProgress(-1);
        throw;
    }
    main.showProgress(-1);
}

}  // namespace

void saveWorkbookAs(TfrmMain& main) {
    ShellState& state = main.state();
    if (!state.preview) return;
    QStringList filters;
    for (const SaveAsFilter& f : kFilters) filters << QLatin1String(f.filter);
    QString selected = filters.first();
    const QString chosen = main.dialogs().saveFileNameAndFilter(&main, filters.join(QStringLiteral(";;")), &selected);
    if (chosen.isEmpty()) return;
    // The name's extension chooses the format; a name without one of the
    // three takes the chosen filter's.
    const SaveAsFilter* known = byExtension(chosen);
    const SaveAsFilter& format = known ? *known : byFilter(selected);
    TcxSpreadSheetBook& book = state.preview->book();
    switch (format.format) {
    case SaveAsFormat::Xls: saveWorkbookTo(main, withXlsExtension(chosen)); return;
    case SaveAsFormat::Xlsx: {
        const QString path = known ? chosen : chosen + QLatin1String(format.extension);
        convert::XlsxResult result;
        writeCopy(main, [&] { result = convert::writeXlsx(book, path.toStdString()); });
        if (result.leftOut.empty()) return;
        QString leftOut;
        for (const std::string& item : result.leftOut)
            leftOut += (leftOut.isEmpty() ? QString() : QStringLiteral("; ")) + QString::fromStdString(item);
        main.dialogs().message(&main, applicationTitle(),
                               QFileInfo(path).fileName() +
                                   QStringLiteral(" was saved without what .xlsx cannot "
                                                  "hold:\n\r") +
                                   leftOut,
                               MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    case SaveAsFormat::Csv: {
        const QString path = known ? chosen : chosen + QLatin1String(format.extension);
        writeCopy(main, [&] {
            convert::writeCsvFile(book, book.activeSheetIndex(), path.toStdString(), convert::CsvOptions{});
        });
        return;
    }
    }
}

}  // namespace gridmont::app
