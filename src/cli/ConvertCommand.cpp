// `gridmont convert IN OUT`: opens IN as the Open command does (probe, then
// load an Excel 97 workbook, or import an older one through the table
// engine) and saves it as a BIFF8 workbook at OUT with its extension replaced
// by ".xls". Prints the path written.
#include "biff/reader/ExcelFileReader.h"
#include "biff/writer/BookWriter.h"
#include "cli/Commands.h"
#include "platform/book/Book.h"
#include "platform/tables/Import.h"
#include "probe/XLSRead.h"

#include <exception>
#include <ostream>
#include <string>

namespace gridmont::cli {

namespace {

// The save path: the part of the file name after its last dot becomes
// "xls"; a name without a dot gets ".xls" appended. Dots in folder names do
// not count.
std::string withXlsExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return path + ".xls";
    return path.substr(0, dot) + ".xls";
}

}  // namespace

int runConvert(Args args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: gridmont convert IN OUT\n";
        return 2;
    }
    const std::string in(args[0]);
    const std::string target = withXlsExtension(std::string(args[1]));
    try {
        probe::TXLSRead probe;
        probe.FileName = in;
        probe.ProbeFile();
        const probe::TXLSVersion version = probe.FileVersion();
        probe.CloseFile();

        biff::TcxExcelFileFormat reader;
        biff::TcxExcelWriterFormat format(&reader);
        TcxSpreadSheetBook book;
        if (version == probe::xvExcel97) {
            book.loadFromFile(in, format);
        } else {
            tables::importWorkbook(in, book);
        }
        book.saveToFile(target, format);
    } catch (const std::exception& e) {
        err << "gridmont convert: " << in << ": " << e.what() << '\n';
        return 1;
    }
    out << target << '\n';
    return 0;
}

}  // namespace gridmont::cli
