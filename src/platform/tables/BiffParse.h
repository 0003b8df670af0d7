// Internal to the table engine: the state the record handlers of one
// workbook share, over the BIFF record layer (src/biff/records). One handler
// per record, grouped by family (WorkbookReader.cpp: container, BOF and
// globals; CellRecords.cpp: cell values).
#pragma once

#include "biff/records/CodePage.h"
#include "biff/records/RecordStream.h"
#include "platform/tables/Progress.h"
#include "platform/tables/Workbook.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gridmont::tables::parse {

using biff::Record;
using biff::RecordStream;

// Parse state shared by the handlers of one workbook.
struct Context {
    Workbook& book;
    const std::string& path;
    int version = 0;  // 2, 3, 4, 5, 8
    bool namesOnly = false;
    biff::CodePageDecoder decoder;
    // Format classes: BIFF2-4 formats are numbered by their order in the
    // stream, BIFF5/8 formats carry their id.
    std::vector<FormatClass> formatsByOrder;
    std::vector<std::pair<std::uint16_t, FormatClass>> formatsById;
    std::vector<FormatClass> xfFormat;  // per XF index
    std::vector<std::uint32_t> sst;     // BIFF8: string index per SST entry
    // FORMULA whose text result follows in a STRING record.
    bool pendingString = false;
    CellRecord pending;
    std::uint16_t ixfe = 0;  // BIFF2 IXFE: XF of the next cell whose attributes say 63
    // Without a CODEPAGE record, the fonts' character set names the code page.
    bool codePageSeen = false;
    std::vector<std::pair<std::uint8_t, int>> charsetCounts;
    // What an older workbook keeps of its look (Workbook::looks), while
    // its globals or sheet are read; only for a full read.
    bool keepLook = false;
    Look look;
    // BIFF2 cells' own attribute bytes (a0 & 0x40, a1, a2) and the style
    // made of them, numbered kAttributeStyle + position.
    std::vector<std::uint32_t> attributeKeys;
    std::uint16_t attributeStyle(std::uint8_t a0, std::uint8_t a1, std::uint8_t a2);
    // Keeps the look read so far for a sheet; returns its index in Workbook::looks.
    int storeLook();
    // A record joined without its CONTINUE headers.
    std::vector<std::uint8_t> scratch;
    // Progress of the read, by bytes of the stream walked.
    ProgressTicker* ticker = nullptr;

    Context(Workbook& b, const std::string& p) : book(b), path(p) {}
    FormatClass formatOfXf(std::uint16_t xf) const { return xf < xfFormat.size() ? xfFormat[xf] : FormatClass::Number; }
    FormatClass formatOfId(std::uint16_t ifmt) const;
    std::uint32_t addString(std::string s) {
        book.strings.push_back(std::move(s));
        return static_cast<std::uint32_t>(book.strings.size() - 1);
    }
    // An 8-bit string of BIFF2-5 (count of `countBytes` bytes) in the file's code page.
    std::string byteString(ByteReader& r, int countBytes) { return biff::readByteString(decoder, r, countBytes); }
    // The next record; one whose length runs past the end of the stream is Broken.
    Record next(RecordStream& stream) const;
    [[noreturn]] void broken(const std::string& what) const;
};

// Column widths, row heights, hidden rows and columns, merged ranges and
// the sheet's default sizes (kept for the import); returns false
// when `rec` is none of them.
bool readSheetLookRecord(Context& ctx, const Record& rec, Worksheet& sheet);

// Cell records of a worksheet substream; returns false when `rec` is not a
// cell record.
bool readCellRecord(Context& ctx, const Record& rec, Worksheet& sheet);

// Format and XF records (globals of BIFF5/8, the sheet stream of BIFF2-4).
bool readStyleRecord(Context& ctx, const Record& rec);

// BIFF8 strings: the shared string table (whose record follows in `stream`)
// into the workbook's strings.
void readSharedStrings(Context& ctx, const RecordStream& stream, const Record& sst);

}  // namespace gridmont::tables::parse
