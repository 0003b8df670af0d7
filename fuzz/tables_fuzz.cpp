// Fuzzes the table engine as Check, query and the import of older
// workbooks use it: the value reader of every BIFF version (flat or in a
// compound document), the tables and their column types, their load into
// SQLite and the import into the book. Each input is written to a file in
// memory and read by its name, as a workbook on disk is. Every input either
// works or fails with the engine's own error (TableError; the book's Error in
// the import); any other exception, a crash, an out-of-bounds read or a hang
// is a finding.
#include "platform/book/Book.h"
#include "platform/tables/Database.h"
#include "platform/tables/Import.h"
#include "platform/tables/TableError.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A memory file holding the input, named through /proc/self/fd.
const std::string& inputPath(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("fuzz.xls", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (::ftruncate(fd, 0) != 0 || (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) ::abort();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridmont::tables;
    const std::string& path = inputPath(data, size);

    // Check and query: the table names, then each table (at most four) by
    // the query Check runs, counted as Check does or with its rows kept and
    // read as the analysis reads them.
    try {
        const std::vector<std::string> names = tableNames(path);
        Connection connection;
        connection.setConnectionString(makeConnectionString(path));
        std::size_t textBytes = 0;
        for (std::size_t i = 0; i < names.size() && i < 4; ++i) {
            Query query(connection);
            try {
                query.setSql(selectAllSql(names[i]));
            } catch (const TableError&) {
                continue;  // a name holding "]": refused, as Check does
            }
            query.setKeepRows(i % 2 == 1);
            query.open();
            if (i % 2 == 1)
                for (query.first(); !query.eof(); query.next())
                    for (std::size_t c = 0; c < query.fields().size(); ++c) textBytes += query.fieldText(c).size();
        }
        static volatile std::size_t sink;
        sink = textBytes;
    } catch (const TableError&) {
    }

    // The import into the book, as Open and dump do for an older workbook.
    try {
        gridmont::TcxSpreadSheetBook book;
        importWorkbook(path, book);
    } catch (const gridmont::Error&) {
    }
    return 0;
}
