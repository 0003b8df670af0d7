// Errors shared by every layer. A failure carries the fixed text the user
// sees (what()) and, where known, the detail that explains it for logs and
// tests.
#pragma once

#include <stdexcept>
#include <string>

namespace gridmont {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::string detail = {})
        : std::runtime_error(message), detail_(std::move(detail)) {}
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// A file could not be opened or read: the operating system's message,
// naming the file ("Cannot open file \"x.xls\". No such file or directory").
class FileError : public Error {
public:
    using Error::Error;
};

// A workbook whose records are encrypted (FILEPASS): readers refuse it with
// this error, so that the user is told it is password-protected rather than
// broken.
class EncryptedWorkbookError : public Error {
public:
    using Error::Error;
};

// Builds a FileError for the current errno.
FileError fileErrorFromErrno(const std::string& action, const std::string& path);

}  // namespace gridmont
