// Worksheet cell records. Values reach the book typed: texts as texts,
// numbers as their exact doubles, booleans and errors as such; formulas as
// the decoder's text.
#include "biff/reader/ExcelFileReader.h"

#include "biff/reader/FormulaTokens.h"
#include "biff/records/CellValues.h"
#include "biff/records/ExcelString.h"
#include "biff/records/ReaderErrors.h"
#include "common/ByteReader.h"
#include "common/LittleEndian.h"

namespace gridmont::biff {

namespace {

// Row, column and XF, the first six bytes of every cell record.
struct CellHead {
    int row, col;
    unsigned xf;
};

CellHead head(std::span<const std::uint8_t> data, std::size_t need) {
    if (data.size() < need) throw ReadPastEnd(data.size(), need - data.size(), data.size());
    const std::uint8_t* p = data.data();
    return {loadU16(p), loadU16(p + 2), loadU16(p + 4)};
}

std::uint32_t anchorKey(unsigned row, unsigned col) { return row << 8 | (col & 0xFF); }

}  // namespace

// The cell's style; an XF index past the XF records leaves it unchanged.
void TcxExcelFileReader::writeStyle(int col, int row, unsigned xf) {
    if (xf < xfStyles_.size()) sheet_->setCellStyle(col, row, xfStyles_[xf]);
}

// [MS-XLS] 2.4.20 Blank: a styled cell without a value.
void TcxExcelFileReader::readBlank(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    const CellHead h = head(data, 6);
    writeStyle(h.col, h.row, h.xf);
    sheet_->clearCellValue(h.col, h.row);
}

// [MS-XLS] 2.4.174 MulBlank: styles only, one XF per cell.
void TcxExcelFileReader::readMulBlank(std::span<const std::uint8_t> data) {
    if (!sheet_ || data.size() < 6) return;
    const int row = loadU16(data.data());
    const int first = loadU16(data.data() + 2);
    const std::size_t count = data.size() / 2 - 3;
    for (std::size_t i = 0; i < count; ++i)
        writeStyle(first + static_cast<int>(i), row, loadU16(data.data() + 4 + 2 * i));
}

// [MS-XLS] 2.4.180 Number
void TcxExcelFileReader::readNumber(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    const CellHead h = head(data, 14);
    writeStyle(h.col, h.row, h.xf);
    sheet_->setCellNumber(h.col, h.row, doubleAt(data.data() + 6));
}

// [MS-XLS] 2.4.220 RK
void TcxExcelFileReader::readRk(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    const CellHead h = head(data, 10);
    writeStyle(h.col, h.row, h.xf);
    sheet_->setCellNumber(h.col, h.row, rkValue(loadU32(data.data() + 6)));
}

// [MS-XLS] 2.4.175 MulRk: the cells the record holds, whatever its last-column
// field says.
void TcxExcelFileReader::readMulRk(std::span<const std::uint8_t> data) {
    if (!sheet_ || data.size() < 6) return;
    const std::uint8_t* p = data.data();
    const int row = loadU16(p);
    const int first = loadU16(p + 2);
    const std::size_t count = (data.size() - 6) / 6;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* cell = p + 4 + 6 * i;
        const int col = first + static_cast<int>(i);
        writeStyle(col, row, loadU16(cell));
        sheet_->setCellNumber(col, row, rkValue(loadU32(cell + 2)));
    }
}

// [MS-XLS] 2.4.148 Label and RString (its formatting runs are not read).
void TcxExcelFileReader::readLabel(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    const CellHead h = head(data, 6);
    ByteReader r(data);
    r.seek(6);
    const std::string text = readLongString(r);
    writeStyle(h.col, h.row, h.xf);
    sheet_->setCellText(h.col, h.row, text);
}

