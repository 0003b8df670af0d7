// Entry points of the subcommands; each is defined in its own file.
#pragma once

#include "cli/Cli.h"

#include <string>

namespace gridmont {
class TcxSpreadSheetBook;
}

namespace gridmont::cli {

int runProbe(Args args, std::ostream& out, std::ostream& err);
int runConvert(Args args, std::ostream& out, std::ostream& err);
int runDump(Args args, std::ostream& out, std::ostream& err);
int runCheck(Args args, std::ostream& out, std::ostream& err);
int runQuery(Args args, std::ostream& out, std::ostream& err);
int runTables(Args args, std::ostream& out, std::ostream& err);
int runExportSqlite(Args args, std::ostream& out, std::ostream& err);
int runSummarize(Args args, std::ostream& out, std::ostream& err);
int runExport(Args args, std::ostream& out, std::ostream& err);

// Loads a workbook as `gridmont dump` does: the probe, then the BIFF8 reader
// or, for an older workbook, the table engine's import (as Open does when
// the user agrees). Returns the probe's version text; throws what the probe,
// the reader or the import throws.
std::string loadDumpBook(const std::string& path, TcxSpreadSheetBook& book);

}  // namespace gridmont::cli
