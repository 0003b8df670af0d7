// The book's save through the BIFF8 writer: walks a spreadsheet book in the
// save order (globals, then sheet by sheet sizes, cells, formulas, merged
// ranges) and writes the workbook.
#pragma once

#include "platform/book/Book.h"

#include <iosfwd>
#include <memory>

namespace gridmont::biff {

// Writes `book` to `out` as a BIFF8 workbook. `progress` (may be empty) gets
// i × 100 ÷ n before sheet i of n. Throws EcxWorkbookLimit when the book
// crosses a limit of the format (nothing is written then), and
// storage::EcxExcelDataWriter when the stream fails.
void WriteBook(const IcxSpreadSheetBook& book, std::ostream& out, const TcxProgressEvent& progress,
               double pixelsPerInch = 96.0);

// The BIFF8 format for the book's save-to-file and save-to-stream. Loading
// goes to `loader` (the reader's format) when one is given.
class TcxExcelWriterFormat : public IcxBookFormat {
public:
    explicit TcxExcelWriterFormat(IcxBookFormat* loader = nullptr, double pixelsPerInch = 96.0)
        : loader_(loader), pixelsPerInch_(pixelsPerInch) {}
    BookLoadResult load(IcxSpreadSheetBook& book, std::span<const std::uint8_t> bytes,
                        const TcxProgressEvent& progress) override;
    BookLoadResult loadShared(IcxSpreadSheetBook& book, std::shared_ptr<const void> owner,
                              std::span<const std::uint8_t> bytes, const TcxProgressEvent& progress) override;
    void save(const IcxSpreadSheetBook& book, std::ostream& out, const TcxProgressEvent& progress) override;

private:
    IcxBookFormat* loader_;
    double pixelsPerInch_;
};

}  // namespace gridmont::biff
