// Builders for BIFF8 test fixtures: record data field by field, records into
// a workbook stream (with CONTINUE splitting on request), whole workbooks
// with their BOUNDSHEET positions patched. Tests of the reader, the writer
// and the export use them to state a fixture record by record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace gridmont::test {

// Record data, little-endian, field by field.
class Bytes {
public:
    Bytes() = default;
    Bytes(std::initializer_list<std::uint8_t> raw) : v_(raw) {}

    Bytes& u8(unsigned v);
    Bytes& u16(unsigned v);
    Bytes& u32(std::uint32_t v);
    Bytes& f64(double v);
    Bytes& raw(const std::vector<std::uint8_t>& bytes);
    Bytes& raw(const Bytes& bytes) { return raw(bytes.v_); }
    Bytes& zeros(std::size_t n);
    // Characters only: 8-bit (each char of `latin1` one byte) or UTF-16LE.
    Bytes& chars8(std::string_view latin1);
    Bytes& chars16(std::u16string_view text);
    // Short form: count u8, option byte, characters (8-bit unless `text` has
    // a character above U+00FF).
    Bytes& shortString(std::u16string_view text);
    // Long form: count u16, option byte, characters.
    Bytes& longString(std::u16string_view text);

    const std::vector<std::uint8_t>& vec() const { return v_; }
    std::size_t size() const { return v_.size(); }

private:
    std::vector<std::uint8_t> v_;
};

// A sequence of records.
class RecordList {
public:
    RecordList& add(std::uint16_t id, const Bytes& data);
    // The record is cut into pieces of at most `pieceSize` data bytes; every
    // piece after the first becomes a CONTINUE record.
    RecordList& addSplit(std::uint16_t id, const Bytes& data, std::size_t pieceSize);
    // Appends bytes as they are (e.g. a truncated record).
    RecordList& rawBytes(const Bytes& data);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Common record data.
Bytes bofData(unsigned substreamType);  // 0x0005 globals, 0x0010 worksheet, 0x0020 chart
Bytes numberData(unsigned row, unsigned col, unsigned xf, double value);
Bytes labelData(unsigned row, unsigned col, unsigned xf, std::u16string_view text);
Bytes labelSstData(unsigned row, unsigned col, unsigned xf, std::uint32_t index);
Bytes rkData(unsigned row, unsigned col, unsigned xf, std::uint32_t rk);
Bytes formulaData(unsigned row, unsigned col, unsigned xf, const Bytes& tokens, double cached = 0);
// A FORMULA whose cached result is a string (the STRING record follows).
Bytes formulaStringResultData(unsigned row, unsigned col, unsigned xf, const Bytes& tokens);
// SST with the given strings, all in one record.
Bytes sstData(const std::vector<std::u16string>& strings);

// A workbook stream: globals (BOF, records, one BOUNDSHEET per sheet, EOF),
// then each sheet's substream (BOF, records, EOF), BOUNDSHEET positions
// patched to the sheets' BOF records.
class WorkbookBuilder {
public:
    // Globals before the BOUNDSHEET records (styles, SST, ...) and after them
    // (SUPBOOK, EXTERNSHEET, NAME, as Excel orders them).
    RecordList& globals() { return globals_; }
    RecordList& globalsAfterSheets() { return after_; }
    // Adds a sheet; `options` is the BOUNDSHEET option word (high byte: 0
    // worksheet, 1 macro sheet, 2 chart, 6 module; low byte: visibility).
    RecordList& addSheet(std::u16string name, unsigned options = 0);
    std::vector<std::uint8_t> stream() const;

private:
    struct Sheet {
        std::u16string name;
        unsigned options;
        RecordList records;
    };
    RecordList globals_;
    RecordList after_;
    std::vector<Sheet> sheets_;
};

// A whole .xls file: the stream in a compound document as our writer lays
// it out (TcxWorkBookWriter), padded to a sector.
std::vector<std::uint8_t> workbookFile(const std::vector<std::uint8_t>& stream);

}  // namespace gridmont::test
