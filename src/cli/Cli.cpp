#include "cli/Cli.h"

#include "cli/Commands.h"
#include "cli/Help.h"
#include "common/Installation.h"

#include <array>
#include <string>
#include <vector>

namespace gridmont::cli {

namespace {

// The build passes the project's version, so that the program, its man page
// and its package agree.
#ifndef GRIDMONT_VERSION
#error "GRIDMONT_VERSION is set by the build"
#endif
constexpr std::string_view kVersion = "Gridmont " GRIDMONT_VERSION;

const std::array kCommands = {
    Command{"probe", "FILE...", "print the Excel version of each file", runProbe},
    Command{"convert", "IN OUT | --out-dir DIR [OPTIONS] FILE|FOLDER...",
            "save workbooks as .xls (BIFF8), .xlsx or .csv: one, or many at once into DIR", runConvert},
    Command{"dump", "[--json] [--sheet N] FILE...", "print the cells of workbooks", runDump},
    Command{"check", "FILE... [--sheet N] [--json]", "rows, columns and column types of a worksheet", runCheck},
    Command{"query", "FILE \"SQL\" [--csv | --json] [--limit N] [--timeout SECONDS]",
            "run read-only SQL over the worksheets as tables", runQuery},
    Command{"tables", "FILE", "list the workbook's tables (its worksheets)", runTables},
    Command{"export-sqlite", "FILE OUT.db", "write the worksheets as tables into a SQLite database file",
            runExportSqlite},
    Command{"summarize",
            "FILE [--sheet N] [--group-by COLUMN]... [--sum|--min|--max|--avg|--count COLUMN]... "
            "[--where \"COLUMN OP VALUE\"]... [--csv]",
            "groups, group footers and footer of a worksheet, as the analysis window shows them", runSummarize},
    Command{"export",
            "FILE OUT [--sheet N] [--group-by COLUMN]... [--sum|--min|--max|--avg|--count COLUMN]... "
            "[--where \"COLUMN OP VALUE\"]...",
            "write a worksheet as the analysis window shows it (grouped, with summaries) to a new .xls", runExport},
};

const Command* find(std::string_view name) {
    for (const auto& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace

std::span<const Command> commands() { return kCommands; }

std::string_view version() { return kVersion; }

bool isCommandLine(int argc, char** argv) {
    if (argc < 2) return false;
    const std::string_view first = argv[1];
    return first == "--help" || first == "-h" || first == "--version" || first == "help" || find(first) != nullptr;
}

int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    if (argc < 2) {
        printHelp(err, {});
        return 2;
    }
    const std::string_view first = argv[1];
    if ((first == "--help" || first == "-h" || first == "help") && argc == 2) {
        printHelp(out, findManual(programFolder(argv[0])));
        return 0;
    }
    if (first == "help") {
        const Command* command = find(argv[2]);
        if (!command || argc > 3) {
            err << "gridmont: no subcommand '" << argv[2] << "' (see gridmont --help)\n";
            return 2;
        }
        printCommandHelp(out, *command);
        return 0;
    }
    if (first == "--version") {
        out << kVersion << '\n';
        return 0;
    }
    const Command* command = find(first);
    if (!command) {
        err << "gridmont: unknown subcommand '" << first << "' (see gridmont --help)\n";
        return 2;
    }
    if (argc == 3 && (std::string_view(argv[2]) == "--help" || std::string_view(argv[2]) == "-h")) {
        printCommandHelp(out, *command);
        return 0;
    }
    std::vector<std::string_view> args(argv + 2, argv + argc);
    return command->run(args, out, err);
}

}  // namespace gridmont::cli
