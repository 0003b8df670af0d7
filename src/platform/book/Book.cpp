#include "platform/book/Book.h"

#include "common/AtomicSave.h"
#include "common/Error.h"
#include "common/MappedFile.h"
#include "common/MessageText.h"
#include "platform/book/BookCore.h"
#include "platform/book/Clipboard.h"
#include "platform/book/Commands.h"
#include "platform/book/NumberFormat.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <utility>

namespace gridmont {

namespace {
// [MS-XLS] 2.5.161 the default BIFF8 palette (colour indexes 8..63), as RGB.
constexpr std::array<std::uint32_t, 56> kDefaultRgb{
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

TcxSSPalette makeDefaultPalette() {
    TcxSSPalette p{};
    for (std::size_t i = 0; i < p.size(); ++i) {
        const std::uint32_t rgb = kDefaultRgb[i];
        p[i] = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    }
    return p;
}

CellRange normalized(const CellRange& r) {
    return {std::clamp(std::min(r.left, r.right), 0, kSheetColumns - 1),
            std::clamp(std::min(r.top, r.bottom), 0, kSheetRows - 1),
            std::clamp(std::max(r.left, r.right), 0, kSheetColumns - 1),
            std::clamp(std::max(r.top, r.bottom), 0, kSheetRows - 1)};
}

std::string formatMessage(BookErrorCode code, const std::string& arg) {
    return fillMessage(bookErrorText(code), {arg});
}

bool validCaption(std::string_view name) {
    if (name.empty() || name.size() > 31) return false;
    return name.find_first_of(":\\/?*[]") == std::string_view::npos;
}

// Forwards percentages to OnProgress, each value once.
struct ProgressRelay {
    const TcxProgressEvent& event;
    const void* sender;
    int last = -1;
    void operator()(std::uint8_t percent) {
        if (percent == last || !event) return;
        last = percent;
        event(sender, percent);
    }
};
}  // namespace

const TcxSSPalette& defaultPalette() {
    static const TcxSSPalette palette = makeDefaultPalette();
    return palette;
}

struct TcxSpreadSheetBook::Impl : BookCore {};

TcxSpreadSheetBook::TcxSpreadSheetBook() : d_(std::make_unique<Impl>()) { d_->addSheet("Sheet1", false); }

TcxSpreadSheetBook::~TcxSpreadSheetBook() = default;

// --- load and save --------------------------------------------------------------

void TcxSpreadSheetBook::loadFromFile(const std::string& path, IcxBookFormat& format) {
    // Read whole into huge-page memory, which the loader parses in place.
    // It is shared with the format, which may leave the file's texts in it
    // for the book to decode when they are first read; not when it is a
    // mapping (files over 2 GiB), which must not outlive the load.
    std::shared_ptr<const MappedFile> file;
    try {
        file = std::make_shared<const MappedFile>(path, MappedFile::Access::Whole);
    } catch (const FileError& e) {
        throw ESpreadSheetError(BookErrorCode::InvalidFileName, formatMessage(BookErrorCode::InvalidFileName, path),
                                e.what());
    }
    const std::span<const std::uint8_t> bytes = file->bytes();
    if (!file->mapped()) {
        loadFromBytes(bytes, format, std::shared_ptr<const void>(std::move(file)));
        return;
    }
    loadFromBytes(bytes, format);
    if (file->changed()) {
        // Truncated by another program while it was read: what was read is
        // not the file.
        d_->resetToOneSheet();
        d_->undo.clear();
        d_->notify({BookChange::Kind::Reset, -1, {}});
        throw ESpreadSheetError(BookErrorCode::InvalidFileName, formatMessage(BookErrorCode::InvalidFileName, path),
                                "the file changed while it was read");
    }
}

void TcxSpreadSheetBook::loadFromBytes(std::span<const std::uint8_t> bytes, IcxBookFormat& format,
                                       std::shared_ptr<const void> owner) {
    Impl& d = *d_;
    ProgressRelay relay{OnProgress, this};
    relay(0);
    d.clearAll();
    d.undo.clear();
    d.inLoad = true;
    auto fail = [&](BookErrorCode code, std::string detail) {
        d.inLoad = false;
        d.resetToOneSheet();
        d.undo.clear();
        relay(100);
        d.notify({BookChange::Kind::Reset, -1, {}});
        throw ESpreadSheetError::because(code, std::move(detail));
    };
    BookLoadResult result;
    try {
        result = format.loadShared(*this, std::move(owner), bytes,
                                   [&](const void*, std::uint8_t p) { relay(std::min<std::uint8_t>(p, 99)); });
    } catch (const EncryptedWorkbookError& e) {
        fail(BookErrorCode::PasswordProtected, e.detail());
    } catch (const Error& e) {
        // Keep the format's own detail (record, offset) for the log and `dump`.
        fail(BookErrorCode::InvalidStreamFormat,
             e.detail().empty() ? std::string(e.what()) : std::string(e.what()) + ": " + e.detail());
    } catch (const std::exception& e) {
        fail(BookErrorCode::InvalidStreamFormat, e.what());
    } catch (...) {
        fail(BookErrorCode::InvalidStreamFormat, "unknown failure");
    }
    d.inLoad = false;
    if (d.sheets.empty()) d.addSheet("Sheet1", false);
    d.active = 0;
    for (int i = 0; i < static_cast<int>(d.sheets.size()); ++i)
        if (d.sheets[i]->visible()) {
            d.active = i;
            break;
        }
    d.engine->recalculateAll();
    d.undo.clear();
    relay(100);
    if (d.updateLevel > 0) d.changedInUpdate = true;
    else d.notify({BookChange::Kind::Reset, -1, {}});
}

void TcxSpreadSheetBook::saveToStream(std::ostream& out, IcxBookFormat& format) {
    ProgressRelay relay{OnProgress, this};
    relay(0);
    try {
        format.save(*this, out, [&](const void*, std::uint8_t p) { relay(std::min<std::uint8_t>(p, 99)); });
        out.flush();
        if (!out) throw Error("Error store workbook stream");
    } catch (...) {
        relay(100);
        throw;
    }
    d_->undo.clear();
    relay(100);
}

void TcxSpreadSheetBook::saveToFile(const std::string& path, IcxBookFormat& format) {
    // Written beside the target and renamed over it only when complete and
    // on the disk (common/AtomicSave.h): a failed save leaves the previous
    // file as it was. Its errors name the file and say why.
    ProgressRelay relay{OnProgress, this};
    relay(0);
    try {
        saveAtomically(path, [&](std::ostream& out) {
            format.save(*this, out, [&](const void*, std::uint8_t p) { relay(std::min<std::uint8_t>(p, 99)); });
        });
    } catch (...) {
        relay(100);
        throw;
    }
    d_->undo.clear();
    relay(100);
}

// --- updates and undo ----------------------------------------------------------

void TcxSpreadSheetBook::beginUpdate() {
    ++d_->updateLevel;
    d_->undo.beginGroup();
}

void TcxSpreadSheetBook::endUpdate() {
    Impl& d = *d_;
    if (d.updateLevel == 0) return;
    d.undo.endGroup();
    finishQuietUpdate();
}

bool TcxSpreadSheetBook::updating() const { return d_->updateLevel > 0; }
FormulaEngine& TcxSpreadSheetBook::formulaEngine() { return *d_->engine; }
int TcxSpreadSheetBook::undoCount() const { return d_->undo.count(); }
int TcxSpreadSheetBook::redoCount() const { return d_->undo.redoCount(); }
std::string TcxSpreadSheetBook::undoText() const { return d_->undo.undoText(); }
std::string TcxSpreadSheetBook::redoText() const { return d_->undo.redoText(); }
// Undo and redo run like an update, so that a grouped step recalculates and
// notifies once.
void TcxSpreadSheetBook::undo() {
    ++d_->updateLevel;
    try {
        d_->undo.undo(*d_);
    } catch (...) {
        --d_->updateLevel;
        throw;
    }
    finishQuietUpdate();
}

void TcxSpreadSheetBook::redo() {
    ++d_->updateLevel;
    try {
        d_->undo.redo(*d_);
    } catch (...) {
        --d_->updateLevel;
        throw;
    }
    finishQuietUpdate();
}

void TcxSpreadSheetBook::finishQuietUpdate() {
    Impl& d = *d_;
    if (--d.updateLevel > 0 || !d.changedInUpdate) return;
    d.changedInUpdate = false;
    d.engine->recalculate();
    d.notify({BookChange::Kind::Reset, -1, {}});
}
void TcxSpreadSheetBook::clearUndo() { d_->undo.clear(); }
bool TcxSpreadSheetBook::isModified() const { return d_->undo.modified(); }
void TcxSpreadSheetBook::beginUnrecordedUpdate() {
    beginUpdate();
    d_->undo.stopRecording();
}

// --- sheets ----------------------------------------------------------------------

int TcxSpreadSheetBook::activeSheetIndex() const { return d_->active; }

void TcxSpreadSheetBook::setActiveSheet(int index) {
    d_->sheetAt(index);
    d_->active = index;
    d_->changed({BookChange::Kind::Sheets, index, {}});
}

IcxBookSheet& TcxSpreadSheetBook::activeSheet() { return d_->sheetAt(d_->active); }

void TcxSpreadSheetBook::renameSheet(int index, std::string_view caption) {
    Impl& d = *d_;
    d.sheetAt(index);
    const int other = d.sheetIndex(caption);
    if (!validCaption(caption) || (other >= 0 && other != index))
        throw ESpreadSheetError::because(BookErrorCode::SheetCaptionInvalid, std::string(caption));
    if (d.sheets[index]->name() == caption) return;
    d.undo.push(d, makeRenameSheet(d, index, std::string(caption)));
}

int TcxSpreadSheetBook::appendSheet(std::string_view caption) {
    Impl& d = *d_;
    if (!validCaption(caption) || d.sheetIndex(caption) >= 0)
        throw ESpreadSheetError::because(BookErrorCode::SheetCaptionInvalid, std::string(caption));
    d.undo.push(d, makeAddSheet(d, std::string(caption)));
    return static_cast<int>(d.sheets.size()) - 1;
}

// --- cells -----------------------------------------------------------------------

void TcxSpreadSheetBook::setCellText(int sheet, int col, int row, std::string_view text) {
    Impl& d = *d_;
    TcxBookSheet& s = d.sheetAt(sheet);
    if (col < 0 || col >= kSheetColumns || row < 0 || row >= kSheetRows)
        throw ESpreadSheetError(BookErrorCode::InvalidCellPosition);
    CellData before = s.get(col, row);
    if (before.kind == CellKind::None && text.empty()) return;
    CellData after = typedCell(d, before, text);
    if (after == before) return;
    // Inside an unrecorded update (an import) the edit is only done, with no
    // command to undo it; inside an update, it joins the step being gathered.
    if (!d.undo.recording()) {
        s.put(col, row, after);
        d.undo.doneUnrecorded();
        d.changed({BookChange::Kind::Cells, sheet, {col, row, col, row}});
        return;
    }
    if (appendCellEdit(d, d.undo.groupTail(), "Edit Cell", sheet, col, row, before, after)) return;
    d.undo.push(d, makeSetCells("Edit Cell", sheet, {{col, row, std::move(before)}}, {{col, row, std::move(after)}},
                                {col, row, col, row}));
}

void TcxSpreadSheetBook::setCellBold(int sheet, int col, int row, bool bold) {
    TcxCellFormatChange change;
    TcxSSFontRec font = *cellStyleFont(sheet, col, row);
    font.Style = static_cast<std::uint8_t>(bold ? font.Style | kFontBold : font.Style & ~kFontBold);
    change.font = font;
    formatCells(sheet, {col, row, col, row}, change, "Bold Font");
}

const TcxSSFontRec* TcxSpreadSheetBook::cellStyleFont(int sheet, int col, int row) const {
    return d_->sheetAt(sheet).cellStyle(col, row).Font;
}

std::string TcxSpreadSheetBook::displayText(int sheet, int col, int row) const {
    return displayValue(sheet, col, row, 0).text;
}

FormattedText TcxSpreadSheetBook::displayValue(int sheet, int col, int row, int generalWidth) const {
    const TcxBookSheet& s = d_->sheetAt(sheet);
    if (s.showFormulas() && s.kindAt(col, row) == CellKind::Formula) {
        FormattedText formula;
        formula.text = d_->engine->text(s.formulaAt(col, row));
        return formula;
    }
    const FormatCode& format = d_->formats.display(s.cellStyle(col, row).Format);
    return format.format(s.cellValue(col, row), currentLocale(), d_->date1904, FormatOptions{generalWidth});
}

std::string TcxSpreadSheetBook::editText(int sheet, int col, int row) const {
    const TcxBookSheet& s = d_->sheetAt(sheet);
    const CellData c = s.get(col, row);
    switch (c.kind) {
    case CellKind::Text:
    case CellKind::Formula: return c.text;
    case CellKind::Number:
        return numberEditText(c.number, d_->formats.display(s.cellStyle(col, row).Format).kind(), currentLocale(),
                              d_->date1904);
    case CellKind::Boolean: return std::string(c.boolean ? kTrueText : kFalseText);
    case CellKind::Error: return std::string(errorText(c.error));
    default: return {};
    }
}

Value TcxSpreadSheetBook::cellValue(int sheet, int col, int row) const {
    return d_->sheetAt(sheet).cellValue(col, row);
}

// --- selection -------------------------------------------------------------------

void TcxSpreadSheetBook::selectCell(int sheet, int col, int row) { setSelection(sheet, {col, row, col, row}); }

void TcxSpreadSheetBook::setSelection(int sheet, const CellRange& rect) {
    d_->sheetAt(sheet).setSelection(rect);
    d_->changed({BookChange::Kind::Selection, sheet, d_->sheets[sheet]->selection()});
}

CellRange TcxSpreadSheetBook::selection(int sheet) const { return d_->sheetAt(sheet).selection(); }

// --- editing commands ------------------------------------------------------------

void TcxSpreadSheetBook::insertCells(int sheet, const CellRange& rect, ShiftMode mode) {
    d_->undo.push(*d_, makeShiftCells(*d_, sheet, normalized(rect), mode, true));
}

void TcxSpreadSheetBook::deleteCells(int sheet, const CellRange& rect, ShiftMode mode) {
    d_->undo.push(*d_, makeShiftCells(*d_, sheet, normalized(rect), mode, false));
}

void TcxSpreadSheetBook::splitMergedCells(int sheet, const CellRange& rect) {
    if (auto cmd = makeSplitMergedCells(*d_, sheet, normalized(rect))) d_->undo.push(*d_, std::move(cmd));
}

CellRange TcxSpreadSheetBook::mergedRangeAt(int sheet, int col, int row) const {
    for (const CellRange& m : d_->sheetAt(sheet).mergedRanges())
        if (m.contains(col, row)) return m;
    return {col, row, col, row};
}

TcxClipboardData TcxSpreadSheetBook::copy(int sheet, const CellRange& rect) const {
    return copyCells(*this, *d_, sheet, normalized(rect));
}

TcxClipboardData TcxSpreadSheetBook::cut(int sheet, const CellRange& rect) {
    const CellRange r = normalized(rect);
    TcxClipboardData data = copy(sheet, r);
    TcxBookSheet& s = d_->sheetAt(sheet);
    std::vector<PlacedCell> before = s.cellsIn(r), after;
    for (const PlacedCell& p : before) {
        if (p.data.kind == CellKind::Blank) continue;
        CellData blank;
        blank.kind = CellKind::Blank;
        blank.style = p.data.style;
        after.push_back({p.col, p.row, blank});
    }
    if (!after.empty()) {
        std::erase_if(before, [](const PlacedCell& p) { return p.data.kind == CellKind::Blank; });
        d_->undo.push(*d_, makeSetCells("Cut Cells", sheet, std::move(before), std::move(after), r));
    }
    return data;
}

std::optional<CellRange> TcxSpreadSheetBook::paste(int sheet, int col, int row, const TcxClipboardData& data) {
    Impl& d = *d_;
    TcxBookSheet& s = d.sheetAt(sheet);
    if (col < 0 || col >= kSheetColumns || row < 0 || row >= kSheetRows) return std::nullopt;
    auto cells = pastedCells(*this, d, s, col, row, data);
    if (!cells || cells->after.empty()) return std::nullopt;
    std::vector<PlacedCell> before;
    before.reserve(cells->after.size());
    for (const PlacedCell& p : cells->after) before.push_back({p.col, p.row, s.get(p.col, p.row)});
    d.undo.push(d, makeSetCells("Paste Cells", sheet, std::move(before), std::move(cells->after), cells->area));
    // The pasted cells become the selection, as in every spreadsheet.
    setSelection(sheet, cells->area);
    return cells->area;
}

void TcxSpreadSheetBook::applyCellFormat(int sheet, const CellRange& rect, const TcxCellFormatChange& change) {
    formatCells(sheet, normalized(rect), change, "Format Cells");
}

void TcxSpreadSheetBook::formatCells(int sheet, CellRange r, const TcxCellFormatChange& given, const char* text) {
    Impl& d = *d_;
    TcxCellFormatChange change = given;
    if (change.formatCode) {
        change.format = d.formats.indexOf(*change.formatCode);
        change.formatCode.reset();
    }
    TcxBookSheet& s = d.sheetAt(sheet);
    // Styling every cell of whole columns would create millions of blanks:
    // beyond a million cells only the used part of the sheet is styled.
    const long long area = static_cast<long long>(r.right - r.left + 1) * (r.bottom - r.top + 1);
    if (area > 1'000'000) {
        const auto used = s.usedRange();
        if (!used) return;
        r = {std::max(r.left, used->left), std::max(r.top, used->top), std::min(r.right, used->right),
             std::min(r.bottom, used->bottom)};
        if (r.left > r.right || r.top > r.bottom) return;
    }
    std::vector<PlacedCell> before, after;
    for (int c = r.left; c <= r.right; ++c)
        for (int row = r.top; row <= r.bottom; ++row) {
            CellData old = s.get(c, row);
            CellData now = old;
            if (now.kind == CellKind::None) {
                now.kind = CellKind::Blank;
                now.style = d.defaultStyle;
            }
            now.style = restyle(d, now.style, change);
            if (now == old) continue;
            before.push_back({c, row, std::move(old)});
            after.push_back({c, row, std::move(now)});
        }
    if (after.empty()) return;
    d.undo.push(d, makeSetCells(text, sheet, std::move(before), std::move(after), r));
}

void TcxSpreadSheetBook::recalculate() {
    d_->engine->recalculateAll();
    d_->notify({BookChange::Kind::Cells, -1, {}});
}

// --- observers ---------------------------------------------------------------------

int TcxSpreadSheetBook::addObserver(Observer fn) {
    const int id = d_->nextObserver++;
    d_->observers.emplace(id, std::move(fn));
    return id;
}

void TcxSpreadSheetBook::removeObserver(int id) { d_->observers.erase(id); }

// --- IcxSpreadSheetBook ------------------------------------------------------------

int TcxSpreadSheetBook::addSheet(std::string_view name, bool macroSheet) {
    return d_->addSheet(std::string(name), macroSheet);
}

void TcxSpreadSheetBook::defineName(std::string_view name, int sheet, const CellRange& area) {
    TcxSSNameDefinition def{std::string(name), sheet, normalized(area), 0};
    const int existing = d_->nameIndex(name);
    if (existing >= 0) d_->names[existing] = std::move(def);
    else d_->names.push_back(std::move(def));
}

void TcxSpreadSheetBook::setProtected(bool on) { d_->bookProtected = on; }

void TcxSpreadSheetBook::setDefaultStyle(StyleId style) {
    if (style < d_->styles.styleCount()) d_->defaultStyle = style;
}

void TcxSpreadSheetBook::setPalette(const TcxSSPalette& palette) { d_->palette = palette; }

void TcxSpreadSheetBook::setSheetVisible(int sheet, bool visible) { d_->sheetAt(sheet).setVisible(visible); }

void TcxSpreadSheetBook::setDate1904(bool on) { d_->date1904 = on; }
void TcxSpreadSheetBook::setSourceTexts(std::shared_ptr<const SourceTexts> texts) {
    d_->sourceTexts = std::move(texts);
}
const SourceTexts* TcxSpreadSheetBook::sourceTexts() const { return d_->sourceTexts.get(); }
TcxSSStyleCache& TcxSpreadSheetBook::styles() { return d_->styles; }
const TcxSSStyleCache& TcxSpreadSheetBook::styles() const { return d_->styles; }
NumberFormatTable& TcxSpreadSheetBook::numberFormats() { return d_->formats; }
const NumberFormatTable& TcxSpreadSheetBook::numberFormats() const { return d_->formats; }
int TcxSpreadSheetBook::sheetCount() const { return static_cast<int>(d_->sheets.size()); }
IcxBookSheet& TcxSpreadSheetBook::sheet(int index) { return d_->sheetAt(index); }
const IcxBookSheet& TcxSpreadSheetBook::sheet(int index) const { return d_->sheetAt(index); }
bool TcxSpreadSheetBook::isProtected() const { return d_->bookProtected; }
const TcxSSCellStyleRec& TcxSpreadSheetBook::defaultStyle() const { return d_->styles.style(d_->defaultStyle); }
StyleId TcxSpreadSheetBook::defaultStyleId() const { return d_->defaultStyle; }
const TcxSSPalette& TcxSpreadSheetBook::palette() const { return d_->palette; }
const std::vector<TcxSSNameDefinition>& TcxSpreadSheetBook::names() const { return d_->names; }
const std::vector<std::string>& TcxSpreadSheetBook::externalFunctions() const {
    return d_->engine->externalFunctions();
}
bool TcxSpreadSheetBook::date1904() const { return d_->date1904; }
const Locale& TcxSpreadSheetBook::locale() const { return currentLocale(); }

}  // namespace gridmont
