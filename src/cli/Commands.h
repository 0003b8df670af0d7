// Entry points of the subcommands; each is defined in its own file.
#pragma once

#include "cli/Cli.h"

namespace gridmont::cli {

int runProbe(Args args, std::ostream& out, std::ostream& err);
int runDump(Args args, std::ostream& out, std::ostream& err);

}  // namespace gridmont::cli
