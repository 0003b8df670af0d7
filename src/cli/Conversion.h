// Converting one workbook file into one output file, the job `gridmont
// convert` does for a single file and for each file of a batch. A batch
// knows nothing of the output format beyond this: its extension and the
// function that writes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gridmont::cli {

// What a conversion learnt about its input; filled as far as it got, so a
// refused file still reports the version the probe found.
struct ConversionInfo {
    std::string version;  // the probe's text, "Excel 97 or higher"; empty before the probe
    std::size_t sheets = 0;
    std::size_t cells = 0;
    // The files written when they are not just the output named (a .csv
    // file per sheet).
    std::vector<std::string> written;
    // What the output could not take from the workbook, one line ("left
    // out: workbook protection"); empty when nothing was left out.
    std::string warning;
};

// How the output is written; only .csv has choices.
struct OutputOptions {
    int sheet = 0;           // the sheet to write, from 1; 0: every sheet, a file each when there are several
    bool raw = false;        // values as stored instead of as shown
    bool lineFeeds = false;  // lines end in LF instead of CR LF
};

// Converts `in` and writes `out` (exactly that path, or the paths derived
// from it that `info.written` lists) atomically: a failure leaves no
// partial file. Throws std::exception with the reason.
using ConvertFileFn = void (*)(const std::string& in, const std::string& out, const OutputOptions& options,
                               ConversionInfo& info);

struct OutputFormat {
    std::string_view name;       // "xls"
    std::string_view extension;  // ".xls", given to every output file
    ConvertFileFn convert;
};

// Opens `in` as the window's Open does (probe; an Excel 97 or later
// workbook is loaded, an older one imported sheet by sheet) and saves it as
// an Excel 97 (BIFF8) workbook the way Save does.
void convertToXls(const std::string& in, const std::string& out, const OutputOptions& options, ConversionInfo& info);
// Opens `in` the same way and writes it as an Office Open XML workbook
// (.xlsx); `info.warning` names what the file could not take.
void convertToXlsx(const std::string& in, const std::string& out, const OutputOptions& options, ConversionInfo& info);
// Opens `in` the same way and writes one sheet (options.sheet), or each
// sheet to its own file (convert/CsvWriter.h: csvSheetPaths), as CSV.
void convertToCsv(const std::string& in, const std::string& out, const OutputOptions& options, ConversionInfo& info);

inline constexpr OutputFormat kXlsOutput{"xls", ".xls", convertToXls};
inline constexpr OutputFormat kXlsxOutput{"xlsx", ".xlsx", convertToXlsx};
inline constexpr OutputFormat kCsvOutput{"csv", ".csv", convertToCsv};

// The format `--to` names ("xls", "xlsx", "csv"); null for another name.
const OutputFormat* outputFormatNamed(std::string_view name);
// The format whose extension ends `path` (any case); null when none does.
const OutputFormat* outputFormatOf(const std::string& path);

// `path` with the part of its file name after the last dot replaced by
// `extension` (".xls"); a name without a dot gets it appended. Dots in
// folder names do not count. Empty when `path` names no file ("", "dir/",
// ".", "..", ".xls").
std::string withExtension(const std::string& path, std::string_view extension);

}  // namespace gridmont::cli
