#include "cli/Launch.h"

#include "cli/Cli.h"
#include "cli/Messages.h"

#include <sys/stat.h>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace gridmont::cli {

namespace {

// Edits (insert, delete, change a letter) that turn one word into the other.
std::size_t distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The subcommand `word` is most likely a typing error of, or empty.
std::string_view nearestCommand(std::string_view word) {
    std::string_view best;
    std::size_t bestDistance = 3;  // two edits at most
    for (const Command& c : commands()) {
        const std::size_t d = distance(word, c.name);
        if (d < bestDistance) {
            best = c.name;
            bestDistance = d;
        }
    }
    return best;
}

// The window toolkit's own options, which the window program takes
// (-qwindowgeometry 800x600+0+0, -style fusion, -reverse, ...): their
// number of values, or -1 for no such option.
int toolkitOption(std::string_view arg) {
    if (arg.starts_with("--")) arg.remove_prefix(1);
    static constexpr std::string_view kWithValue[] = {"-platform",        "-platformpluginpath",
                                                      "-platformtheme",   "-plugin",
                                                      "-qwindowgeometry", "-qwindowtitle",
                                                      "-qwindowicon",     "-style",
                                                      "-stylesheet",      "-display",
                                                      "-geometry",        "-session"};
    static constexpr std::string_view kFlags[] = {"-reverse", "-nograb", "-dograb", "-sync", "-widgetcount"};
    for (auto o : kWithValue)
        if (arg == o) return 1;
    for (auto o : kFlags)
        if (arg == o) return 0;
    return -1;
}

}  // namespace

int checkWindowArguments(int argc, char** argv, std::ostream& err) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (const int values = toolkitOption(arg); values >= 0) {
            i += values;
            continue;
        }
        struct stat st {};
        const bool exists = ::stat(argv[i], &st) == 0;
        if (exists && !S_ISDIR(st.st_mode)) continue;
        err << "gridmont: ";
        if (exists) {
            err << arg << " is a folder, not a workbook";
        } else if (arg.starts_with("-")) {
            err << "unknown option '" << arg << "'";
        } else if (i == 1 && arg.find_first_of("/.") == std::string_view::npos) {
            err << "unknown command '" << arg << "'";
            if (const std::string_view near = nearestCommand(arg); !near.empty())
                err << " (did you mean '" << near << "'?)";
        } else {
            err << arg << ": no such file";
        }
        err << ", see gridmont --help\n";
        return kUsageError;
    }
    return -1;
}

}  // namespace gridmont::cli
