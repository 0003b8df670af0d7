// How every subcommand reports trouble, so that all of them read alike:
//
//   gridmont dump: book.xls: Invalid stream format
//   usage: gridmont dump [--json] [--sheet N] FILE
//
// A failure names the subcommand and the file it is about (unless the
// message names the file already) and exits 1; a usage error shows the usage
// line and exits 2.
#pragma once

#include <exception>
#include <ostream>
#include <string_view>

namespace gridmont::cli {

inline constexpr int kFailed = 1;
inline constexpr int kUsageError = 2;

// Prints "gridmont COMMAND: WHY" (when given) and "usage: gridmont COMMAND
// USAGE"; returns kUsageError.
int usageError(std::ostream& err, std::string_view command, std::string_view why = {});

// Prints "gridmont COMMAND: FILE: MESSAGE", leaving "FILE: " out when the
// message names the file itself, then the error's detail (where it was
// found) on a line of its own when there is one; returns kFailed.
int failure(std::ostream& err, std::string_view command, std::string_view file, std::string_view message,
            std::string_view detail = {});
int failure(std::ostream& err, std::string_view command, std::string_view file, const std::exception& e);

// Workbooks are read from files only: "-" (standard input) is refused with
// one message in every subcommand. Returns true (after printing it) when
// `file` is "-".
bool refusedStandardInput(std::ostream& err, std::string_view command, std::string_view file);
inline constexpr std::string_view kStandardInputRefused =
    "workbooks are not read from standard input; save the workbook to a file and name that file";

}  // namespace gridmont::cli
