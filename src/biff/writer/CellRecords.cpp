// Cell records: BLANK, NUMBER, LABEL, LABELSST, BOOLERR and FORMULA with its
// STRING. [MS-XLS] 2.4.20, 2.4.180, 2.4.148, 2.4.149, 2.4.24, 2.4.127, 2.4.268.
#include "biff/records/RecordIds.h"
#include "biff/writer/ExcelFileWriter.h"
#include "biff/writer/WriterErrors.h"
#include "common/LittleEndian.h"
#include "common/Utf8.h"

#include <algorithm>
#include <stdexcept>

namespace gridmont::biff {

namespace {

// Texts up to this length are written inline as LABEL, longer ones shared.
constexpr std::size_t kLabelLimit = 250;

std::string cellLabel(const TcxSheetNode& s, int column, int row) {
    return cellName(column, row) + " of sheet \"" + utf16ToUtf8(s.name) + "\"";
}

// Writes each UTF-16 unit as two bytes with storeU16, with no bounds check, so the caller must
// have reserved 2 × size bytes at out.
void putChars(std::uint8_t* out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) storeU16(out + 2 * i, text[i]);
}

// [MS-XLS] 2.4.268 STRING: a formula's text result, with CONTINUE records
// (each starting with its option byte) when it does not fit one record.
void writeStringResult(TcxRecordChain& c, std::u16string_view text) {
    // The first STRING record spends 3 bytes on the character count and option byte, so it holds
    // at most (kMaxRecordData − 3) / 2 characters, while the count field takes the whole text's
    // length, not just this part's.
    const std::size_t first = std::min(text.size(), (kMaxRecordData - 3) / 2);
    std::uint8_t* d = c.append(rid::kString, 3 + 2 * first);
    storeU16(d, static_cast<std::uint16_t>(text.size()));
    // Option byte 1 marks 16-bit characters; each CONTINUE below repeats it.
    d[2] = 1;
    putChars(d + 3, text.substr(0, first));
    // Each CONTINUE spends 1 byte on its option byte, so it carries up to (kMaxRecordData − 1) / 2
    // characters; the loop ends once done reaches the text's size.
    for (std::size_t done = first; done < text.size();) {
        const std::size_t part = std::min(text.size() - done, (kMaxRecordData - 1) / 2);
        std::uint8_t* p = c.append(rid::kContinue, 1 + 2 * part);
        p[0] = 1;
        putChars(p + 1, text.substr(done, part));
        done += part;
    }
}

}  // namespace

// Keeps one past the highest row and column written, and only ever grows them. For example, row 4,
// column 2 on an empty sheet gives 5 and 3. Callers run this after cellRecord, which throws for
// cells off the grid, so the casts see in-range values.
void TcxExcelFileWriter::UpdateDimensions(TcxSheetNode& s, int column, int row) {
    if (static_cast<std::uint32_t>(row) >= s.lastRowPlus1) s.lastRowPlus1 = static_cast<std::uint32_t>(row) + 1;
    if (static_cast<std::uint32_t>(column) >= s.lastColumnPlus1)
        s.lastColumnPlus1 = static_cast<std::uint16_t>(column + 1);
}

// Appends a cell record (row, column, current XF, then `length` − 6 bytes).
std::uint8_t* TcxExcelFileWriter::cellRecord(TcxRecordChain& chain, std::uint16_t id, std::size_t length, int column,
                                             int row) {
    // The check comes before append, so a rejected cell leaves the chain unchanged.
    if (!isSheetCell(column, row)) throw std::out_of_range("cell outside the BIFF8 grid: " + cellName(column, row));
    std::uint8_t* d = chain.append(id, length);
    storeU16(d + 0, static_cast<std::uint16_t>(row));
    storeU16(d + 2, static_cast<std::uint16_t>(column));
    // currentXf_ is whatever the last UseCellStyle or AddCellStyle made current, so the style must
    // be chosen before the cell is written.
    storeU16(d + 4, currentXf_);
    return d;
}

void TcxExcelFileWriter::WriteCellValue(int sheetIndex, int column, int row, double value) {
    TcxSheetNode& s = SelectSheet(sheetIndex);
    // NUMBER is the 6-byte cell header plus an 8-byte double.
    storeF64(cellRecord(s.chain, rid::kNumber, 14, column, row) + 6, value);
    UpdateDimensions(s, column, row);
}

void TcxExcelFileWriter::WriteCellValue(int sheetIndex, int column, int row, std::u16string_view text) {
    TcxSheetNode& s = SelectSheet(sheetIndex);
    if (text.empty()) {
        cellRecord(s.chain, rid::kBlank, 6, column, row);
    } else if (text.size() <= kLabelLimit) {
        // LABEL is the 6-byte header, a 2-byte character count and the option byte 1 (UTF-16),
        // then the characters: 3 characters give 15 bytes.
        std::uint8_t* d = cellRecord(s.chain, rid::kLabel, 9 + 2 * text.size(), column, row);
        storeU16(d + 6, static_cast<std::uint16_t>(text.size()));
        d[8] = 1;
        putChars(d + 9, text);
    } else {
        // The limit is checked before the record is appended, so an over-long text leaves no
        // record behind.
        if (text.size() > kMaxTextLength)
            throw EcxWorkbookLimit(WriterLimit::TextLength, cellLabel(s, column, row), std::to_string(text.size()));
        std::uint8_t* d = cellRecord(s.chain, rid::kLabelSst, 10, column, row);
        storeU32(d + 6, sst_.AddSharedString(text));
    }
    UpdateDimensions(s, column, row);
}

