// Final assembly of the workbook: sizes, stream positions, container, records.
#include "biff/writer/ExcelFileWriter.h"

#include "biff/records/RecordIds.h"
#include "biff/writer/GlobalsRecords.h"
#include "biff/writer/WriterErrors.h"
#include "common/LittleEndian.h"
#include "storage/WorkBookWriter.h"

#include <limits>

namespace gridmont::biff {

namespace {

// BOF, INDEX, DIMENSIONS and WINDOW2 of a sheet, and its EOF.
constexpr std::uint64_t kSheetFrame = (4 + 16) + (4 + 16) + (4 + 14) + (4 + 18) + 4;

// This must add up exactly what WriteWorkbookStream writes for a sheet, or every later BOUNDSHEET
// position is wrong. kSheetFrame comes to 84 bytes.
std::uint64_t sheetSize(const TcxSheetNode& s) {
    return kSheetFrame + s.chain.byteSize() + s.formulas.byteSize() + s.tail.byteSize();
}

// BOF, [MS-XLS] 2.4.155 INDEX (no row blocks), 2.4.90 DIMENSIONS and
// 2.4.346 WINDOW2 of a sheet.
void writeSheetHead(std::ostream& out, const TcxSheetNode& s, bool active) {
    // The buffer holds 80 bytes, the four head records without EOF. It is zeroed, so INDEX and
    // every field not set below stay zero.
    std::uint8_t h[kSheetFrame - 4] = {};
    std::uint8_t* p = h;
    // Each call stores the 4-byte record header, moves p past the data and returns where the data
    // starts.
    auto record = [&](std::uint16_t id, std::uint16_t length) {
        storeU16(p, id);
        storeU16(p + 2, length);
        std::uint8_t* d = p + 4;
        p += 4 + length;
        return d;
    };
    writeBof(record(rid::kBof, 16), 0x0010);
    record(rid::kIndex, 16);
    std::uint8_t* dim = record(rid::kDimensions, 14);
    // The first row and first column stay 0; offsets 4 and 10 take one past the last row and last
    // column.
    storeU32(dim + 4, s.lastRowPlus1);
    storeU16(dim + 10, s.lastColumnPlus1);
    // The active sheet is also selected (0x0200) and displayed (0x0400).
    std::uint16_t flags = active ? 0x06B6 : 0x00B6;
    // Clearing bit 0x0002 hides the grid lines.
    if (!s.showGridLines) flags &= static_cast<std::uint16_t>(~0x0002u);
    storeU16(record(rid::kWindow2, 18), flags);
    out.write(reinterpret_cast<const char*>(h), sizeof h);
}

void writeEof(std::ostream& out) {
    const std::uint8_t eof[4] = {0x0A, 0x00, 0x00, 0x00};
    out.write(reinterpret_cast<const char*>(eof), 4);
}

}  // namespace

// A scale of zero or below falls back to 1.0.
TcxExcelFileWriter::TcxExcelFileWriter(double screenScale) : scale_(screenScale > 0 ? screenScale : 1.0) {}

TcxExcelFileWriter::~TcxExcelFileWriter() = default;

// The first visible sheet (the first sheet when all are hidden).
std::uint16_t TcxExcelFileWriter::activeSheet() const {
    // Visibility 0 means visible. The sheet's index is returned, not its position in sheets_.
    for (const auto& s : sheets_)
        if (s->visibility == 0) return s->index;
    return 0;
}

std::uint64_t TcxExcelFileWriter::WriteWorkbookStream(std::ostream& out) {
    if (sheets_.empty()) throw EcxWorkbookLimit(WriterLimit::NoSheets);
    // Sizes first: every sheet's BOF position goes into its BOUNDSHEET.
    const std::uint64_t globals = BuildGlobals().byteSize() + sst_.TotalSize() + 4;
    std::uint64_t total = globals;
    for (auto& s : sheets_) {
        // The position is clamped to 32 bits here; the total check just below throws before
        // anything is written.
        s->streamPosition = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
        total += sheetSize(*s);
    }
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw EcxWorkbookLimit(WriterLimit::StreamSize, std::to_string(total));

    const TcxRecordChain globalsChain = BuildGlobals();
    globalsChain.writeTo(out);
    // The shared strings are given the byte offset at which they start in the stream.
    sst_.WriteRecords(out, static_cast<std::uint32_t>(globalsChain.byteSize()));
    writeEof(out);
    for (const auto& s : sheets_) {
        writeSheetHead(out, *s, s->index == activeSheet());
        s->chain.writeTo(out);
        s->formulas.writeTo(out);
        s->tail.writeTo(out);
        writeEof(out);
    }
    return total;
}

std::uint64_t TcxExcelFileWriter::workbookStreamSize() {
    if (sheets_.empty()) throw EcxWorkbookLimit(WriterLimit::NoSheets);
    std::uint64_t total = BuildGlobals().byteSize() + sst_.TotalSize() + 4;
    for (const auto& s : sheets_) total += sheetSize(*s);
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw EcxWorkbookLimit(WriterLimit::StreamSize, std::to_string(total));
    return total;
}

void TcxExcelFileWriter::WriteWorkbook(std::ostream& out) {
    // The container needs the stream's size before the stream itself is written.
    const std::uint64_t size = workbookStreamSize();
    storage::TcxWorkBookWriter container;
    container.WriteDocument(static_cast<std::int32_t>(size), out);
    WriteWorkbookStream(out);
    // Pads the stream to a multiple of 512 bytes: a size of 1000 leaves 488, so 24 zero bytes
    // follow.
    if (const std::uint64_t rest = size % 512; rest != 0) {
        static const char zeros[512] = {};
        out.write(zeros, static_cast<std::streamsize>(512 - rest));
    }
    out.flush();
    // The stream state is checked after the flush, so a failure at any earlier write also raises
    // here.
    if (!out) throw storage::EcxExcelDataWriter("the output stream failed while writing the workbook");
}

}  // namespace gridmont::biff
