#include "app/WorkbookFormat.h"

#include <QGuiApplication>
#include <QScreen>

#if __has_include("biff/reader/ExcelFileReader.h") && __has_include("biff/writer/BookWriter.h")
#define GRIDMONT_HAVE_BIFF8 1
#include "biff/reader/ExcelFileReader.h"
#include "biff/writer/BookWriter.h"
#endif

namespace gridmont::app {

double screenPixelsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

#ifdef GRIDMONT_HAVE_BIFF8
struct TBiff8Format::Parts {
    explicit Parts(double ppi) : reader(ppi), writer(&reader, ppi) {}
    biff::TcxExcelFileFormat reader;
    biff::TcxExcelWriterFormat writer;
};

TBiff8Format::TBiff8Format() : parts_(std::make_unique<Parts>(screenPixelsPerInch())) {}
TBiff8Format::~TBiff8Format() = default;

BookLoadResult TBiff8Format::load(IcxSpreadSheetBook& book, std::span<const std::uint8_t> bytes,
                                  const TcxProgressEvent& progress) {
    return parts_->reader.load(book, bytes, progress);
}

void TBiff8Format::save(const IcxSpreadSheetBook& book, std::ostream& out, const TcxProgressEvent& progress) {
    parts_->writer.save(book, out, progress);
}
#else
// Integration build: the reader and writer have not reached this tree yet.
struct TBiff8Format::Parts {};
TBiff8Format::TBiff8Format() = default;
TBiff8Format::~TBiff8Format() = default;
BookLoadResult TBiff8Format::load(IcxSpreadSheetBook&, std::span<const std::uint8_t>, const TcxProgressEvent&) {
    throw Error("Invalid stream format", "the BIFF8 reader is not built into this tree");
}
void TBiff8Format::save(const IcxSpreadSheetBook&, std::ostream&, const TcxProgressEvent&) {
    throw Error("Cannot save file", "the BIFF8 writer is not built into this tree");
}
#endif

}  // namespace gridmont::app
