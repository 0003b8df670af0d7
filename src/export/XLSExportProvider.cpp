// The .xls provider's cell operations: sheet size, styles, values, texts and
// merged ranges, kept in memory until SaveAndClose (XLSWorkbookWriter.cpp).
#include "export/XLSExportProvider.h"

#include "biff/records/RecordIds.h"
#include "common/AtomicSave.h"
#include "common/LittleEndian.h"
#include "common/Utf8.h"
#include "export/ExportErrors.h"
#include "platform/book/Book.h"
#include "platform/book/CellGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace gridmont::gridexport {

namespace {

std::uint64_t bitsOf(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

void removeCarriageReturns(std::u16string& s) { std::erase(s, u'\r'); }

}  // namespace

// --- TcxXLSRecordsList ---------------------------------------------------------

int TcxXLSRecordsList::AddUnique(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t sum = StyleChecksum(data, size);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (e.checksum == sum && e.length == size && std::memcmp(data_.data() + e.offset, data, size) == 0)
            return static_cast<int>(i);
    }
    Append(data, size);
    return Count() - 1;
}

void TcxXLSRecordsList::Append(const std::uint8_t* data, std::size_t size) {
    entries_.push_back(
        {static_cast<std::uint32_t>(data_.size()), static_cast<std::uint16_t>(size), StyleChecksum(data, size)});
    data_.insert(data_.end(), data, data + size);
}

void TcxXLSRecordsList::Write(std::ostream& out) const {
    std::uint8_t header[4];
    for (const Entry& e : entries_) {
        storeU16(header, id_);
        storeU16(header + 2, e.length);
        out.write(reinterpret_cast<const char*>(header), 4);
        out.write(reinterpret_cast<const char*>(data_.data() + e.offset), e.length);
    }
}

// --- construction ---------------------------------------------------------------

TcxXLSExportProvider::TcxXLSExportProvider(const std::string& fileName, const TcxExportSettings& settings)
    : TcxCustomExportProvider(fileName),
      settings_(settings),
      sheetName_(SheetNameFor(fileName)),
      colInfo_(biff::rid::kColInfo),
      rowList_(biff::rid::kRow),
      fonts_(biff::rid::kFont),
      xfs_(biff::rid::kXf),
      palette_(defaultPalette()) {
    checkSaveTarget(fileName);
    styles_ = TcxExportStyleManager::AcquireStyleManager(utf8ToUtf16(fileName));
}

TcxXLSExportProvider::~TcxXLSExportProvider() { TcxExportStyleManager::ReleaseStyleManager(styles_); }

const TcxExportProviderClass& TcxXLSExportProvider::Class() {
    static const TcxExportProviderClass c{
        &TcxXLSExportProvider::ExportTypeId, &TcxXLSExportProvider::ExportTypeCaption,
        [](const std::string& fileName, const TcxExportSettings& settings) -> std::shared_ptr<IcxExportProvider> {
            return std::make_shared<TcxXLSExportProvider>(fileName, settings);
        }};
    return c;
}

