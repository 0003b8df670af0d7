// Workbook globals other than styles: BOF and the sheet list, EXTERNSHEET,
// SUPBOOK, NAME, PROTECT, FILEPASS, DATEMODE and the shared strings.
#include "biff/reader/ExcelFileReader.h"

#include "biff/records/ExcelString.h"
#include "biff/records/ReaderErrors.h"
#include "biff/records/RecordIds.h"
#include "common/ByteReader.h"
#include "common/LittleEndian.h"

#include <array>

namespace gridmont::biff {

namespace {

// Built-in names (Lbl with fBuiltin) are stored as a one-character code.
constexpr std::array<std::string_view, 14> kBuiltInNames = {
    "Consolidate_Area", "Auto_Open", "Auto_Close", "Extract",       "Database",        "Criteria",    "Print_Area",
    "Print_Titles",     "Recorder",  "Data_Form",  "Auto_Activate", "Auto_Deactivate", "Sheet_Title", "_FilterDatabase",
};

constexpr std::uint16_t kNameBuiltIn = 0x0020;

}  // namespace

// [MS-XLS] 2.4.21 BOF. The first one opens the globals; a later one opens the
// sheet whose BOUNDSHEET names its position. Any other substream (a chart
// sheet, a module, a chart embedded in a worksheet) is passed over up to its
// own EOF; the worksheet around an embedded chart goes on after it.
void TcxExcelFileReader::readBof(const Record& record) {
    ++bofCount_;
    if (bofCount_ == -1) return;
    auto it = sheetByBof_.find(record.offset);
    if (it == sheetByBof_.end()) {
        skipSubstream();
        return;
    }
    finishSheet();
    currentSheet_ = sheets_[it->second].bookIndex;
    sheet_ = &book_.sheet(currentSheet_);
}

// Takes records without dispatching them up to the EOF that closes the
// substream just opened (nested ones included), or up to the BOF of a listed
// sheet when that EOF is missing.
void TcxExcelFileReader::skipSubstream() {
    int depth = 1;
    Record record;
    while (depth > 0 && stream_.hasMore()) {
        const std::size_t at = stream_.offset();
        if (sheetByBof_.count(at)) return;
        if (!stream_.next(record)) return;
        if (record.id == rid::kBof) ++depth;
        else if (record.id == rid::kEof) --depth;
        report(stream_.offset());
    }
}

// [MS-XLS] 2.4.28 BoundSheet8
void TcxExcelFileReader::readBoundSheet(std::span<const std::uint8_t> data) {
    ByteReader r(data);
    const std::uint32_t position = r.u32();
    const std::uint16_t options = r.u16();
    const std::size_t length = r.u8();
    SheetEntry entry;
    entry.name = readShortString(r, length);
    // Kinds 0 (worksheet, dialog) and 1 (macro sheet) become book sheets;
    // charts (2) and modules (6, low bits 2) do not.
    const unsigned kind = (options >> 8) & 0x03;
    if (kind <= 1) {
        entry.bofPosition = position;
        entry.bookIndex = book_.addSheet(entry.name, kind == 1);
        // The low byte is the visibility: 1 hidden, 2 very hidden.
        if ((options & 0x03) != 0) book_.setSheetVisible(entry.bookIndex, false);
        sheetByBof_.emplace(position, sheets_.size());
    }
    sheets_.push_back(std::move(entry));
}

// [MS-XLS] 2.4.271 SupBook: a self-reference holds the sheet count and
// 0x0401, the add-in functions' one 1 and 0x3A01.
void TcxExcelFileReader::readSupBook(std::span<const std::uint8_t> data) {
    SupBookKind kind = SupBookKind::External;
    if (data.size() == 4 && loadU16(data.data() + 2) == 0x0401) kind = SupBookKind::Local;
    else if (data.size() == 4 && loadU16(data.data() + 2) == 0x3A01) kind = SupBookKind::AddIn;
    supBooks_.push_back({kind, {}});
}

// [MS-XLS] 2.4.105 ExternName of the last SUPBOOK: for an add-in (and a
// user function of this workbook) the reserved field, then the name. Names
// of other workbooks are only counted, so that indexes stay right.
void TcxExcelFileReader::readExternName(std::span<const std::uint8_t> data) {
    if (supBooks_.empty()) return;
    SupBook& book = supBooks_.back();
    std::string name;
    if (book.kind != SupBookKind::External && data.size() >= 8) {
        ByteReader r(data);
        r.seek(6);
        const std::size_t length = r.u8();
        name = readShortString(r, length);
    }
    book.names.push_back(std::move(name));
}

// [MS-XLS] 2.4.106 ExternSheet: the count field is not trusted; the entries
// are as many as the record holds.
void TcxExcelFileReader::readExternSheet(std::span<const std::uint8_t> data) {
    sheetIndexMap_.clear();
    if (data.size() < 2) return;
    const std::size_t count = (data.size() - 2) / 6;
    sheetIndexMap_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data.data() + 2 + 6 * i;
        const std::uint16_t supBook = loadU16(p);
        // Without SUPBOOK records every reference is to this workbook.
        const bool local =
            supBooks_.empty() || (supBook < supBooks_.size() && supBooks_[supBook].kind == SupBookKind::Local);
        sheetIndexMap_.push_back({loadU16(p + 2), loadU16(p + 4), local, supBook});
    }
}

