// Failures of the table engine. Every message names the workbook or the table
// it is about; the texts sit in one table beside the codes (TableError.cpp).
#pragma once

#include "common/Error.h"

#include <string>
#include <string_view>

namespace gridmont::tables {

enum class TableErrc {
    CannotOpen,     // the operating system refused the file
    NotWorkbook,    // no BIFF stream where one is expected
    Encrypted,      // FILEPASS: the workbook is password-protected
    Broken,         // a record or the container is damaged
    BracketName,    // a table name holding "]" cannot be delimited as [name]
    NoSuchTable,    // a table index or name the workbook does not have
    BadConnection,  // a connection string without a usable Data Source
    NotConnected,   // a query opened on a closed connection
    WriteRefused,   // SQL that would change the database or reach a file
    SqlFailed,      // SQLite rejected or failed the statement
    Cancelled,      // the caller's Progress said stop (Progress.h)
    CannotWrite,    // a database file could not be written
};

// The fixed text of a code; "%1" stands for the file or table, "%2" for the
// detail (SQLite's message, the damaged record).
std::string_view tableErrorText(TableErrc code);

class TableError : public Error {
public:
    TableError(TableErrc code, const std::string& subject, const std::string& detail = {});
    TableErrc code() const { return code_; }

private:
    TableErrc code_;
};

}  // namespace gridmont::tables
