// gridmont export-sqlite FILE OUT.db: every worksheet of FILE as a typed
// table in a SQLite database file, the tables `query` sees. Prints the path
// written.
#include "cli/Commands.h"
#include "cli/Messages.h"
#include "common/AtomicSave.h"
#include "common/Error.h"
#include "platform/tables/Database.h"

namespace gridmont::cli {

int runExportSqlite(Args args, std::ostream& out, std::ostream& err) {
    constexpr std::string_view kCommand = "export-sqlite";
    if (args.size() != 2 || (args[0].starts_with("-") && args[0] != "-") || args[1].starts_with("-"))
        return usageError(err, kCommand);
    const std::string file(args[0]), target(args[1]);
    if (refusedStandardInput(err, kCommand, file)) return kFailed;
    try {
        tables::Connection connection;
        connection.setConnectionString(tables::makeConnectionString(file));
        tables::exportDatabase(connection, target);
    } catch (const SaveError& e) {
        return failure(err, kCommand, target, e);
    } catch (const Error& e) {
        return failure(err, kCommand, file, e);
    }
    out << target << '\n';
    return 0;
}

}  // namespace gridmont::cli
