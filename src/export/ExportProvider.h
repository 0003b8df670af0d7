// The contract between the grid export and the providers that write its
// output: the sheet is described cell by cell (size, column widths, styles,
// values, merged ranges) through IcxExportProvider, and SaveAndClose writes
// the file. Providers are shared objects: they live as long as a reference
// is held (std::shared_ptr stands in for the interface's reference count).
//
// Columns and rows are zero-based. Providers throw EcxExportData (and the
// errors of their output file); they catch nothing.
#pragma once

#include "export/ExportStyle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridmont::gridexport {

// The type codes of the values PutValue takes (those of OLE variants, with
// 256 for an 8-bit string).
enum class TcxVarType : std::uint16_t {
    Empty = 0,
    Null = 1,
    SmallInt = 2,  // 16-bit signed
    Integer = 3,   // 32-bit signed
    Single = 4,
    Double = 5,
    Currency = 6,  // 64-bit, scaled by 10,000
    Date = 7,      // days since 30 December 1899, the time of day as the fraction
    OleStr = 8,    // UTF-16
    Error = 10,
    Boolean = 11,
    ShortInt = 16,  // 8-bit signed
    Byte = 17,
    Word = 18,
    LongWord = 19,
    Int64 = 20,
    String = 256,  // 8-bit text; here UTF-8
};

// A value for PutValue. Texts are views: the caller keeps them alive for
// the call.
struct TcxVariant {
    TcxVarType type = TcxVarType::Empty;
    std::int64_t integer = 0;  // the integer types, Currency (scaled), Boolean
    double real = 0;           // Single, Double, Date
    std::string_view text;     // String
    std::u16string_view wide;  // OleStr

    static TcxVariant null() { return make(TcxVarType::Null); }
    static TcxVariant ofInteger(std::int32_t v) { return make(TcxVarType::Integer, v); }
    static TcxVariant ofDouble(double v) { return make(TcxVarType::Double, 0, v); }
    // `scaled` is the amount times 10,000.
    static TcxVariant ofCurrency(std::int64_t scaled) { return make(TcxVarType::Currency, scaled); }
    static TcxVariant ofDate(double days) { return make(TcxVarType::Date, 0, days); }
    static TcxVariant ofBoolean(bool v) { return make(TcxVarType::Boolean, v ? 1 : 0); }
    static TcxVariant ofString(std::string_view s) {
        TcxVariant v = make(TcxVarType::String);
        v.text = s;
        return v;
    }
    static TcxVariant ofWide(std::u16string_view s) {
        TcxVariant v = make(TcxVarType::OleStr);
        v.wide = s;
        return v;
    }

private:
    static TcxVariant make(TcxVarType t, std::int64_t i = 0, double r = 0) {
        TcxVariant v;
        v.type = t;
        v.integer = i;
        v.real = r;
        return v;
    }
};

// A picture for PutPicture; no provider here takes pictures.
struct TcxExportPicture;

class IcxExportProvider {
public:
    virtual ~IcxExportProvider() = default;

    // Writes the output and closes it.
    virtual void SaveAndClose() = 0;
    // The style of a cell; nullopt outside the sheet.
    virtual std::optional<TcxExportCellStyle> CellStyleAt(int col, int row) = 0;
    virtual std::optional<TcxExportCellStyle> StyleByIndex(int index) = 0;
    // Registers a style; returns its index (equal styles share one).
    virtual int AddStyle(const TcxExportCellStyle& style) = 0;
    virtual void PutFloat(int col, int row, double value) = 0;
    virtual void PutInteger(int col, int row, std::int32_t value) = 0;
    // An 8-bit text; here UTF-8.
    virtual void PutText(int col, int row, std::string_view text) = 0;
    virtual void PutWideText(int col, int row, std::u16string_view text) = 0;
    virtual void ApplyStyle(int col, int row, int styleIndex) = 0;
    // Gives the cell the style of the source cell.
    virtual void CopyStyle(int col, int row, int sourceCol, int sourceRow) = 0;
    virtual void ApplyStyleRecord(int col, int row, const TcxExportCellStyle& style) = 0;
    // Styles a block of rowSpan x colSpan cells as one merged area.
    virtual void ApplyStyleSpan(int col, int row, int rowSpan, int colSpan, int styleIndex) = 0;
    virtual void AddMergedRange(int col, int row, int rowSpan, int colSpan) = 0;
    virtual void PutValue(int col, int row, const TcxVariant& value) = 0;
    virtual void SetColumnWidthPx(int col, int pixels) = 0;
    // The style the sheet is based on; returns its index.
    virtual int SetBaseStyle(const TcxExportCellStyle& style) = 0;
    // Must come before any cell operation.
    virtual void SetSheetSize(int columns, int rows, bool gridLines) = 0;
    virtual void SetRowHeightPx(int row, int pixels) = 0;
    virtual void PutPicture(int col, int row, const TcxExportPicture* picture) = 0;
    virtual bool CanPutPictures() = 0;
};

// What a provider needs besides its file name.
struct TcxExportSettings {
    // The screen's vertical pixels per inch divided by 96 (1.0 when smaller):
    // column widths and row heights in pixels are converted with it.
    double screenScale = 1.0;
};

// The base of every provider: the output file's name.
class TcxCustomExportProvider : public IcxExportProvider {
public:
    explicit TcxCustomExportProvider(std::string fileName) : fileName_(std::move(fileName)) {}
    const std::string& FileName() const { return fileName_; }

    static int ExportTypeId() { return -1; }
    static std::string_view ExportTypeCaption() { return {}; }

private:
    std::string fileName_;
};

// A provider class as the registry knows it.
struct TcxExportProviderClass {
    int (*ExportTypeId)();
    std::string_view (*ExportTypeCaption)();
    std::shared_ptr<IcxExportProvider> (*Create)(const std::string& fileName, const TcxExportSettings& settings);
};

// The export type of the .xls provider.
inline constexpr int kExportTypeXLS = 1;

// The registry of provider classes, process-wide. The .xls provider is
// registered from the start.
class TcxExport {
public:
    // Ignored when a registered class has the same type id or is the same class.
    static void RegisterProvider(const TcxExportProviderClass& providerClass);
    // Constructs the first registered class of that type with the file name;
    // EcxExportData "Unsupported export type: N" when there is none. The
    // provider's own construction errors pass through.
    static std::shared_ptr<IcxExportProvider> CreateProvider(int exportType, const std::string& fileName,
                                                             const TcxExportSettings& settings = {});
    static std::vector<TcxExportProviderClass> Providers();
};

}  // namespace gridmont::gridexport
