// gridmont check FILE... [--sheet N] [--json]: the Data Summary of one
// worksheet of each file as the table engine sees the saved file: rows,
// columns, and each column's name and type ("Numeric", "Date/Time", "Text",
// "Currency").
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Messages.h"
#include "platform/tables/Database.h"
#include "platform/tables/TableError.h"

#include <charconv>
#include <string>
#include <vector>

namespace gridmont::cli {

namespace {

void jsonString(std::ostream& out, std::string_view s) {
    std::string text;
    appendJsonString(text, s);
    out << text;
}

// The summary of one file's table; `several` when it is one of several
// (the plain form then starts with the file's name, after a blank line when
// `separate`, which the first summary printed sets).
int checkFile(const std::string& path, std::size_t sheet, bool json, bool several, bool& separate, std::ostream& out,
              std::ostream& err) {
    try {
        // As Check does: DAO's table list picks the table by the sheet's
        // position, then the query reads it through the connection.
        const auto names = tables::tableNames(path);
        if (sheet >= names.size())
            return failure(err, "check", path,
                           path + " has " + std::to_string(names.size()) + (names.size() == 1 ? " table" : " tables") +
                               " (--sheet counts from 0)");
        tables::Connection connection;
        connection.setConnectionString(tables::makeConnectionString(path));
        tables::Query query(connection);
        query.setSql(tables::selectAllSql(names[sheet]));
        query.setKeepRows(false);  // the summary needs the fields and the count only
        query.open();
        if (json) {
            out << "{\"file\": ";
            jsonString(out, path);
            out << ", \"table\": ";
            jsonString(out, names[sheet]);
            out << ", \"rows\": " << query.recordCount() << ", \"columns\": " << query.fields().size()
                << ", \"fields\": [";
            for (std::size_t i = 0; i < query.fields().size(); ++i) {
                out << (i ? ", " : "") << "{\"name\": ";
                jsonString(out, query.fields()[i].name);
                out << ", \"type\": ";
                jsonString(out, tables::fieldTypeText(query.fields()[i].type));
                out << '}';
            }
            out << "]}\n";
        } else {
            if (separate) out << '\n';
            separate = true;
            if (several) out << "File: " << path << '\n';
            out << "Rows: " << query.recordCount() << '\n' << "Columns: " << query.fields().size() << '\n';
            std::size_t width = 11;  // "Column name"
            for (const auto& f : query.fields()) width = std::max(width, f.name.size());
            out << "Column name" << std::string(width - 11 + 2, ' ') << "Data type\n";
            for (const auto& f : query.fields())
                out << f.name << std::string(width - f.name.size() + 2, ' ') << tables::fieldTypeText(f.type) << '\n';
        }
        return 0;
    } catch (const Error& e) {
        return failure(err, "check", path, e);
    }
}

}  // namespace

int runCheck(Args args, std::ostream& out, std::ostream& err) {
    constexpr std::string_view kCommand = "check";
    std::vector<std::string> files;
    std::size_t sheet = 0;
    bool json = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--sheet" && i + 1 < args.size()) {
            const auto v = args[++i];
            const auto r = std::from_chars(v.data(), v.data() + v.size(), sheet);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size())
                return usageError(err, kCommand, "--sheet takes a sheet index (0 is the first)");
        } else if (args[i] == "-" || !args[i].starts_with("-")) {
            files.emplace_back(args[i]);
        } else {
            return usageError(err, kCommand);
        }
    }
    if (files.empty()) return usageError(err, kCommand);
    for (const auto& file : files)
        if (refusedStandardInput(err, kCommand, file)) return kFailed;
    // Every file is checked, whatever happened to the ones before; plain
    // summaries are separated by a blank line, JSON ones are one a line.
    int status = 0;
    bool separate = false;
    for (const auto& file : files)
        if (checkFile(file, sheet, json, files.size() > 1, separate, out, err) != 0) status = kFailed;
    return status;
}

}  // namespace gridmont::cli
