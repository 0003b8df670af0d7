// gridmont: with a subcommand it works on the command line without a
// display; otherwise it opens the main window (on the workbook named, if any).
#include "cli/Cli.h"

#include <iostream>

#ifdef GRIDMONT_WITH_APP
#include "app/Application.h"
#endif

int main(int argc, char** argv) {
#ifdef GRIDMONT_WITH_APP
    if (!gridmont::cli::isCommandLine(argc, argv)) return gridmont::app::runApplication(argc, argv);
#endif
    return gridmont::cli::run(argc, argv, std::cout, std::cerr);
}
