// Raises the running process to a high scheduling priority. Best effort: an
// ordinary user may not raise it, and the program carries on as it is.
#pragma once

namespace gridmont::app {

// Returns whether the priority was raised.
bool raiseProcessPriority();

}  // namespace gridmont::app
