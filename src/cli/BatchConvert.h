// `gridmont convert --out-dir DIR [--recursive] FILE|FOLDER...`: converts many
// workbooks, several at once, never stopping at a bad one.
//
// Each file is converted in a child process of its own (fork), so a file
// that crashes the reader or exhausts memory costs only itself, and its
// memory is returned whole when the child ends. Up to `jobs` children run at
// once. The output of FILE is DIR/FILE with the format's extension: the
// path as named (a leading "/" and "../" left out), so a file gives the
// same output whether it was named alone or found in a folder.
#pragma once

#include "cli/Conversion.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace gridmont::cli {

struct BatchOptions {
    std::string outDir;
    std::vector<std::string> inputs;       // files, and folders when recursive
    bool recursive = false;                // folders are searched for *.xls files
    unsigned jobs = 0;                     // 0: one per available core
    std::string reportPath;                // JSON Lines, one line per file; empty: none
    std::vector<std::string> resumePaths;  // reports whose "converted" files are skipped
    bool progress = false;                 // redraw a progress line on `err`
    OutputOptions output;                  // how each file is written (--sheet, --eol, --raw)
};

// The result of one file, as the report writes it.
struct FileResult {
    enum class Kind { Converted, Refused, Skipped };
    std::string path;    // as named, lexically normalised
    std::string output;  // the file written (or that would have been)
    Kind kind = Kind::Refused;
    ConversionInfo info;
    double seconds = 0;
    std::string message;  // why it was refused or skipped; for a converted file, what was left out
};

// One report line: {"path", "output", "version", "sheets", "cells",
// "seconds", "result", "message"}, result "converted", "refused" or
// "skipped"; ends with a line feed.
std::string reportLine(const FileResult& result);

// Runs the batch; the summary goes to `out`, the progress line and problems
// with the options or the report to `err`. Returns 0 when no file was
// refused, 1 when some were (or a report line could not be written), 2 when
// the batch could not start (bad output folder, unreadable resume report,
// unwritable report).
int runBatchConvert(const BatchOptions& options, const OutputFormat& format, std::ostream& out, std::ostream& err);

}  // namespace gridmont::cli
