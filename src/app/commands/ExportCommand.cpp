// Export to Excel (miExp2XLClick): the results grid written as a new .xls
// workbook of what it shows (every group expanded first), under a name from
// the save dialog, which asks before replacing a file.
#include "app/AppSettings.h"
#include "app/TfrmMain.h"
#include "app/commands/Commands.h"
#include "app/windows/TfrmResultsView.h"
#include "export/ExportErrors.h"
#include "export/GridExport.h"

namespace gridmont::app {

void exportGridToExcel(TfrmMain& main, TfrmResultsView& results) {
    const QString chosen = main.dialogs().saveFileName(&main, excelFileFilter());
    if (chosen.isEmpty()) return;
    gridexport::TcxGridExportResult result;
    try {
        result = gridexport::ExportGridToWorkbook(chosen.toStdString(), results.model());
    } catch (const gridexport::EcxGridExport& e) {
        // The general error report, with the reason the file could not be made.
        const QString why =
            e.detail().empty() ? QString() : QStringLiteral("\n\r") + QString::fromStdString(e.detail());
        main.reportError(QString::fromUtf8(e.what()) + why);
        return;
    }
    // A sheet holds 65,536 rows: say how many lines did not fit.
    if (const std::string leftOut = gridexport::leftOutMessage(result); !leftOut.empty())
        main.dialogs().message(&main, applicationTitle(), QString::fromStdString(leftOut), MessageIcon::Warning,
                               MessageButtons::Ok);
}

}  // namespace gridmont::app