// [MS-XLS] 2.4.149 LabelSst: an index past the shared strings fails the load.
void TcxExcelFileReader::readLabelSst(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    const CellHead h = head(data, 10);
    const std::uint32_t index = loadU32(data.data() + 6);
    const std::size_t count = sstInBook_ ? book_.sourceTexts()->size() : sst_.size();
    if (index >= count)
        throw ReaderError(ReaderFault::SstIndex, "LABELSST: index " + std::to_string(index) + " past " +
                                                     std::to_string(count) + " shared strings");
    writeStyle(h.col, h.row, h.xf);
    if (sstInBook_) {
        sheet_->setCellSourceText(h.col, h.row, index);
    } else {
        sst_.decode(index, text_);
        sheet_->setCellText(h.col, h.row, text_);
    }
}

// [MS-XLS] 2.4.24 BoolErr: an unknown error code leaves only the style.
void TcxExcelFileReader::readBoolErr(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    const CellHead h = head(data, 8);
    const BoolErr value = boolErrAt(data.data() + 6);
    writeStyle(h.col, h.row, h.xf);
    if (!value.error) {
        sheet_->setCellBoolean(h.col, h.row, value.value != 0);
    } else if (auto e = errorFromCode(value.value)) {
        sheet_->setCellError(h.col, h.row, *e);
    }
}

// The cached result of a FORMULA record ([MS-XLS] 2.5.133 FormulaValue). A
// text result comes in the STRING record that follows: nullopt.
std::optional<Value> TcxExcelFileReader::cachedResult(std::span<const std::uint8_t> result) {
    const FormulaResult r = formulaResultAt(result.data());
    switch (r.kind) {
    case FormulaResult::Kind::Number: return Value(r.number);
    case FormulaResult::Kind::Text: return std::nullopt;
    case FormulaResult::Kind::Bool: return Value(r.value != 0);
    case FormulaResult::Kind::Error:
        if (auto e = errorFromCode(r.value)) return Value(*e);
        return Value();
    case FormulaResult::Kind::EmptyText: break;
    }
    return Value(std::string());
}

bool TcxExcelFileReader::writeCompiled(int col, int row, std::span<const std::uint8_t> tokens) {
    const auto code = compiledFormula(*this, col, row, tokens);
    return code && sheet_->setCellFormulaTokens(col, row, *code);
}

void TcxExcelFileReader::writeFormula(int col, int row, const DecodedFormula& formula, bool typed) {
    if (formula.outcome != FormulaOutcome::Formula) return;  // the cached value stays
    // A formula with an invalid reference arrives as the error it gives.
    if (formula.hasRefError) sheet_->setCellError(col, row, ErrorValue::Ref);
    else if (typed) sheet_->setCellTyped(col, row, formula.text);
    else sheet_->setCellFormula(col, row, formula.text);
}

// [MS-XLS] 2.4.127 Formula. A ptgExp formula takes its text from the SHRFMLA
// or ARRAY record at its anchor, which usually follows right after; until
// then (and for good, if it never comes) the cell holds its cached value.
// A formula the book cannot calculate keeps the cached value as its own.
void TcxExcelFileReader::readFormula(std::span<const std::uint8_t> data) {
    if (!sheet_) return;
    const CellHead h = head(data, 22);
    const std::size_t length = loadU16(data.data() + 20);
    if (data.size() - 22 < length) throw ReadPastEnd(22, length, data.size());
    const std::optional<Value> cached = cachedResult(data.subspan(6, 8));
    stringResultCell_.reset();
    if (!cached) stringResultCell_ = std::pair{h.col, h.row};
    writeStyle(h.col, h.row, h.xf);
    const auto tokens = data.subspan(22, length);
    if (writeCompiled(h.col, h.row, tokens)) {
        if (cached && !cached->isEmpty()) sheet_->setCellFormulaValue(h.col, h.row, *cached);
        return;
    }
    const DecodedFormula formula = formulas_.DecodeFormula(h.col, h.row, tokens);
    if (formula.outcome == FormulaOutcome::Formula) writeFormula(h.col, h.row, formula, false);
    // (A formula with an invalid reference already holds its error.)
    if (cached && !cached->isEmpty() && !formula.hasRefError) sheet_->setCellFormulaValue(h.col, h.row, *cached);
    if (formula.outcome != FormulaOutcome::SharedReference) return;
    const std::uint32_t anchor = anchorKey(formula.anchorRow, formula.anchorColumn);
    auto it = shared_.find(anchor);
    if (it != shared_.end() && it->second.range.contains(h.col, h.row)) applyShared(it->second, h.col, h.row);
    else pending_.push_back({h.col, h.row, anchor});
}

