#include "cli/Messages.h"

#include "cli/Cli.h"
#include "common/Error.h"

namespace gridmont::cli {

int usageError(std::ostream& err, std::string_view command, std::string_view why) {
    if (!why.empty()) err << "gridmont " << command << ": " << why << '\n';
    for (const Command& c : commands())
        if (c.name == command) err << "usage: gridmont " << c.name << ' ' << c.usage << '\n';
    return kUsageError;
}

int failure(std::ostream& err, std::string_view command, std::string_view file, std::string_view message,
            std::string_view detail) {
    err << "gridmont " << command << ": ";
    if (message.find(file) == std::string_view::npos) err << file << ": ";
    err << message << '\n';
    if (!detail.empty() && message.find(detail) == std::string_view::npos) err << "  (" << detail << ")\n";
    return kFailed;
}

int failure(std::ostream& err, std::string_view command, std::string_view file, const std::exception& e) {
    const auto* error = dynamic_cast<const Error*>(&e);
    return failure(err, command, file, e.what(), error ? std::string_view(error->detail()) : std::string_view());
}

bool refusedStandardInput(std::ostream& err, std::string_view command, std::string_view file) {
    if (file != "-") return false;
    err << "gridmont " << command << ": -: " << kStandardInputRefused << '\n';
    return true;
}

}  // namespace gridmont::cli
