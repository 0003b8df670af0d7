#include "app/AppSettings.h"
#include "app/TfrmMain.h"
#include "app/commands/Commands.h"
#include "app/windows/TdlgXL_Info.h"
#include "app/windows/TfrmXLPreview.h"
#include "app/windows/WorkProgress.h"
#include "common/Error.h"
#include "platform/book/Book.h"
#include "platform/tables/Database.h"
#include "platform/tables/TableError.h"

namespace gridmont::app {

namespace {

// Icon of a type family in TdlgXL_Info::ilDataType.
int familyIcon(tables::FieldType type) {
    switch (type) {
    case tables::FieldType::DateTime: return 0;
    case tables::FieldType::Currency: return 1;
    case tables::FieldType::Numeric: return 2;
    case tables::FieldType::Text: return 3;
    }
    return 3;
}

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

void checkWorkbook(TfrmMain& main) {
    ShellState& state = main.state();
    if (!state.preview) return;
    if (state.newWorkbook) {
        main.dialogs().message(&main, applicationTitle(), QStringLiteral("To analyze DATA, you need to save it first"),
                               MessageIcon::None, MessageButtons::Ok);
        return;
    }
    if (main.worksheetModified()) {
        const Answer answer = main.dialogs().message(&main, QStringLiteral("Confirmation"),
                                                     QStringLiteral("Worksheet was modified. Save changes?"),
                                                     MessageIcon::Information, MessageButtons::YesNo);
        if (answer == Answer::Yes) {
            const QString chosen = main.dialogs().saveFileName(&main, excelFileFilter());
            if (!chosen.isEmpty()) {
                const QString path = saveBook(main, state.preview->book(), withXlsExtension(chosen));
                if (!path.isEmpty()) {
                    state.currentFileName = path;
                    main.setStatusText(path);
                }
            }
        }
    }

    const std::string file = state.currentFileName.toStdString();
    tables::Connection& connection = main.adoConnection();
    tables::Query& query = main.adoQuery();
    std::string table;  // the active worksheet's table
    {
        // A large sheet takes a while to read and count: progress with
        // Cancel, which ends the command without a word.
        WorkProgress progress(&main, QStringLiteral("Check"), connection);
        try {
            connection.close();
            connection.setConnectionString(tables::makeConnectionString(file));
            connection.open();

            const std::vector<std::string> names = tables::tableNames(file);
            const int sheet = state.preview->book().activeSheetIndex();
            if (sheet < 0 || std::size_t(sheet) >= names.size())
                throw Error("The saved workbook has no table for worksheet " + std::to_string(sheet + 1));

            table = names[std::size_t(sheet)];
            query.close();
            query.setSql(tables::selectAllSql(table));
            query.open();
        } catch (const tables::TableError& e) {
            if (e.code() != tables::TableErrc::Cancelled) throw;
            query.close();
            connection.close();
            return;
        }
    }

    auto* dialog = new TdlgXL_Info(&main);
    dialog->setSource(QString::fromStdString(table), state.currentFileName);
    dialog->clearList();
    for (const tables::QueryField& field : query.fields())
        dialog->addColumn(QString::fromStdString(field.name), qs(tables::fieldTypeText(field.type)),
                          familyIcon(field.type));
    dialog->setCounts(query.recordCount(), query.fields().size());
}

}  // namespace gridmont::app
