// What `gridmont` does with arguments that name no subcommand: the window
// starts for no argument or for names of existing files (the workbooks to
// open), with the window toolkit's own options (-qwindowgeometry, -style,
// ...) among them. Anything else is most likely a mistyped command: a word that is no
// file is not handed to the window, which would open an empty workbook and
// report a missing file, or, without a display, fail with the window
// toolkit's errors.
#pragma once

#include <ostream>

namespace gridmont::cli {

// Returns -1 when the window is to start on these arguments; otherwise says
// why not on `err` ("unknown command 'dumpp', see gridmont --help") and
// returns the exit status (2).
int checkWindowArguments(int argc, char** argv, std::ostream& err);

}  // namespace gridmont::cli