// [MS-XLS] 2.4.150 Lbl. Every name is listed (formulas refer to them by
// position); a plain visible user name whose formula is one reference is
// defined in the book.
void TcxExcelFileReader::readName(std::span<const std::uint8_t> data) {
    ByteReader r(data);
    const std::uint16_t options = r.u16();
    r.skip(1);
    const std::size_t length = r.u8();
    const std::size_t formulaLength = r.u16();
    r.skip(2);
    const std::uint16_t itab = r.u16();
    r.seek(14);
    std::string name = readShortString(r, length);
    if ((options & kNameBuiltIn) && !name.empty() && static_cast<unsigned char>(name[0]) < kBuiltInNames.size())
        name = std::string(kBuiltInNames[static_cast<unsigned char>(name[0])]);
    NameEntry& entry = names_.emplace_back();
    entry.name = name;
    // fFunc (0x0002) or fProc (0x0008): a function or macro, called by name.
    entry.function = (options & 0x000A) != 0;
    auto tokens = r.bytes(std::min(formulaLength, r.remaining()));
    entry.tokens.assign(tokens.begin(), tokens.end());
    if (formulaLength == 0 || options != 0 || tokens.empty()) return;

    ByteReader t(tokens);
    const std::uint8_t token = t.u8();
    // A reference without a sheet belongs to the name's own sheet (itab is
    // 1-based; 0 means a global name, taken as the first sheet).
    int listIndex = itab > 0 ? itab - 1 : 0;
    CellRange area;
    switch (token) {
    case 0x24:
    case 0x44:  // ptgRef
        area.top = area.bottom = t.u16();
        area.left = area.right = t.u16() & 0x3FFF;
        break;
    case 0x25:
    case 0x45:  // ptgArea
        area.top = t.u16();
        area.bottom = t.u16();
        area.left = t.u16() & 0x3FFF;
        area.right = t.u16() & 0x3FFF;
        break;
    case 0x3A:
    case 0x5A:  // ptgRef3d
    case 0x3B:
    case 0x5B: {  // ptgArea3d
        std::uint16_t ref = t.u16();
        if (ref >= sheets_.size() && ref >= sheetIndexMap_.size()) ref = 0;
        listIndex = ResolveSheetIndex(ref);
        if ((token & 0x1F) == 0x1A) {
            area.top = area.bottom = t.u16();
            area.left = area.right = t.u16() & 0x3FFF;
        } else {
            area.top = t.u16();
            area.bottom = t.u16();
            area.left = t.u16() & 0x3FFF;
            area.right = t.u16() & 0x3FFF;
        }
        break;
    }
    default: return;
    }
    if (listIndex < 0 || static_cast<std::size_t>(listIndex) >= sheets_.size()) return;
    const int bookSheet = sheets_[static_cast<std::size_t>(listIndex)].bookIndex;
    if (bookSheet < 0) return;
    area.right = std::min(area.right, kSheetColumns - 1);
    area.left = std::min(area.left, kSheetColumns - 1);
    // Only a name that is exactly this one reference is defined.
    if (t.remaining() != 0) return;
    book_.defineName(name, bookSheet, area);
    entry.defined = true;
}

// [MS-XLS] 2.4.207 Protect: the sheet's, or the workbook's before any sheet.
void TcxExcelFileReader::readProtect(std::span<const std::uint8_t> data) {
    ByteReader r(data);
    const bool on = r.u16() & 1;
    if (sheet_) sheet_->setProtected(on);
    else if (currentSheet_ < 0) book_.setProtected(on);
}

// [MS-XLS] 2.4.117 FilePass: the workbook is encrypted.
void TcxExcelFileReader::readFilePass(std::span<const std::uint8_t>) {
    throw EncryptedWorkbookError("The workbook is password-protected", "FILEPASS: the workbook is encrypted");
}

// [MS-XLS] 2.4.77 Date1904
void TcxExcelFileReader::readDateMode(std::span<const std::uint8_t> data) {
    ByteReader r(data);
    book_.setDate1904(r.u16() & 1);
}

// [MS-XLS] 2.4.265 SST; a later SST replaces the strings of an earlier one.
// Only the first table can become the book's source texts: cells already
// read refer to it by index. Keeping a small file costs next to nothing, so
// its table is always kept.
void TcxExcelFileReader::readSstRecord(const Record& record) {
    sst_ = readSst(record, stream_.hasMore(), [this](std::size_t position) { report(position); });
    sstInBook_ = false;
    if (sstOwner_ && !book_.sourceTexts() && sst_.size() > 0 &&
        (sst_.bytes() >= sstKeptBytes_ / 4 || sstKeptBytes_ <= kSmallKeptBytes)) {
        book_.setSourceTexts(std::make_shared<const BiffSourceTexts>(sstOwner_, std::move(sst_)));
        sst_ = SharedStrings();
        sstInBook_ = true;
    }
}

}  // namespace gridmont::biff
