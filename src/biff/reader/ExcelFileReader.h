// TcxExcelFileReader: the BIFF8 workbook stream into the spreadsheet book.
// One reader serves one load: the book's load creates it, hands it the
// memory copy of the "Workbook" stream (AssignStream) and runs the record loop
// (OpenStream). Records are parsed in place; the reader's tables (sheet list,
// names, EXTERNSHEET map, shared strings, styles) live as long as it does.
//
// Failures throw ReaderError (or ReadPastEnd from a record shorter than its
// fields); the book turns any of them into "Invalid stream format".
#pragma once

#include "biff/reader/FormulaReader.h"
#include "biff/records/ExcelString.h"
#include "biff/records/RecordStream.h"
#include "biff/records/StyleRecords.h"
#include "platform/book/Book.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace gridmont::biff {

class TcxExcelFileReader : private FormulaContext {
public:
    // `pixelsPerInch`: the screen's vertical resolution; sizes scale by it / 96.
    explicit TcxExcelFileReader(IcxSpreadSheetBook& book, double pixelsPerInch = 96.0,
                                const Locale& locale = currentLocale());
    ~TcxExcelFileReader() override;

    // The workbook stream, exactly its stream size long; borrowed for the load.
    void AssignStream(std::span<const std::uint8_t> stream);
    // Runs ReadWorkbook over the assigned stream.
    void OpenStream();
    // Lets the book keep the shared strings undecoded (SourceTexts): `owner`
    // keeps the assigned stream's bytes alive, and `keptBytes` is how much
    // memory it holds. The table is kept when it is at least a quarter of
    // that or that is at most kSmallKeptBytes; otherwise it is decoded into
    // the cells as they are read, so a large workbook of mostly numbers does
    // not keep its whole file for a few texts.
    void KeepSharedStrings(std::shared_ptr<const void> owner, std::size_t keptBytes);
    static constexpr std::size_t kSmallKeptBytes = std::size_t{4} << 20;

    // The record loop. Reports 100 % at its end, also when a record fails.
    void ReadWorkbook();
    // The sheet index an EXTERNSHEET reference index (or a sheet number) names.
    int ResolveSheetIndex(int index) const;

    TcxProgressEvent OnProgress;

    // After the loop.
    std::vector<std::string> warnings() const;
    const StyleTables& styleTables() const { return styles_; }

private:
    using Handler = void (TcxExcelFileReader::*)(std::span<const std::uint8_t>);
    struct Dispatch;
    struct SheetEntry {
        std::string name;
        std::optional<std::size_t> bofPosition;  // none for chart and module sheets
        int bookIndex = -1;                      // -1 for chart and module sheets
    };
    // A shared (SHRFMLA) or array (ARRAY) formula, its tokens in the stream.
    struct SharedFormula {
        CellRange range;
        std::vector<std::uint8_t> tokens;  // copied: the record may be a joined scratch copy
        bool array = false;
    };
    struct PendingCell {
        int col, row;
        std::uint32_t anchor;
    };

    void report(std::size_t position);
    void dispatch(const Record& record);
    void skipSubstream();
    IcxBookSheet* sheet() const { return sheet_; }

    // FormulaContext
    RefTarget sheetForRef(std::uint16_t refIndex, const std::string*& name) const override;
    NameUse nameText(std::size_t index, int col, int row, std::string& text) const override;
    bool addInFunction(std::uint16_t refIndex, std::uint16_t nameIndex, std::string& name) const override;
    int bookSheetForRef(std::uint16_t refIndex) const override;

    // Workbook globals (GlobalsRecords.cpp)
    void readBof(const Record& record);
    void readBoundSheet(std::span<const std::uint8_t> data);
    void readExternSheet(std::span<const std::uint8_t> data);
    void readName(std::span<const std::uint8_t> data);
    void readProtect(std::span<const std::uint8_t> data);
    void readFilePass(std::span<const std::uint8_t> data);
    void readDateMode(std::span<const std::uint8_t> data);
    void readSupBook(std::span<const std::uint8_t> data);
    void readExternName(std::span<const std::uint8_t> data);
    void readSstRecord(const Record& record);

    // Style records (StyleHandlers.cpp)
    void readFontRecord(std::span<const std::uint8_t> data);
    void readFormatRecord(std::span<const std::uint8_t> data);
    void readXfRecord(std::span<const std::uint8_t> data);
    void readPaletteRecord(std::span<const std::uint8_t> data);

