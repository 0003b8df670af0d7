// gridmont-window: the main window (on the workbook named, if any). The
// `gridmont` command starts it when given no subcommand; given one, it runs
// the command line itself, as `gridmont` would.
#include "app/Application.h"
#include "cli/Cli.h"

#include <iostream>

int main(int argc, char** argv) {
    if (gridmont::cli::isCommandLine(argc, argv)) return gridmont::cli::run(argc, argv, std::cout, std::cerr);
    return gridmont::app::runApplication(argc, argv);
}