void TcxExcelFileWriter::WriteCellText(int sheetIndex, int column, int row, std::string_view utf8) {
    // Characters never outnumber bytes, so a text of up to kLabelLimit bytes
    // is a LABEL. A longer one is converted here to count its characters;
    // the shared strings keep the UTF-8 view and use the conversion only
    // to find an equal string.
    utf8ToUtf16(utf8, textScratch_);
    // A UTF-8 text has at least as many bytes as UTF-16 units. So 300 bytes of two-byte characters
    // become 150 units and still go to LABEL through the second test.
    if (utf8.size() <= kLabelLimit || textScratch_.size() <= kLabelLimit) {
        // Delegating keeps BLANK and LABEL handling identical to the UTF-16 overload.
        WriteCellValue(sheetIndex, column, row, textScratch_);
        return;
    }
    TcxSheetNode& s = SelectSheet(sheetIndex);
    if (textScratch_.size() > kMaxTextLength)
        throw EcxWorkbookLimit(WriterLimit::TextLength, cellLabel(s, column, row), std::to_string(textScratch_.size()));
    std::uint8_t* d = cellRecord(s.chain, rid::kLabelSst, 10, column, row);
    storeU32(d + 6, sst_.AddSharedStringView(utf8, textScratch_));
    UpdateDimensions(s, column, row);
}

void TcxExcelFileWriter::WriteCellSourceText(int sheetIndex, int column, int row, const SourceTexts& source,
                                             std::uint32_t index) {
    TcxSheetNode& s = SelectSheet(sheetIndex);
    // The character count comes from source without conversion; only texts short enough for a
    // LABEL are converted, into the reused textScratch_.
    const std::size_t chars = source.length(index);
    if (chars <= kLabelLimit) {
        source.utf16(index, textScratch_);
        WriteCellValue(sheetIndex, column, row, textScratch_);
        return;
    }
    if (chars > kMaxTextLength)
        throw EcxWorkbookLimit(WriterLimit::TextLength, cellLabel(s, column, row), std::to_string(chars));
    std::uint8_t* d = cellRecord(s.chain, rid::kLabelSst, 10, column, row);
    // Long source texts go to the shared strings as source and index, not converted here.
    storeU32(d + 6, sst_.AddSourceString(source, index));
    UpdateDimensions(s, column, row);
}

void TcxExcelFileWriter::WriteCellBoolean(int sheetIndex, int column, int row, bool value) {
    TcxSheetNode& s = SelectSheet(sheetIndex);
    std::uint8_t* d = cellRecord(s.chain, rid::kBoolErr, 8, column, row);
    // In BOOLERR, byte 6 holds the value and byte 7 tells a boolean (0) from an error (1).
    d[6] = value ? 1 : 0;
    d[7] = 0;
    UpdateDimensions(s, column, row);
}

void TcxExcelFileWriter::WriteCellError(int sheetIndex, int column, int row, ErrorValue error) {
    TcxSheetNode& s = SelectSheet(sheetIndex);
    std::uint8_t* d = cellRecord(s.chain, rid::kBoolErr, 8, column, row);
    d[6] = static_cast<std::uint8_t>(error);
    d[7] = 1;
    UpdateDimensions(s, column, row);
}

// FORMULA: the cached result is the book's value (a text result is followed
// by its STRING record); always calculate, calculate on load.
void TcxExcelFileWriter::WriteFormula(int sheetIndex, int column, int row, std::span<const std::uint8_t> tokens,
                                      const Value& cached) {
    TcxSheetNode& s = SelectSheet(sheetIndex);
    if (tokens.size() > kMaxFormulaTokens)
        throw EcxWorkbookLimit(WriterLimit::FormulaLength, cellLabel(s, column, row), std::to_string(tokens.size()));
    // FORMULA goes to the sheet's formulas chain, not its cell chain. Its 22 fixed bytes are the
    // cell header, the 8 result bytes at 6, the flags at 14, 4 bytes left zero, and the token
    // length at 20, followed by the tokens.
    std::uint8_t* d = cellRecord(s.formulas, rid::kFormula, 22 + tokens.size(), column, row);
    std::u16string text;
    switch (cached.kind()) {
    case Value::Kind::Number: storeF64(d + 6, cached.number()); break;
    case Value::Kind::Text:
        text = utf8ToUtf16(cached.text());
        // Bytes 12–13 set to 0xFFFF mark the result bytes as not a double, with byte 6 giving the
        // type. An empty text uses type 3 and gets no STRING record, because the write below needs
        // a non-empty text.
        d[6] = text.empty() ? 3 : 0;
        storeU16(d + 12, 0xFFFF);
        break;
    case Value::Kind::Bool:
        d[6] = 1;
        d[8] = cached.boolean() ? 1 : 0;
        storeU16(d + 12, 0xFFFF);
        break;
    case Value::Kind::Error:
        d[6] = 2;
        d[8] = static_cast<std::uint8_t>(cached.error());
        storeU16(d + 12, 0xFFFF);
        break;
    case Value::Kind::Empty: break;  // 0.0, as when nothing was calculated
    }
    storeU16(d + 14, 0x0003);
    storeU16(d + 20, static_cast<std::uint16_t>(tokens.size()));
    std::copy(tokens.begin(), tokens.end(), d + 22);
    // The STRING result is cut to kMaxTextLength characters, and its count field takes the cut
    // length.
    if (!text.empty()) writeStringResult(s.formulas, std::u16string_view(text).substr(0, kMaxTextLength));
    UpdateDimensions(s, column, row);
}

}  // namespace gridmont::biff
