// The workbook format the preview's book loads and saves through: the BIFF8
// reader for loading, the BIFF8 writer for saving. Column widths and row
// heights are converted with the screen's vertical resolution, read once.
#pragma once

#include "platform/book/Book.h"

#include <memory>

namespace gridmont::app {

class TBiff8Format final : public IcxBookFormat {
public:
    TBiff8Format();
    ~TBiff8Format() override;

    BookLoadResult load(IcxSpreadSheetBook& book, std::span<const std::uint8_t> bytes,
                        const TcxProgressEvent& progress) override;
    BookLoadResult loadShared(IcxSpreadSheetBook& book, std::shared_ptr<const void> owner,
                              std::span<const std::uint8_t> bytes, const TcxProgressEvent& progress) override;
    void save(const IcxSpreadSheetBook& book, std::ostream& out, const TcxProgressEvent& progress) override;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The screen's vertical pixels per inch (96 without a screen).
double screenPixelsPerInch();

}  // namespace gridmont::app