// The file's name without folder and extension, as Excel accepts a sheet
// name: at most 31 characters, none of : \ / ? * [ ], not beginning or
// ending with an apostrophe, not empty. A longer or other name would make
// Excel report the file as damaged (and BOUNDSHEET counts characters in
// one byte).
std::u16string TcxXLSExportProvider::SheetNameFor(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    std::string stem = fileName.substr(slash == std::string::npos ? 0 : slash + 1);
    if (const std::size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    std::u16string name = utf8ToUtf16(stem);
    for (char16_t& c : name)
        if (std::u16string_view(u":\\/?*[]").find(c) != std::u16string_view::npos) c = u'_';
    if (name.size() > 31) {
        std::size_t n = 31;
        if (name[n - 1] >= 0xD800 && name[n - 1] < 0xDC00) --n;
        name.resize(n);
    }
    if (!name.empty() && name.front() == u'\'') name.front() = u'_';
    if (!name.empty() && name.back() == u'\'') name.back() = u'_';
    if (name.empty()) name = u"Sheet1";
    return name;
}

// --- sheet and range ------------------------------------------------------------------

void TcxXLSExportProvider::SetSheetSize(int columns, int rows, bool gridLines) {
    columnCount_ = std::min(columns, kSheetColumns);
    rowCount_ = rows > kSheetRows - 1 ? kSheetRows : rows;
    gridLines_ = gridLines;
    cells_.Allocate(columnCount_, rowCount_);
}

void TcxXLSExportProvider::checkSheet() const {
    if (columnCount_ < 0 || rowCount_ < 0) throw EcxExportData(ExportDataErrc::InvalidCellDimension);
}

bool TcxXLSExportProvider::inSheet(int col, int row) const {
    checkSheet();
    return col >= 0 && row >= 0 && col < columnCount_ && row < rowCount_;
}

void TcxXLSExportProvider::SetColumnWidthPx(int col, int pixels) {
    if (col < 0 || col >= kSheetColumns) return;
    const double width = std::nearbyint(std::max(pixels, 0) * 36.6 / std::max(settings_.screenScale, 1.0));
    std::uint8_t data[11] = {};  // [MS-XLS] 2.4.53 ColInfo, without its last reserved byte
    storeU16(data, static_cast<std::uint16_t>(col));
    storeU16(data + 2, static_cast<std::uint16_t>(col));
    storeU16(data + 4, static_cast<std::uint16_t>(std::min(width, 65535.0)));
    storeU16(data + 6, 15);
    colInfo_.Append(data, sizeof data);
}

void TcxXLSExportProvider::SetRowHeightPx(int row, int pixels) {
    if (row < 0 || row >= kSheetRows - 1) return;
    const double height = std::nearbyint(std::max(pixels, 0) * 20 / (1.325 * std::max(settings_.screenScale, 1.0)));
    std::uint8_t data[16] = {};  // [MS-XLS] 2.4.221 Row
    storeU16(data, static_cast<std::uint16_t>(row));
    storeU16(data + 4, 256);
    storeU16(data + 6, static_cast<std::uint16_t>(std::min(height, 8191.0)));
    storeU16(data + 12, 0x01C0);
    storeU16(data + 14, 15);
    rowList_.Append(data, sizeof data);
}

// --- styles -----------------------------------------------------------------------------

int TcxXLSExportProvider::AddStyle(const TcxExportCellStyle& style) { return styles_->AddStyle(style); }

int TcxXLSExportProvider::SetBaseStyle(const TcxExportCellStyle& style) { return AddStyle(style); }

std::optional<TcxExportCellStyle> TcxXLSExportProvider::StyleByIndex(int index) { return styles_->StyleByIndex(index); }

TcxExportCellStyle TcxXLSExportProvider::styleAt(int styleIndex) const {
    return styles_->StyleByIndex(styleIndex).value_or(defaultExportCellStyle());
}

// A merged cell holds its XF; it answers with the style that XF was made from.
std::optional<TcxExportCellStyle> TcxXLSExportProvider::CellStyleAt(int col, int row) {
    if (!inSheet(col, row)) return std::nullopt;
    const std::uint16_t field = cells_.style(col, row);
    if (cells_.merged(col, row)) {
        const std::size_t slot = field >= 17 ? field - 17u : mergedXfStyle_.size();
        return styleAt(slot < mergedXfStyle_.size() ? mergedXfStyle_[slot] : 0);
    }
    return styleAt(field <= kFirstStyleField ? 0 : field - kFirstStyleField);
}

void TcxXLSExportProvider::setStyleField(int col, int row, int styleIndex) {
    if (styleIndex > 0xFFFF - kFirstStyleField)
        throw EcxExportData(ExportDataErrc::WriteFailed, {}, "more than 65,519 cell styles");
    cells_.setStyle(col, row, static_cast<std::uint16_t>(std::max(styleIndex, 0) + kFirstStyleField));
}

// A cell of a merged range keeps the merge: its new XF is built with the
// merge flag, so a border given to the last cell of a merged group row shows.
void TcxXLSExportProvider::ApplyStyle(int col, int row, int styleIndex) {
    if (!inSheet(col, row)) return;
    if (cells_.merged(col, row)) cells_.setStyle(col, row, BuildXFRecord(styleIndex, col, row, true));
    else setStyleField(col, row, styleIndex);
}

void TcxXLSExportProvider::ApplyStyleRecord(int col, int row, const TcxExportCellStyle& style) {
    if (!inSheet(col, row)) return;
    ApplyStyle(col, row, AddStyle(style));
}

void TcxXLSExportProvider::CopyStyle(int col, int row, int sourceCol, int sourceRow) {
    if (!inSheet(col, row)) return;
    if (const auto style = CellStyleAt(sourceCol, sourceRow)) ApplyStyleRecord(col, row, *style);
}

void TcxXLSExportProvider::ApplyStyleSpan(int col, int row, int rowSpan, int colSpan, int styleIndex) {
    checkSheet();
    // Column 255 and row 65535 are refused here, even for a single cell.
    if (col < 0 || row < 0 || col >= kSheetColumns - 1 || row >= kSheetRows - 1) return;
    if (rowSpan < 1 || colSpan < 1) return;
    const int rows = std::min(rowSpan, kSheetRows - row);
    const int cols = std::min(colSpan, kSheetColumns - col);
    if (rows == 1 && cols == 1) {
        ApplyStyle(col, row, styleIndex);
        return;
    }
    AddMergedRange(col, row, rowSpan, colSpan);
    const std::uint16_t xf = BuildXFRecord(styleIndex, col, row, true);
    const int lastCol = std::min(col + cols, columnCount_);
    const int lastRow = std::min(row + rows, rowCount_);
    for (int c = col; c < lastCol; ++c)
        for (int r = row; r < lastRow; ++r) {
            cells_.setMerged(c, r);
            cells_.setStyle(c, r, xf);
        }
}

void TcxXLSExportProvider::AddMergedRange(int col, int row, int rowSpan, int colSpan) {
    // A range that is not on a sheet would make MERGEDCELLS invalid.
    if (col < 0 || row < 0 || col >= kSheetColumns || row >= kSheetRows || rowSpan < 1 || colSpan < 1) return;
    const int lastRow = row + std::min(rowSpan, kSheetRows - row) - 1;
    const int lastCol = col + std::min(colSpan, kSheetColumns - col) - 1;
    merges_.push_back({static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(lastRow),
                       static_cast<std::uint16_t>(col), static_cast<std::uint16_t>(lastCol)});
}

// --- values -------------------------------------------------------------------------------

void TcxXLSExportProvider::PutFloat(int col, int row, double value) {
    if (!inSheet(col, row)) return;
    cells_.set(col, row, TcxCellKind::Number, bitsOf(value));
}

void TcxXLSExportProvider::PutInteger(int col, int row, std::int32_t value) {
    if (!inSheet(col, row)) return;
    cells_.set(col, row, TcxCellKind::Number, bitsOf(static_cast<double>(value)));
}

void TcxXLSExportProvider::PutBoolean(int col, int row, bool value) {
    if (!inSheet(col, row)) return;
    cells_.set(col, row, TcxCellKind::BoolErr, value ? 1 : 0);
}

void TcxXLSExportProvider::PutCurrency(int col, int row, std::int64_t scaled) {
    if (!inSheet(col, row)) return;
    cells_.set(col, row, TcxCellKind::Currency, bitsOf(static_cast<double>(scaled) / 10000.0));
}

// Excel's 1900 date system counts a 29 February 1900, so the days up to 28
// February 1900 are one less than the days since 30 December 1899.
void TcxXLSExportProvider::PutDateTime(int col, int row, double value) {
    if (!inSheet(col, row)) return;
    const double day = std::trunc(value);
    if (day != 0 && day <= 60) value -= 1;
    TcxCellKind kind = TcxCellKind::DateTime;
    if (std::trunc(value) == 0) kind = TcxCellKind::Time;
    else if (value == std::trunc(value)) kind = TcxCellKind::Date;
    cells_.set(col, row, kind, bitsOf(value));
}

// Texts keep every character: a text with characters beyond 7-bit ASCII is
// stored as UTF-16, inline up to 127 characters, shared beyond; a 7-bit
// text is stored inline with a byte a character up to 255 characters.
// Carriage returns are dropped (CR LF becomes LF, as Excel breaks lines).
void TcxXLSExportProvider::PutText(int col, int row, std::string_view text) { putText(col, row, text, false); }

// `countWithoutCr`: the length that chooses inline or shared storage is
// counted after the carriage returns are dropped (PutValue drops them first).
void TcxXLSExportProvider::putText(int col, int row, std::string_view text, bool countWithoutCr) {
    if (!inSheet(col, row) || text.empty()) return;
    bool ascii = true;
    std::size_t returns = 0;
    for (char c : text) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        returns += c == '\r';
    }
    if (countWithoutCr && returns == text.size()) return;  // nothing but carriage returns: an empty text
    if (!ascii) {
        std::u16string wide = utf8ToUtf16(text);
        const std::size_t n = wide.size() - (countWithoutCr ? returns : 0);
        removeCarriageReturns(wide);
        setText(col, row, wide, n > 127);
        return;
    }
    const std::size_t n = text.size() - (countWithoutCr ? returns : 0);
    if (n <= 255) {
        // LABEL, one byte a character.
        const auto offset = labels_.size();
        appendU16(labels_, static_cast<std::uint16_t>(text.size() - returns));
        appendU8(labels_, 0);
        for (char c : text)
            if (c != '\r') labels_.push_back(static_cast<std::uint8_t>(c));
        cells_.set(col, row, TcxCellKind::Label, offset);
        return;
    }
    std::u16string wide;
    wide.reserve(text.size() - returns);
    for (char c : text)
        if (c != '\r') wide.push_back(static_cast<char16_t>(c));
    setText(col, row, wide, true);
}

