// Fuzzes the BIFF record layer (src/biff/records) through everything that
// reads workbooks with it, on the same input:
// - the record walk itself: framing, CONTINUE folding and every SST it meets,
//   with every string decoded;
// - the BIFF8 workbook reader and, for whatever it loads, the writer;
// - the table engine as Check, query and the import of older workbooks use
//   it (every BIFF version, flat or in a compound document), read from a
//   memory file by name as a workbook on disk is.
// Every input either works or fails with the system's own errors; any other
// exception, a crash, an out-of-bounds read or a hang is a finding.
#include "biff/reader/ExcelFileReader.h"
#include "biff/records/ExcelString.h"
#include "biff/records/ReaderErrors.h"
#include "biff/records/RecordIds.h"
#include "biff/records/RecordStream.h"
#include "biff/writer/BookWriter.h"
#include "platform/book/Book.h"
#include "platform/tables/Database.h"
#include "platform/tables/Import.h"
#include "platform/tables/TableError.h"

#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

volatile std::size_t sink;  // keeps the reads

void walkRecords(std::span<const std::uint8_t> bytes) {
    using namespace gridmont::biff;
    RecordStream stream(bytes);
    Record record;
    std::vector<std::uint8_t> scratch;
    std::size_t total = 0;
    while (stream.next(record)) {
        total += joined(record, scratch).size();
        if (record.id != rid::kSst) continue;
        try {
            const SharedStrings strings = readSst(record, !stream.atEnd());
            std::string text;
            for (std::size_t i = 0; i < strings.size(); ++i) {
                strings.decode(i, text);
                total += text.size();
            }
        } catch (const ReaderError&) {
        } catch (const gridmont::ReadPastEnd&) {}
    }
    sink = total;
}

// Inputs of odd length are loaded as a file is (the book may keep the
// shared strings undecoded in a copy of the bytes), even ones without an
// owner (strings decoded at load); every text is read once, then saved.
void loadBiff8(const std::uint8_t* data, std::size_t size) {
    gridmont::TcxSpreadSheetBook book;
    gridmont::biff::TcxExcelFileFormat format;
    try {
        if (size % 2) {
            auto owner = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
            book.loadFromBytes(*owner, format, owner);
        } else {
            book.loadFromBytes(std::span<const std::uint8_t>(data, size), format);
        }
    } catch (const std::exception&) {
        return;  // refused with a message: fine
    }
    std::size_t textBytes = 0;
    for (int i = 0; i < book.sheetCount(); ++i)
        book.sheet(i).forEachCell([&](const gridmont::TcxSSCellRec& c) { textBytes += c.Text.size(); });
    std::ostringstream out;
    try {
        gridmont::biff::WriteBook(book, out, {}, 96.0);
    } catch (const std::exception&) {
        // A loaded book the format cannot hold is refused with a message.
    }
    sink = textBytes;
}

// A memory file holding the input, named through /proc/self/fd.
const std::string& inputPath(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("fuzz.xls", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (::ftruncate(fd, 0) != 0 || (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) ::abort();
    return path;
}

// Check and query: the table names, then each table (at most four) by the
// query Check runs, counted as Check does or with its rows kept and read as
// the analysis reads them; then the import into the book, as Open and dump
// do for an older workbook.
void readTables(const std::uint8_t* data, std::size_t size) {
    using namespace gridmont::tables;
    const std::string& path = inputPath(data, size);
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
        sink = textBytes;
    } catch (const TableError&) {}
    try {
        gridmont::TcxSpreadSheetBook book;
        importWorkbook(path, book);
    } catch (const gridmont::Error&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    walkRecords(std::span<const std::uint8_t>(data, size));
    loadBiff8(data, size);
    readTables(data, size);
    return 0;
}
