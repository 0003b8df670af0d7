#include "platform/tables/TableError.h"

#include "common/MessageText.h"

#include <array>
#include <utility>

namespace gridmont::tables {

namespace {

struct Entry {
    TableErrc code;
    std::string_view text;
};

constexpr std::array kTexts = {
    Entry{TableErrc::CannotOpen, "%2"},
    Entry{TableErrc::NotWorkbook, "Cannot read workbook \"%1\": it is not an Excel workbook (%2)"},
    Entry{TableErrc::Encrypted, "Cannot read workbook \"%1\": the workbook is password-protected"},
    Entry{TableErrc::Broken, "Cannot read workbook \"%1\": the file is damaged (%2)"},
    Entry{TableErrc::BracketName, "Table name \"%1\" contains \"]\" and cannot be queried as [%1]"},
    Entry{TableErrc::NoSuchTable, "The workbook has no table %1"},
    Entry{TableErrc::BadConnection, "Invalid connection string \"%1\": %2"},
    Entry{TableErrc::NotConnected, "The connection is not open"},
    Entry{TableErrc::WriteRefused, "The query may only read the workbook's tables: %2"},
    Entry{TableErrc::SqlFailed, "Query failed: %2"},
    Entry{TableErrc::Cancelled, "%1 was stopped"},
    Entry{TableErrc::CannotWrite, "Cannot write the database \"%1\": %2"},
};

}  // namespace

std::string_view tableErrorText(TableErrc code) {
    for (const auto& e : kTexts)
        if (e.code == code) return e.text;
    return "%2";
}

TableError::TableError(TableErrc code, const std::string& subject, const std::string& detail)
    : Error(fillMessage(tableErrorText(code), {subject, detail}), detail), code_(code) {}

}  // namespace gridmont::tables