// [MS-XLS] 2.4.268 String: the text result of the formula just read.
void TcxExcelFileReader::readString(std::span<const std::uint8_t> data) {
    if (!sheet_ || !stringResultCell_) return;
    ByteReader r(data);
    const std::string text = readLongString(r);
    sheet_->setCellFormulaValue(stringResultCell_->first, stringResultCell_->second, Value(text));
    stringResultCell_.reset();
}

// The cell already holds the FORMULA record's cached value: a formula the
// book cannot calculate keeps it.
void TcxExcelFileReader::applyShared(const SharedFormula& shared, int col, int row) {
    const Value cached = sheet_->cellValue(col, row);
    if (!shared.array && writeCompiled(col, row, shared.tokens)) {
        if (!cached.isEmpty()) sheet_->setCellFormulaValue(col, row, cached);
        return;
    }
    const DecodedFormula formula = formulas_.DecodeFormula(col, row, shared.tokens);
    if (formula.outcome != FormulaOutcome::Formula) return;
    writeFormula(col, row, formula, shared.array);
    if (shared.array) sheet_->setCellArrayElement(col, row, row - shared.range.top, col - shared.range.left);
    if (!cached.isEmpty()) sheet_->setCellFormulaValue(col, row, cached);
}

namespace {

// SHRFMLA and ARRAY share their start: the rectangle, then the tokens at
// `tokensAt` with their length at `tokensAt` - 2.
struct SharedHead {
    CellRange range;
    std::span<const std::uint8_t> tokens;
};

SharedHead sharedHead(std::span<const std::uint8_t> data, std::size_t tokensAt) {
    if (data.size() < tokensAt) throw ReadPastEnd(data.size(), tokensAt - data.size(), data.size());
    const std::uint8_t* p = data.data();
    SharedHead h;
    h.range = CellRange{p[4], loadU16(p), p[5], loadU16(p + 2)};
    const std::size_t length = loadU16(p + tokensAt - 2);
    if (data.size() - tokensAt < length) throw ReadPastEnd(tokensAt, length, data.size());
    h.tokens = data.subspan(tokensAt, length);
    return h;
}

}  // namespace

// [MS-XLS] 2.4.260 ShrFmla and 2.4.4 Array: the formula of the cells whose
// FORMULA record points at the anchor (the rectangle's first cell). Other
// cells of the rectangle keep what they hold.
void TcxExcelFileReader::storeShared(std::span<const std::uint8_t> data, std::size_t tokensAt, bool array) {
    if (!sheet_) return;
    const SharedHead h = sharedHead(data, tokensAt);
    const std::uint32_t anchor = anchorKey(static_cast<unsigned>(h.range.top), static_cast<unsigned>(h.range.left));
    SharedFormula& stored = shared_[anchor] = SharedFormula{h.range, {h.tokens.begin(), h.tokens.end()}, array};
    std::erase_if(pending_, [&](const PendingCell& c) {
        if (c.anchor != anchor || !stored.range.contains(c.col, c.row)) return false;
        applyShared(stored, c.col, c.row);
        return true;
    });
}

void TcxExcelFileReader::readShrFmla(std::span<const std::uint8_t> data) { storeShared(data, 10, false); }
void TcxExcelFileReader::readArray(std::span<const std::uint8_t> data) { storeShared(data, 14, true); }

// End of a worksheet: cells still waiting for their shared formula keep
// their cached values.
void TcxExcelFileReader::finishSheet() {
    shared_.clear();
    pending_.clear();
    stringResultCell_.reset();
}

}  // namespace gridmont::biff
