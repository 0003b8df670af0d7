// Fuzzes the BIFF8 workbook reader and, for whatever it loads, the writer:
// every input either loads (and then saves to memory) or fails with one of
// the system's errors; nothing may crash, read out of bounds or hang.
#include "biff/reader/ExcelFileReader.h"
#include "biff/writer/BookWriter.h"
#include "platform/book/Book.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gridmont::TcxSpreadSheetBook book;
    gridmont::biff::TcxExcelFileFormat format;
    try {
        book.loadFromBytes(std::span<const std::uint8_t>(data, size), format);
    } catch (const std::exception&) {
        return 0;  // refused with a message: fine
    }
    std::ostringstream out;
    try {
        gridmont::biff::WriteBook(book, out, {}, 96.0);
    } catch (const std::exception&) {
        // A loaded book the format cannot hold is refused with a message.
    }
    return 0;
}
