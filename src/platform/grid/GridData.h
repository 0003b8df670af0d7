// The rows a results grid shows: its own copy of a table's records, kept
// column by column in 9 bytes a cell (an 8-byte slot and a kind) plus the
// texts' bytes, so the grid stays whole when the data access is closed or
// reopened on another table.
#pragma once

#include "platform/grid/GridValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gridmont::tables {
struct Table;
struct Workbook;
}  // namespace gridmont::tables

namespace gridmont::grid {

// A column of values: numbers in their slot, texts as (offset, length) into
// a shared text store.
class ValueColumn {
public:
    std::size_t size() const { return kinds_.size(); }
    ValueKind kind(std::size_t row) const { return kinds_[row]; }
    void reserve(std::size_t n);
    void appendNull();
    void appendNumber(ValueKind kind, double v);
    // The text's bytes are already in the store at `offset`.
    void appendText(std::uint64_t offset, std::uint32_t length);
    void append(const GridValue& v, std::string& store);
    GridValue get(std::size_t row, const std::string& store) const;
    std::size_t bytes() const { return slots_.capacity() * sizeof(Slot) + kinds_.capacity(); }

private:
    union Slot {
        double number;
        std::uint64_t text;  // offset << 24 | length
    };
    std::vector<Slot> slots_;
    std::vector<ValueKind> kinds_;
};

struct GridField {
    std::string name;
    ColumnType type = ColumnType::Text;
};

class GridData {
public:
    GridData() = default;
    explicit GridData(std::vector<GridField> fields);
    GridData(GridData&&) noexcept = default;
    GridData& operator=(GridData&&) noexcept = default;

    const std::vector<GridField>& fields() const { return fields_; }
    std::size_t fieldCount() const { return fields_.size(); }
    std::size_t rowCount() const { return rows_; }

    GridValue value(std::size_t row, std::size_t field) const { return columns_[field].get(row, texts_); }
    ValueKind kind(std::size_t row, std::size_t field) const { return columns_[field].kind(row); }

    // Appends one record; `values` has one value per field (texts are copied).
    void appendRow(const std::vector<GridValue>& values);

    // Bytes held (slots, kinds and texts), for benchmarks.
    std::size_t bytes() const;

    // The records of a table as `SELECT * FROM [table]` returns them, read
    // straight from the connection's table (its workbook's cells): numbers
    // of a Numeric field are Number values, of a Currency field Currency
    // (yes/no as 1/0), the dates of a Date/Time field Date serials, and
    // what a field's family cannot hold (an error value such as "#DIV/0!")
    // text; empty cells are null (tables::tableValue).
    static GridData fromTable(const tables::Workbook& book, const tables::Table& table);

private:
    std::vector<GridField> fields_;
    std::vector<ValueColumn> columns_;
    std::string texts_;
    std::size_t rows_ = 0;
};

}  // namespace gridmont::grid
