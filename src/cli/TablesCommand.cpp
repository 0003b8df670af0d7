// gridmont tables FILE: the workbook's table names (one per worksheet, in
// sheet order), one a line.
#include "cli/Commands.h"
#include "common/Error.h"
#include "platform/tables/Database.h"

namespace gridmont::cli {

int runTables(Args args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "Usage: gridmont tables FILE\n";
        return 2;
    }
    try {
        for (const auto& name : tables::tableNames(std::string(args[0]))) out << name << '\n';
        return 0;
    } catch (const Error& e) {
        err << "gridmont tables: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace gridmont::cli
