// Fuzzes the BIFF8 workbook reader and, for whatever it loads, the writer:
// every input either loads (and then saves to memory) or fails with one of
// the system's errors; nothing may crash, read out of bounds or hang.
#include "biff/reader/ExcelFileReader.h"
#include "biff/writer/BookWriter.h"
#include "platform/book/Book.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <sstream>
#include <vector>

// Inputs of odd length are loaded as a file is (the book may keep the
// shared strings undecoded in a copy of the bytes), even ones without an
// owner (strings decoded at load); every text is read once, then saved.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
        return 0;  // refused with a message: fine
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
    static volatile std::size_t sink;
    sink = textBytes;  // keeps the reads
    return 0;
}
