// What the commands that show a worksheet as the analysis window does
// (summarize, export) share: their options (--sheet, --group-by, the summary
// options, --where), the table read into a grid view, and the options
// applied to it.
#pragma once

#include "cli/Cli.h"
#include "platform/grid/GridView.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gridmont::cli {

struct GridSettings {
    std::string file;
    std::size_t sheet = 0;
    std::vector<std::string> groupBy;
    std::vector<std::pair<std::string, grid::SummaryKind>> summaries;
    std::vector<std::string> where;
};

// A problem with what the user asked for (exit status 2).
struct UsageError {
    std::string message;
};

// The shared options of `args`. Arguments that do not start with "-" go to
// `positional`, in order; `ownFlag` takes the command's own flags (returns
// false for a flag it does not know). Throws UsageError.
GridSettings parseGridSettings(Args args, std::vector<std::string>& positional,
                               const std::function<bool(std::string_view flag)>& ownFlag = {});

// The worksheet's table (by its position in the workbook's table list) read
// into a grid view, as the analysis does. Throws Error.
std::unique_ptr<grid::GridView> loadGridView(const GridSettings& settings);

// The settings on the view: summaries (without summary options every column
// counts, as the window starts), filters, grouping; every group expanded.
// Throws UsageError for an unknown column or a summary the column cannot take.
void applyGridSettings(grid::GridView& view, const GridSettings& settings);

}  // namespace gridmont::cli
