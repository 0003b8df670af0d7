// gridmont export FILE OUT [--sheet N] [--group-by COLUMN]...
//     [--sum|--min|--max|--avg|--count COLUMN]... [--where "COLUMN OP VALUE"]...
// The window's Export to Excel from the command line: a worksheet of FILE
// read as a table, set up as summarize sets it up, and written as the
// results grid shows it (groups expanded, group footers, footer, styles)
// to OUT with the extension .xls. Prints the path written; lines beyond an
// Excel sheet's 65,536 rows are left out with a warning.
#include "cli/Commands.h"
#include "cli/GridSettings.h"
#include "common/Error.h"
#include "export/ExportErrors.h"
#include "export/GridExport.h"

#include <string>
#include <vector>

namespace gridmont::cli {

namespace {

constexpr std::string_view kUsage =
    "Usage: gridmont export FILE OUT [--sheet N] [--group-by COLUMN]... "
    "[--sum|--min|--max|--avg|--count COLUMN]... [--where \"COLUMN OP VALUE\"]...\n";

}  // namespace

int runExport(Args args, std::ostream& out, std::ostream& err) {
    GridSettings settings;
    std::string target;
    try {
        std::vector<std::string> files;
        settings = parseGridSettings(args, files);
        if (files.size() != 2) throw UsageError{files.size() < 2 ? "FILE and OUT are needed" : "one FILE and one OUT"};
        settings.file = files[0];
        target = files[1];
    } catch (const UsageError& e) {
        err << "gridmont export: " << e.message << '\n' << kUsage;
        return 2;
    }
    try {
        const auto view = loadGridView(settings);
        applyGridSettings(*view, settings);
        const auto result = gridexport::ExportGridToWorkbook(target, view.get());
        if (const std::string warning = gridexport::leftOutMessage(result); !warning.empty())
            err << "gridmont export: warning: " << warning << '\n';
        out << result.fileName << '\n';
        return 0;
    } catch (const UsageError& e) {
        err << "gridmont export: " << e.message << '\n';
        return 2;
    } catch (const gridexport::EcxGridExport& e) {
        // The fixed message, and why: "Cannot save file "x.xls". No such file or directory".
        err << "gridmont export: " << e.what() << (e.detail().empty() ? "" : ": " + e.detail()) << '\n';
        return 1;
    } catch (const Error& e) {
        err << "gridmont export: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace gridmont::cli
