// gridmont: with a subcommand it works on the command line without a
// display; without arguments or with the names of workbooks to open, it
// starts the window program, gridmont-window, which lies beside it, on the
// same arguments (anything else is refused: cli/Launch.h). The command line
// links no Qt, so a command starts in a few milliseconds instead of loading
// the window toolkit's libraries first.
#include "cli/Cli.h"
#include "cli/Launch.h"
#include "common/Installation.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int startWindow(int argc, char** argv) {
    (void)argc;
    const std::string window = gridmont::programFolder(argv[0]) + "/gridmont-window";
    argv[0] = const_cast<char*>(window.c_str());
    ::execv(window.c_str(), argv);
    std::cerr << "gridmont: cannot start the window program " << window << ": " << std::strerror(errno)
              << "\nThe command line works without it: gridmont --help\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (gridmont::cli::isCommandLine(argc, argv)) return gridmont::cli::run(argc, argv, std::cout, std::cerr);
    if (const int refused = gridmont::cli::checkWindowArguments(argc, argv, std::cerr); refused >= 0) return refused;
    return startWindow(argc, argv);
}
