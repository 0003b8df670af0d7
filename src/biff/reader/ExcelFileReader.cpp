/*
 * Reads a BIFF8 workbook stream into the book. ReadWorkbook walks the records in order and passes
 * each to dispatch, which sends BOF, EOF and SST straight to their handlers and every other known
 * id through a table of member handlers. It reports progress as the stream offset advances, and it
 * turns a ReadPastEnd into a ReaderError that names the record. The reader also answers the
 * formula decoder's FormulaContext questions about sheets, names and add-in functions from the
 * tables the globals records filled. TcxExcelFileFormat::loadShared opens the Workbook stream and
 * decides what keeps its bytes alive for the shared strings.
 */
#include "biff/reader/ExcelFileReader.h"

#include "biff/records/ReaderErrors.h"
#include "biff/records/RecordIds.h"
#include "common/ByteReader.h"
#include "common/LittleEndian.h"
#include "storage/WorkBookReader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>

namespace gridmont::biff {

// The dispatch table: every record the loop handles. BOF, EOF, SST and
// CONTINUE are taken apart in dispatch() because they need the whole record.
struct TcxExcelFileReader::Dispatch {
    std::uint16_t id;
    Handler handler;
};

namespace {
using R = TcxExcelFileReader;
}  // namespace

// Handlers receive joined(record, scratch_), a span that may point into scratch_, so it is only
// valid until the next record is joined.
void TcxExcelFileReader::dispatch(const Record& record) {
    static constexpr Dispatch kTable[] = {
        {rid::kFormula, &R::readFormula},
        {rid::kProtect, &R::readProtect},
        {rid::kExternSheet, &R::readExternSheet},
        {rid::kName, &R::readName},
        {rid::kDateMode, &R::readDateMode},
        {rid::kFilePass, &R::readFilePass},
        {rid::kFont, &R::readFontRecord},
        {rid::kDefColWidth, &R::readDefColWidth},
        {rid::kColInfo, &R::readColInfo},
        {rid::kBoundSheet, &R::readBoundSheet},
        {rid::kPalette, &R::readPaletteRecord},
        {rid::kStandardWidth, &R::readStandardWidth},
        {rid::kMulRk, &R::readMulRk},
        {rid::kMulBlank, &R::readMulBlank},
        {rid::kRString, &R::readLabel},
        {rid::kXf, &R::readXfRecord},
        {rid::kMergedCells, &R::readMergedCells},
        {rid::kLabelSst, &R::readLabelSst},
        {rid::kDimensions, &R::readDimensions},
        {rid::kBlank, &R::readBlank},
        {rid::kNumber, &R::readNumber},
        {rid::kLabel, &R::readLabel},
        {rid::kBoolErr, &R::readBoolErr},
        {rid::kString, &R::readString},
        {rid::kRow, &R::readRow},
        {rid::kArray, &R::readArray},
        {rid::kDefaultRowHeight, &R::readDefaultRowHeight},
        {rid::kWindow2, &R::readWindow2},
        {rid::kRk, &R::readRk},
        {rid::kFormat, &R::readFormatRecord},
        {rid::kShrFmla, &R::readShrFmla},
        {rid::kSupBook, &R::readSupBook},
        {rid::kExternName, &R::readExternName},
    };
    // Direct lookup by id: every handled id is below 0x0900.
    static const auto kIndex = [] {
        // Zero means no handler, so each entry is stored as its table position plus one; a uint8_t
        // slot limits the table to 255 entries, and a repeated id would keep its later entry.
        std::array<std::uint8_t, 0x0900> index{};
        for (std::size_t i = 0; i < std::size(kTable); ++i) index[kTable[i].id] = static_cast<std::uint8_t>(i + 1);
        return index;
    }();

    // After EOF, sheet_ is null, so the cell handlers return early until a BOF sets a sheet again;
    // finishSheet first drops that sheet's shared formulas and waiting cells.
    switch (record.id) {
    case rid::kBof: readBof(record); return;
    case rid::kEof:
        finishSheet();
        sheet_ = nullptr;
        return;
    case rid::kSst: readSstRecord(record); return;
    default: break;
    }
    // Ids at or past the index size get slot 0 and are skipped like unknown ids.
    const std::uint8_t slot = record.id < kIndex.size() ? kIndex[record.id] : 0;
    if (slot == 0) return;  // a record the reader has no use for
    (this->*kTable[slot - 1].handler)(joined(record, scratch_));
}

// scale_ is the size factor against 96 ppi, e.g. 120 ppi gives 1.25. formulas_ gets this reader as
// its FormulaContext.
TcxExcelFileReader::TcxExcelFileReader(IcxSpreadSheetBook& book, double pixelsPerInch, const Locale& locale)
    : book_(book), scale_(pixelsPerInch / 96.0), locale_(locale), formulas_(*this, locale) {}

TcxExcelFileReader::~TcxExcelFileReader() = default;

void TcxExcelFileReader::AssignStream(std::span<const std::uint8_t> stream) { stream_ = RecordStream(stream); }

void TcxExcelFileReader::OpenStream() { ReadWorkbook(); }

void TcxExcelFileReader::KeepSharedStrings(std::shared_ptr<const void> owner, std::size_t keptBytes) {
    sstOwner_ = std::move(owner);
    sstKeptBytes_ = keptBytes;
}

void TcxExcelFileReader::report(std::size_t position) {
    const std::size_t size = stream_.size();
    // Rounds position * 100 / size half up: with size 1000, offset 333 gives (66600 + 1000) / 2000
    // = 33 and offset 335 gives 34. An empty stream counts as 100, and an offset past the end is
    // clamped.
    const int percent = size == 0 ? 100 : static_cast<int>((std::min(position, size) * 200 + size) / (2 * size));
    // OnProgress fires only when the whole percent changes, so it is called at most 101 times per
    // load.
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    if (OnProgress) OnProgress(this, static_cast<std::uint8_t>(percent));
}

void TcxExcelFileReader::ReadWorkbook() {
    currentSheet_ = -1;
    sheet_ = nullptr;
    bofCount_ = -2;
    lastPercent_ = -1;
    stream_.seek(0);
    Record record;
    try {
        report(0);
        // The loop also ends when next() cannot return another record.
        while (stream_.hasMore() && stream_.next(record)) {
            try {
                dispatch(record);
            } catch (const ReadPastEnd& e) {
                char where[48];
                std::snprintf(where, sizeof where, "record 0x%04X at offset %zu: ", record.id, record.offset);
                // The message names the record id and its stream offset before the short-read
                // detail.
                throw ReaderError(ReaderFault::InvalidStream, where + std::string(e.what()));
            }
            report(stream_.offset());
        }
        // Runs for a stream that ends without a final EOF, so its sheet's formula state is still
        // cleared.
        finishSheet();
    } catch (...) {
        report(stream_.size());
        // The bare rethrow keeps the original exception type, ReaderError or any other.
        throw;
    }
    report(stream_.size());
}

int TcxExcelFileReader::ResolveSheetIndex(int index) const {
    // A reference index maps to its first sheet. If that sheet is past the sheet list, e.g. a
    // 0xFFFE marker, the result is -1. An index outside the map is returned unchanged as a sheet
    // number.
    if (index >= 0 && static_cast<std::size_t>(index) < sheetIndexMap_.size()) {
        const int j = sheetIndexMap_[static_cast<std::size_t>(index)].firstSheet;
        return static_cast<std::size_t>(j) < sheets_.size() ? j : -1;
    }
    return index;
}

FormulaContext::RefTarget TcxExcelFileReader::sheetForRef(std::uint16_t refIndex, const std::string*& name) const {
    if (refIndex < sheetIndexMap_.size()) {
        const ExternRef& ref = sheetIndexMap_[refIndex];
        // A reference into another workbook, or over a range of sheets, has
        // no text this book could evaluate.
        if (!ref.local || (ref.lastSheet != ref.firstSheet && ref.lastSheet < 0xFFFE)) return RefTarget::Elsewhere;
    }
    const int sheet = ResolveSheetIndex(refIndex);
    if (sheet < 0 || static_cast<std::size_t>(sheet) >= sheets_.size()) return RefTarget::Deleted;
    // The pointer is into sheets_ and stays valid only while sheets_ is not resized.
    name = &sheets_[static_cast<std::size_t>(sheet)].name;
    return RefTarget::Sheet;
}

int TcxExcelFileReader::bookSheetForRef(std::uint16_t refIndex) const {
    const std::string* name = nullptr;
    if (sheetForRef(refIndex, name) != RefTarget::Sheet) return -1;
    // Chart and module sheets have bookIndex -1, so they also give -1.
    return sheets_[static_cast<std::size_t>(ResolveSheetIndex(refIndex))].bookIndex;
}

bool TcxExcelFileReader::addInFunction(std::uint16_t refIndex, std::uint16_t nameIndex, std::string& name) const {
    if (refIndex >= sheetIndexMap_.size()) return false;
    const std::size_t book = sheetIndexMap_[refIndex].supBook;
    if (book >= supBooks_.size() || supBooks_[book].kind == SupBookKind::External) return false;
    const auto& names = supBooks_[book].names;
    // EXTERNNAME indices are one-based. Index 0, an index past the list, or an empty name (not an
    // add-in function) gives false.
    if (nameIndex == 0 || nameIndex > names.size() || names[nameIndex - 1].empty()) return false;
    name = names[nameIndex - 1];
    return true;
}

// A name the book defines reads as itself. Any other (hidden, built-in, or
// one whose formula is more than one reference) stands for its own formula,
// decoded at the cell and put in parentheses, so the cell computes what the
// file computed.
FormulaContext::NameUse TcxExcelFileReader::nameText(std::size_t index, int col, int row, std::string& text) const {
    if (index >= names_.size()) return NameUse::Missing;
    const NameEntry& entry = names_[index];
    if (entry.defined || entry.function) {
        text = entry.name;
        return NameUse::Text;
    }
    // nameDepth_ is mutable because this const method nests through each decode that meets another
    // name; at depth 8 the name is Undecodable, which ends self-reference loops.
    constexpr int kMaxNameDepth = 8;  // names referring to names, or to themselves
    // A name without a formula can still name a user function.
    if (entry.tokens.empty()) text = entry.name;
    if (entry.tokens.empty() || nameDepth_ >= kMaxNameDepth) return NameUse::Undecodable;
    ++nameDepth_;
    // A separate decoder per name; its warnings are not added to warnings().
    TcxFormulaReader decoder(*this, locale_);
    DecodedFormula d;
    try {
        d = decoder.DecodeFormula(col, row, entry.tokens);
    } catch (...) {
        // The depth is restored on a throw too, so later names are not refused.
        --nameDepth_;
        return NameUse::Undecodable;
    }
    --nameDepth_;
    if (d.outcome != FormulaOutcome::Formula || d.hasRefError) return NameUse::Undecodable;
    // The first character of the decoded text is dropped and the rest is wrapped in parentheses,
    // so the formula keeps its precedence inside a larger expression.
    text = "(" + d.text.substr(1) + ")";
    return NameUse::Text;
}

std::vector<std::string> TcxExcelFileReader::warnings() const {
    std::vector<std::string> all = warnings_;
    // The reader's own warnings come first, then the formula decoder's.
    all.insert(all.end(), formulas_.warnings().begin(), formulas_.warnings().end());
    return all;
}

BookLoadResult TcxExcelFileFormat::load(IcxSpreadSheetBook& book, std::span<const std::uint8_t> bytes,
                                        const TcxProgressEvent& progress) {
    // Without an owner, the shared strings can be kept only when the workbook reader made its own
    // copy.
    return loadShared(book, nullptr, bytes, progress);
}

BookLoadResult TcxExcelFileFormat::loadShared(IcxSpreadSheetBook& book, std::shared_ptr<const void> owner,
                                              std::span<const std::uint8_t> bytes, const TcxProgressEvent& progress) {
    // Large streams are usually laid out in one run of sectors: parse those
    // in place rather than copying tens of megabytes.
    auto workbook = std::make_shared<const storage::TcxWorkBookReader>(
        bytes, storage::TcxWorkBookReader::Mode::InPlaceWhenContiguous);
    // A negative stream size, or one larger than the data held, means there is no stream to read.
    if (!workbook->hasData() || workbook->streamSize() < 0 ||
        static_cast<std::size_t>(workbook->streamSize()) > workbook->data().size())
        throw ReaderError(ReaderFault::InvalidStream, "no readable Workbook stream");
    TcxExcelFileReader reader(book, pixelsPerInch_);
    reader.OnProgress = progress;
    reader.AssignStream(workbook->stream());
    // The stream lies in the caller's bytes (kept by `owner`) or in the
    // workbook reader's own copy (kept by the reader itself).
    if (!workbook->inPlace()) reader.KeepSharedStrings(workbook, workbook->data().size());
    else if (owner) reader.KeepSharedStrings(std::move(owner), bytes.size());
    reader.OpenStream();
    BookLoadResult result;
    // Only the warnings are filled into the result.
    result.warnings = reader.warnings();
    return result;
}

void TcxExcelFileFormat::save(const IcxSpreadSheetBook&, std::ostream&, const TcxProgressEvent&) {
    // Always throws; this format never writes.
    throw ReaderError(ReaderFault::InvalidStream, "the BIFF8 reader does not save");
}

}  // namespace gridmont::biff
