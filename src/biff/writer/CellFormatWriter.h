// The cell format writer: collapses the book's font and cell style records
// into the FONT and XF records of the workbook globals as cells arrive.
// [MS-XLS] 2.4.122 FONT, 2.4.353 XF.
//
// Styles and fonts are told apart by reference (the address of the book's
// record), never by contents: one record always gives the same index, two
// records give two FONT or XF records even when their contents are equal.
#pragma once

#include "platform/book/BookTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gridmont::biff {

class TcxCellFormatWriter {
public:
    static constexpr std::size_t kDefaultFonts = 4;
    static constexpr std::size_t kDefaultXfs = 17;
    static constexpr std::size_t kFontData = 26;  // a default FONT record
    static constexpr std::size_t kXfData = 20;
    using XfBytes = std::array<std::uint8_t, kXfData>;

    // Runs BuildDefaultGlobals.
    TcxCellFormatWriter();

    // Makes the XF of a style record current for the cells that follow,
    // adding FONT and XF records the first time the record is met.
    std::uint16_t UseCellStyle(const TcxSSCellStyleRec& style) {
        if (&style == lastStyle_) return currentXf_;
        return AddCellStyle(style);
    }

    // The FONT index of a font record, adding its FONT when new.
    std::uint16_t AddFont(const TcxSSFontRec& font);
    // The XF index of a style record, adding its XF when new; makes it current.
    std::uint16_t AddCellStyle(const TcxSSCellStyleRec& style);
    // The book's default style, once, before the first sheet: sets XF 15's
    // lock and font and adds XF 17, the default style with its lock inverted.
    void AssignDefaultStyle(const TcxSSCellStyleRec& style);

    std::uint16_t currentXf() const { return currentXf_; }
    std::uint16_t currentFont() const { return currentFont_; }
    std::uint16_t defaultLockXf() const { return defaultLockXf_; }

    // The FONT records' data in order (the four defaults first) and the XF
    // records' data (XF 0 … 16, then the added ones).
    const std::vector<std::vector<std::uint8_t>>& fontRecords() const { return fonts_; }
    const std::vector<XfBytes>& xfRecords() const { return xfs_; }

    // The XF data of a style, as AddCellStyle builds it (font index given).
    static XfBytes buildXf(const TcxSSCellStyleRec& style, std::uint16_t fontIndex);
    static std::vector<std::uint8_t> buildFont(const TcxSSFontRec& font);

protected:
    void BuildDefaultGlobals();
    std::uint16_t currentXf_ = 0;

private:
    std::uint16_t currentFont_ = 0;
    std::uint16_t defaultLockXf_ = 0;
    std::uint16_t addXf(const TcxSSCellStyleRec& style);

    const TcxSSCellStyleRec* lastStyle_ = nullptr;
    std::vector<std::vector<std::uint8_t>> fonts_;
    std::vector<XfBytes> xfs_;
    std::unordered_map<const void*, std::uint16_t> fontByRecord_;
    std::unordered_map<const void*, std::uint16_t> xfByStyle_;
};

}  // namespace gridmont::biff
