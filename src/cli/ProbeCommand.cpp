// gridmont probe FILE...: placeholder until the probe lands.
#include "cli/Commands.h"

namespace gridmont::cli {

int runProbe(Args args, std::ostream&, std::ostream& err) {
    for (auto a : args) err << a << "\terror: the probe is not built yet\n";
    return 1;
}

}  // namespace gridmont::cli
