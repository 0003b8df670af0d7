/*
 * Implements TBiff8Format by forwarding each call to a BIFF8 reader and writer, both built once
 * with the screen's pixels per inch; the writer is handed the reader. load is loadShared without
 * an owner.
 */
#include "app/WorkbookFormat.h"

#include <QGuiApplication>
#include <QScreen>

#include "biff/reader/ExcelFileReader.h"
#include "biff/writer/BookWriter.h"

namespace gridmont::app {

double screenPixelsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // When there is no primary screen, the value falls back to 96.
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

struct TBiff8Format::Parts {
    // reader is declared before writer, so it is constructed first and its address is valid when
    // handed to the writer.
    explicit Parts(double ppi) : reader(ppi), writer(&reader, ppi) {}
    biff::TcxExcelFileFormat reader;
    biff::TcxExcelWriterFormat writer;
};

TBiff8Format::TBiff8Format() : parts_(std::make_unique<Parts>(screenPixelsPerInch())) {}
TBiff8Format::~TBiff8Format() = default;

BookLoadResult TBiff8Format::load(IcxSpreadSheetBook& book, std::span<const std::uint8_t> bytes,
                                  const TcxProgressEvent& progress) {
    return loadShared(book, nullptr, bytes, progress);
}

BookLoadResult TBiff8Format::loadShared(IcxSpreadSheetBook& book, std::shared_ptr<const void> owner,
                                        std::span<const std::uint8_t> bytes, const TcxProgressEvent& progress) {
    return parts_->reader.loadShared(book, std::move(owner), bytes, progress);
}

void TBiff8Format::save(const IcxSpreadSheetBook& book, std::ostream& out, const TcxProgressEvent& progress) {
    parts_->writer.save(book, out, progress);
}

}  // namespace gridmont::app