    // Cells (CellRecords.cpp)
    void writeStyle(int col, int row, unsigned xf);
    void readBlank(std::span<const std::uint8_t> data);
    void readMulBlank(std::span<const std::uint8_t> data);
    void readNumber(std::span<const std::uint8_t> data);
    void readRk(std::span<const std::uint8_t> data);
    void readMulRk(std::span<const std::uint8_t> data);
    void readLabel(std::span<const std::uint8_t> data);
    void readLabelSst(std::span<const std::uint8_t> data);
    void readBoolErr(std::span<const std::uint8_t> data);
    void readFormula(std::span<const std::uint8_t> data);
    void readString(std::span<const std::uint8_t> data);
    void readShrFmla(std::span<const std::uint8_t> data);
    void readArray(std::span<const std::uint8_t> data);
    static std::optional<Value> cachedResult(std::span<const std::uint8_t> result);
    void writeFormula(int col, int row, const DecodedFormula& formula, bool typed);
    // The formula straight from its tokens into the book's compiled form;
    // false when it must go the text way.
    bool writeCompiled(int col, int row, std::span<const std::uint8_t> tokens);
    void applyShared(const SharedFormula& shared, int col, int row);
    void storeShared(std::span<const std::uint8_t> data, std::size_t tokensAt, bool array);
    void finishSheet();

    // Sizes, merges and display (SheetRecords.cpp)
    void readColInfo(std::span<const std::uint8_t> data);
    void readRow(std::span<const std::uint8_t> data);
    void readDefColWidth(std::span<const std::uint8_t> data);
    void readStandardWidth(std::span<const std::uint8_t> data);
    void readDefaultRowHeight(std::span<const std::uint8_t> data);
    void readDimensions(std::span<const std::uint8_t> data);
    void readMergedCells(std::span<const std::uint8_t> data);
    void readWindow2(std::span<const std::uint8_t> data);

    IcxSpreadSheetBook& book_;
    double scale_;
    Locale locale_;
    TcxFormulaReader formulas_;
    RecordStream stream_{{}};
    std::vector<std::uint8_t> scratch_;  // a record joined without its CONTINUE headers

    std::vector<SheetEntry> sheets_;
    std::unordered_map<std::size_t, std::size_t> sheetByBof_;  // BOF position -> sheets_ index
    int currentSheet_ = -1;
    IcxBookSheet* sheet_ = nullptr;
    int bofCount_ = -2;
    int lastPercent_ = -1;

    StyleTables styles_;
    std::vector<StyleId> xfStyles_;  // book style of each XF record
    // Every NAME record: its text, whether the book defines it, its tokens.
    struct NameEntry {
        std::string name;
        bool defined = false;
        bool function = false;  // names a user-defined function or macro
        std::vector<std::uint8_t> tokens;
    };
    std::vector<NameEntry> names_;
    mutable int nameDepth_ = 0;
    // EXTERNSHEET: per reference index its first and last sheet and whether
    // its SUPBOOK is this workbook.
    struct ExternRef {
        std::uint16_t firstSheet, lastSheet;
        bool local;
        std::size_t supBook;
    };
    std::vector<ExternRef> sheetIndexMap_;
    // SUPBOOK records in order, with the names of their EXTERNNAME records
    // (empty where a name is not an add-in function).
    enum class SupBookKind : std::uint8_t { Local, AddIn, External };
    struct SupBook {
        SupBookKind kind;
        std::vector<std::string> names;
    };
    std::vector<SupBook> supBooks_;
    SharedStrings sst_;
    std::string text_;  // a shared string being decoded
    std::shared_ptr<const void> sstOwner_;
    std::size_t sstKeptBytes_ = 0;
    // Whether the current SST went to the book as its source texts (cells
    // then refer to it by index).
    bool sstInBook_ = false;
    std::vector<std::string> warnings_;

    // Per worksheet: shared and array formulas by anchor (row << 8 | col),
    // cells whose FORMULA pointed at an anchor not read yet, and the cell
    // whose cached string result the next STRING record carries.
    std::unordered_map<std::uint32_t, SharedFormula> shared_;
    std::vector<PendingCell> pending_;
    std::optional<std::pair<int, int>> stringResultCell_;
};

// The BIFF8 format of the book's load: finds the "Workbook" stream in the
// compound document and runs a TcxExcelFileReader over it.
class TcxExcelFileFormat : public IcxBookFormat {
public:
    explicit TcxExcelFileFormat(double pixelsPerInch = 96.0) : pixelsPerInch_(pixelsPerInch) {}
    BookLoadResult load(IcxSpreadSheetBook& book, std::span<const std::uint8_t> bytes,
                        const TcxProgressEvent& progress) override;
    // The book may keep the shared strings in `owner`'s bytes undecoded.
    BookLoadResult loadShared(IcxSpreadSheetBook& book, std::shared_ptr<const void> owner,
                              std::span<const std::uint8_t> bytes, const TcxProgressEvent& progress) override;
    // Saving is the writer's; this format only reads.
    void save(const IcxSpreadSheetBook& book, std::ostream& out, const TcxProgressEvent& progress) override;

private:
    double pixelsPerInch_;
};

}  // namespace gridmont::biff
