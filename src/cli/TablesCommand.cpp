// gridmont tables FILE: the workbook's table names (one per worksheet, in
// sheet order), one a line.
#include "cli/Commands.h"
#include "cli/Messages.h"
#include "common/Error.h"
#include "platform/tables/Database.h"

namespace gridmont::cli {

int runTables(Args args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1 || (args[0].starts_with("-") && args[0] != "-")) return usageError(err, "tables");
    const std::string file(args[0]);
    if (refusedStandardInput(err, "tables", file)) return kFailed;
    try {
        for (const auto& name : tables::tableNames(file)) out << name << '\n';
        return 0;
    } catch (const Error& e) {
        return failure(err, "tables", file, e);
    }
}

}  // namespace gridmont::cli
