// `gridmont convert [--to xls|xlsx|csv] IN OUT`: opens IN as the Open command
// does (probe, then load an Excel 97 workbook, or import an older one through
// the table engine) and writes it at OUT in the format --to names, or else
// the one OUT's extension names (.xls, .xlsx, .csv; .xls for any other),
// with OUT's extension made the format's. Prints the paths written. CSV
// takes --sheet N, --eol crlf|lf and --raw.
//
// `gridmont convert --out-dir DIR [--recursive] [--jobs N] [--report FILE]
// [--resume FILE]... FILE|FOLDER...`: the same for many files, several at
// once (BatchConvert.h).
#include "cli/BatchConvert.h"
#include "cli/Commands.h"
#include "cli/Conversion.h"
#include "cli/Messages.h"
#include "common/AtomicSave.h"

#include <unistd.h>
#include <charconv>
#include <exception>
#include <ostream>
#include <string>

namespace gridmont::cli {

namespace {

constexpr std::string_view kUsage =
    "usage: gridmont convert [--to xls|xlsx|csv] [--sheet N] [--eol crlf|lf] [--raw] IN OUT\n"
    "       gridmont convert --out-dir DIR [--to xls|xlsx|csv] [--recursive] [--jobs N]\n"
    "                        [--report FILE.jsonl] [--resume FILE.jsonl]... FILE|FOLDER...\n";

int convertOne(const std::string& in, const std::string& out, const OutputFormat& format, const OutputOptions& options,
               std::ostream& stdOut, std::ostream& err) {
    const std::string target = withExtension(out, format.extension);
    if (target.empty()) {
        err << "gridmont convert: \"" << out << "\" names no file to write\n" << kUsage;
        return kUsageError;
    }
    if (refusedStandardInput(err, "convert", in)) return kFailed;
    ConversionInfo info;
    try {
        format.convert(in, target, options, info);
    } catch (const SaveError& e) {
        // Errors of the save are about the file written, not the one read.
        return failure(err, "convert", target, e);
    } catch (const std::exception& e) {
        return failure(err, "convert", in, e);
    }
    if (!info.warning.empty()) err << "gridmont convert: " << in << ": warning: " << info.warning << '\n';
    if (info.written.empty()) stdOut << target << '\n';
    for (const std::string& path : info.written) stdOut << path << '\n';
    return 0;
}

// A sheet number from 1.
bool sheetNumber(std::string_view v, int& sheet) {
    const auto r = std::from_chars(v.data(), v.data() + v.size(), sheet);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && sheet >= 1;
}

}  // namespace

int runConvert(Args args, std::ostream& out, std::ostream& err) {
    BatchOptions batch;
    bool batchOption = false;
    const OutputFormat* format = nullptr;  // --to
    bool csvOption = false;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--to" && hasValue) {
            format = outputFormatNamed(args[++i]);
            if (!format) {
                err << "gridmont convert: --to wants xls, xlsx or csv\n";
                return 2;
            }
            continue;
        } else if (a == "--sheet" && hasValue) {
            if (!sheetNumber(args[++i], batch.output.sheet)) {
                err << "gridmont convert: --sheet wants a sheet number from 1\n";
                return 2;
            }
            csvOption = true;
            continue;
        } else if (a == "--eol" && hasValue) {
            const std::string_view v = args[++i];
            if (v != "crlf" && v != "lf") {
                err << "gridmont convert: --eol wants crlf or lf\n";
                return 2;
            }
            batch.output.lineFeeds = v == "lf";
            csvOption = true;
            continue;
        } else if (a == "--raw") {
            batch.output.raw = true;
            csvOption = true;
            continue;
        } else if (a == "--out-dir" && hasValue) {
            batch.outDir = std::string(args[++i]);
        } else if (a == "--report" && hasValue) {
            batch.reportPath = std::string(args[++i]);
        } else if (a == "--resume" && hasValue) {
            batch.resumePaths.emplace_back(args[++i]);
        } else if (a == "--jobs" && hasValue) {
            const std::string_view v = args[++i];
            const auto r = std::from_chars(v.data(), v.data() + v.size(), batch.jobs);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || batch.jobs == 0 || batch.jobs > 1024) {
                err << "gridmont convert: --jobs wants a number of conversions at once, 1 to 1024\n";
                return 2;
            }
        } else if (a == "--recursive" || a == "-r") {
            batch.recursive = true;
        } else if (a == "--") {
            positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (a.starts_with("-") && a.size() > 1) {
            err << "gridmont convert: unknown option or missing value: " << a << '\n' << kUsage;
            return 2;
        } else {
            positional.emplace_back(a);
            continue;
        }
        if (a != "--out-dir") batchOption = true;
    }
    if (batch.outDir.empty()) {
        if (batchOption || positional.size() != 2) {
            err << (batchOption ? "gridmont convert: --recursive, --jobs, --report and --resume need --out-dir\n" : "")
                << kUsage;
            return 2;
        }
        // Without --to, OUT's extension chooses; any other extension is
        // replaced by .xls, as before there were other formats.
        if (!format) format = outputFormatOf(positional[1]);
        if (!format) format = &kXlsOutput;
    } else if (!format) {
        format = &kXlsOutput;
    }
    if (csvOption && format != &kCsvOutput) {
        err << "gridmont convert: --sheet, --eol and --raw are for .csv output\n" << kUsage;
        return 2;
    }
    if (batch.outDir.empty()) return convertOne(positional[0], positional[1], *format, batch.output, out, err);
    if (positional.empty()) {
        err << "gridmont convert: no files to convert\n" << kUsage;
        return 2;
    }
    batch.inputs = std::move(positional);
    batch.progress = ::isatty(STDERR_FILENO) == 1;
    return runBatchConvert(batch, *format, out, err);
}

}  // namespace gridmont::cli
