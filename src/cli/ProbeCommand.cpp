// gridmont probe FILE...: one line per file, the file name, a tab, and the
// version text or "error: " and the message.
#include "cli/Commands.h"
#include "cli/Messages.h"

#include "probe/XLSRead.h"

#include <exception>

namespace gridmont::cli {

int runProbe(Args args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return usageError(err, "probe");
    int status = 0;
    probe::TXLSRead probe;
    for (const auto name : args) {
        if (name == "-") {
            out << name << "\terror: " << kStandardInputRefused << '\n';
            status = kFailed;
            continue;
        }
        probe.FileName = std::string(name);
        try {
            probe.ProbeFile();
            out << name << '\t' << probe::versionText(probe.FileVersion()) << '\n';
        } catch (const std::exception& e) {
            out << name << "\terror: " << e.what() << '\n';
            status = kFailed;
        }
        probe.CloseFile();
    }
    return status;
}

}  // namespace gridmont::cli
