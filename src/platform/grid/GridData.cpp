/*
 * Keeps grid records column by column. Each ValueColumn holds a kind byte and an 8-byte slot per
 * row, and a slot holds either a double or an offset and length packed into one integer that point
 * into the GridData's one shared text string. Rows come from appendRow, which copies each text
 * into that store, or from fromTable, which walks a table's cell records row by row and fills gaps
 * with nulls. Every column keeps one entry per row, so value(row, field) indexes every column
 * alike.
 */
#include "platform/grid/GridData.h"

#include "common/Error.h"
#include "platform/tables/Table.h"

namespace gridmont::grid {

namespace {

// The 24 bits of length and the 40 bits of offset fill one 64-bit slot: texts of up to 16,777,215
// bytes.
constexpr std::uint64_t kMaxTextLength = (1u << 24) - 1;
constexpr std::uint64_t kMaxTextOffset = (std::uint64_t(1) << 40) - 1;

}  // namespace

void ValueColumn::reserve(std::size_t n) {
    slots_.reserve(n);
    kinds_.reserve(n);
}

void ValueColumn::appendNull() {
    slots_.push_back(Slot{0});
    kinds_.push_back(ValueKind::Null);
}

void ValueColumn::appendNumber(ValueKind kind, double v) {
    Slot s;
    s.number = v;
    slots_.push_back(s);
    kinds_.push_back(kind);
}

void ValueColumn::appendText(std::uint64_t offset, std::uint32_t length) {
    if (length > kMaxTextLength || offset > kMaxTextOffset)
        throw Error("The results grid cannot hold texts this large");
    Slot s;
    // Offset 10 with length 5 packs to 10<<24 | 5 = 167772165.
    s.text = offset << 24 | length;
    slots_.push_back(s);
    kinds_.push_back(ValueKind::Text);
}

void ValueColumn::append(const GridValue& v, std::string& store) {
    switch (v.kind) {
    case ValueKind::Null: appendNull(); break;
    case ValueKind::Text:
        // The offset is taken before the append, so it points at the text's first copied byte.
        appendText(store.size(), static_cast<std::uint32_t>(v.text.size()));
        store.append(v.text);
        break;
    default: appendNumber(v.kind, v.number); break;
    }
}

GridValue ValueColumn::get(std::size_t row, const std::string& store) const {
    const ValueKind k = kinds_[row];
    switch (k) {
    case ValueKind::Null: return {};
    case ValueKind::Text: {
        const std::uint64_t t = slots_[row].text;
        // Unpacks the slot: the high 40 bits are the offset and the low 24 bits the length.
        return GridValue::ofText(std::string_view(store).substr(t >> 24, t & kMaxTextLength));
    }
    default: return {k, slots_[row].number, {}};
    }
}

GridData::GridData(std::vector<GridField> fields) : fields_(std::move(fields)), columns_(fields_.size()) {}

void GridData::appendRow(const std::vector<GridValue>& values) {
    for (std::size_t f = 0; f < columns_.size(); ++f)
        columns_[f].append(f < values.size() ? values[f] : GridValue{}, texts_);
    ++rows_;
}

std::size_t GridData::bytes() const {
    // Counts capacity, not size, so reserved space is included.
    std::size_t n = texts_.capacity();
    for (const auto& c : columns_) n += c.bytes();
    return n;
}

GridData GridData::fromTable(const tables::Workbook& book, const tables::Table& table) {
    using Kind = tables::TableValue::Kind;
    std::vector<GridField> fields;
    for (const auto& f : table.fields) fields.push_back({f.name, f.type});
    // A sheet without values is a table of one text column F1 and no records,
    // as its query returns it.
    if (fields.empty()) fields.push_back({"F1", ColumnType::Text});
    GridData data(std::move(fields));
    const std::size_t n = data.columns_.size();
    if (n == 0 || table.recordCount == 0) return data;
    std::vector<ValueKind> numberKinds;
    for (const auto& f : data.fields_)
        numberKinds.push_back(f.type == ColumnType::Currency ? ValueKind::Currency : ValueKind::Number);
    for (auto& c : data.columns_) c.reserve(table.recordCount);

    // The loop below takes cells in order and relies on them being sorted by row, then column. A
    // cell of another row ends the inner loop.
    const auto cells = table.cells.subspan(table.headingCells);
    std::string scratch;
    std::size_t i = 0;
    // Records start on the row after top, the heading row.
    for (std::uint32_t r = table.top + 1u; r <= table.bottom; ++r) {
        std::size_t next = 0;  // the next field of the row; the ones skipped are empty
        for (; i < cells.size() && cells[i].row == r; ++i) {
            const tables::CellRecord& cell = cells[i];
            const std::size_t f = cell.col - table.left;
            while (next < f) data.columns_[next++].appendNull();
            ValueColumn& column = data.columns_[f];
            const tables::TableValue v = tables::tableValue(book, data.fields_[f].type, cell, scratch);
            switch (v.kind) {
            case Kind::Number:
            case Kind::Integer: column.appendNumber(numberKinds[f], v.number); break;
            case Kind::Date: column.appendNumber(ValueKind::Date, v.number); break;
            case Kind::Text:
                column.appendText(data.texts_.size(), static_cast<std::uint32_t>(v.text.size()));
                data.texts_.append(v.text);
                break;
            }
            next = f + 1;
        }
        while (next < n) data.columns_[next++].appendNull();
    }
    // rows_ is taken from the table's recordCount rather than counted from the loop.
    data.rows_ = table.recordCount;
    return data;
}

}  // namespace gridmont::grid