void TcxXLSExportProvider::PutWideText(int col, int row, std::u16string_view text) {
    if (!inSheet(col, row) || text.empty()) return;
    std::u16string wide(text);
    removeCarriageReturns(wide);
    setText(col, row, wide, text.size() > 127);
}

// A UTF-16 LABEL, or a LABELSST when `shared`.
void TcxXLSExportProvider::setText(int col, int row, std::u16string_view text, bool shared) {
    if (shared) {
        cells_.set(col, row, TcxCellKind::LabelSst, sst_.Add(text));
        return;
    }
    const auto offset = labels_.size();
    appendU16(labels_, static_cast<std::uint16_t>(text.size()));
    appendU8(labels_, 1);
    for (char16_t c : text) appendU16(labels_, static_cast<std::uint16_t>(c));
    cells_.set(col, row, TcxCellKind::Label, offset);
}

std::u16string TcxXLSExportProvider::LabelText(int col, int row) const {
    if (cells_.kind(col, row) != TcxCellKind::Label) return {};
    const std::uint8_t* p = labels_.data() + cells_.value(col, row);
    const std::size_t n = loadU16(p);
    const bool wide = p[2] != 0;
    std::u16string s(n, u'\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = wide ? static_cast<char16_t>(loadU16(p + 3 + 2 * i)) : p[3 + i];
    return s;
}

void TcxXLSExportProvider::PutValue(int col, int row, const TcxVariant& v) {
    switch (v.type) {
    case TcxVarType::SmallInt:
    case TcxVarType::Integer:
    case TcxVarType::ShortInt:
    case TcxVarType::Byte:
    case TcxVarType::Word: PutInteger(col, row, static_cast<std::int32_t>(v.integer)); break;
    case TcxVarType::LongWord:
        // Above 2^31 a 32-bit integer would wrap; the double keeps it.
        if (v.integer > std::numeric_limits<std::int32_t>::max()) PutFloat(col, row, static_cast<double>(v.integer));
        else PutInteger(col, row, static_cast<std::int32_t>(v.integer));
        break;
    case TcxVarType::Single:
    case TcxVarType::Double: PutFloat(col, row, v.real); break;
    case TcxVarType::Int64: PutFloat(col, row, static_cast<double>(v.integer)); break;
    case TcxVarType::Currency: PutCurrency(col, row, v.integer); break;
    case TcxVarType::Date: PutDateTime(col, row, v.real); break;
    case TcxVarType::OleStr: PutWideText(col, row, v.wide); break;
    case TcxVarType::Boolean: PutBoolean(col, row, v.integer != 0); break;
    case TcxVarType::String: putText(col, row, v.text, true); break;  // carriage returns removed, then PutText
    case TcxVarType::Empty:
    case TcxVarType::Null:
    case TcxVarType::Error: break;  // the cell keeps what it had
    }
}

void TcxXLSExportProvider::PutPicture(int, int, const TcxExportPicture*) {}

std::size_t TcxXLSExportProvider::MemoryBytes() const {
    return cells_.bytes() + labels_.capacity() + merges_.capacity() * sizeof(TcxXLSMergedRange) +
           xfMemo_.capacity() * 2;
}

}  // namespace gridmont::gridexport
