// Starts the window: the Qt application, the main window (opening the
// workbook named on the command line, if any) and the event loop.
#pragma once

namespace gridmont::app {

// Returns the exit status of the event loop.
int runApplication(int argc, char** argv);

}  // namespace gridmont::app
