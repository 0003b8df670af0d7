#include "app/Priority.h"

#include <sys/resource.h>

namespace gridmont::app {

bool raiseProcessPriority() {
    // The counterpart of a "high" priority class: a niceness of -10. Raising
    // needs CAP_SYS_NICE; without it setpriority fails with EPERM.
    return setpriority(PRIO_PROCESS, 0, -10) == 0;
}

}  // namespace gridmont::app
