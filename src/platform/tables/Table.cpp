#include "platform/tables/Table.h"

#include "platform/book/formula/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

namespace gridmont::tables {

namespace {

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct TypeName {
    FieldType type;
    std::string_view text;
    std::string_view declared;
};
constexpr TypeName kTypes[] = {
    {FieldType::Numeric, "Numeric", "DOUBLE"},
    {FieldType::DateTime, "Date/Time", "DATETIME"},
    {FieldType::Text, "Text", "TEXT"},
    {FieldType::Currency, "Currency", "CURRENCY"},
};

// What one value says about its column's family.
enum Vote : std::uint8_t { kNone = 0, kNumber = 1, kDate = 2, kCurrency = 4, kText = 8 };

Vote voteOf(const CellRecord& c) {
    switch (c.kind) {
    case CellKind::Text: return kText;
    case CellKind::Bool: return kNumber;  // Jet's yes/no: stored as 1/0, counted as a number
    case CellKind::Error: return kNone;   // an error value says nothing about the column
    case CellKind::Number:
        return c.format == FormatClass::Date ? kDate : c.format == FormatClass::Currency ? kCurrency : kNumber;
    }
    return kNone;
}

FieldType familyOf(unsigned votes) {
    if (votes & kText) return FieldType::Text;  // mixed with text, or text only
    if (votes == kDate) return FieldType::DateTime;
    if (votes == kCurrency) return FieldType::Currency;
    if (votes == kNone) return FieldType::Text;  // an empty column, as Jet types it
    return FieldType::Numeric;                   // numbers, or numbers in several formats
}

}  // namespace

std::string_view fieldTypeText(FieldType type) {
    for (const auto& t : kTypes)
        if (t.type == type) return t.text;
    return "Text";
}

std::string_view declaredType(FieldType type) {
    for (const auto& t : kTypes)
        if (t.type == type) return t.declared;
    return "TEXT";
}

bool fieldTypeFromDeclared(std::string_view decl, FieldType& out) {
    for (const auto& t : kTypes)
        if (t.declared == decl) {
            out = t.type;
            return true;
        }
    return false;
}

bool UniqueNames::take(const std::string& name) { return used_.insert(lowerAscii(name)).second; }

std::string UniqueNames::unique(const std::string& name) {
    if (take(name)) return name;
    for (int n = 1;; ++n)
        if (std::string candidate = name + std::to_string(n); take(candidate)) return candidate;
}

std::vector<std::string> tableNamesOf(const Workbook& book) {
    UniqueNames used;
    std::vector<std::string> names;
    names.reserve(book.worksheets.size());
    for (const auto& sheet : book.worksheets) names.push_back(used.unique(sheet.name));
    return names;
}

Table makeTable(const Workbook& book, const Worksheet& sheet) {
    Table t;
    t.name = sheet.name;
    t.cells = sheet.cells;
    if (sheet.cells.empty()) return t;
    t.empty = false;
    t.top = sheet.cells.front().row;
    t.bottom = sheet.cells.back().row;
    t.left = t.right = sheet.cells.front().col;
    for (const auto& c : sheet.cells) {
        t.left = std::min(t.left, c.col);
        t.right = std::max(t.right, c.col);
    }
    const std::size_t width = static_cast<std::size_t>(t.right - t.left) + 1;
    t.recordCount = static_cast<std::uint32_t>(t.bottom - t.top);

    std::vector<unsigned> votes(width, kNone);
    std::vector<const CellRecord*> heading(width, nullptr);
    std::size_t i = 0;
    for (; i < sheet.cells.size() && sheet.cells[i].row == t.top; ++i)
        heading[sheet.cells[i].col - t.left] = &sheet.cells[i];
    t.headingCells = i;
    for (; i < sheet.cells.size(); ++i) {
        const auto& c = sheet.cells[i];
        votes[c.col - t.left] |= voteOf(c);
    }

    // Names: the heading's text; an empty heading gets "F" and the column's
    // position, as Jet names it. Names must differ without regard to case
    // (SQL names do): a heading that repeats an earlier one takes the lowest
    // numeric suffix that makes it unique ("Total", "total1"), and a
    // generated name that a heading already uses takes "_1", "_2", ...
    UniqueNames used;
    const auto take = [&used](const std::string& name) { return used.take(name); };
    t.fields.resize(width);
    for (std::size_t c = 0; c < width; ++c) {
        auto& f = t.fields[c];
        f.type = familyOf(votes[c]);
        if (heading[c]) f.name = cellText(book, *heading[c]);
        if (f.name.empty()) {
            f.generated = true;
            continue;
        }
        f.name = used.unique(f.name);
    }
    for (std::size_t c = 0; c < width; ++c) {
        auto& f = t.fields[c];
        if (!f.generated) continue;
        const std::string base = "F" + std::to_string(c + 1);
        f.name = base;
        for (int n = 1; !take(f.name); ++n) f.name = base + "_" + std::to_string(n);
    }
    return t;
}

std::string numberText(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    if (v == 0) return "0";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // to_chars writes 1e-07; spreadsheets write 1E-07.
    for (auto& ch : s)
        if (ch == 'e') ch = 'E';
    return s;
}

namespace {

// `v` in decimal, zero-padded to `width` digits, appended in one piece.
void appendDigits(std::string& out, long long v, int width) {
    char buf[20];
    int n = 20;
    do {
        buf[--n] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while ((v > 0 || 20 - n < width) && n > 0);
    out.append(buf + n, static_cast<std::size_t>(20 - n));
}

// Serials from 0 up to 9999-12-31 are dates.
bool validDateSerial(double serial) { return serial >= 0 && serial < 2958466.0; }

}  // namespace

bool dateText(double serial, bool date1904, std::string& out) {
    if (!validDateSerial(serial)) return false;
    double days = std::floor(serial);
    long long secs = std::llround((serial - days) * 86400.0);
    if (secs >= 86400) {
        secs -= 86400;
        days += 1;
    }
    const bool timeOnly = days == 0 && !date1904;
    out.clear();
    if (!timeOnly) {
        // Day number since 1899-12-30 (the 1900 system) with Excel's phantom
        // 1900-02-29 (serial 60); 1904 serials count from 1904-01-01.
        long long d = static_cast<long long>(days);
        const bool phantom = !date1904 && d == 60;
        if (date1904) d += 1462;
        else if (d < 60) d += 1;
        if (phantom) {
            out = "1900-02-29";
        } else {
            // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
            const long long z = d - 25569 + 719468;
            const long long era = z / 146097;
            const long long doe = z - era * 146097;
            const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
            const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
            const long long mp = (5 * doy + 2) / 153;
            const long long day = doy - (153 * mp + 2) / 5 + 1;
            const long long month = mp < 10 ? mp + 3 : mp - 9;
            const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
            appendDigits(out, year, 4);
            out += '-';
            appendDigits(out, month, 2);
            out += '-';
            appendDigits(out, day, 2);
        }
    }
    if (secs != 0 || timeOnly) {
        if (!out.empty()) out += ' ';
        appendDigits(out, secs / 3600, 2);
        out += ':';
        appendDigits(out, secs / 60 % 60, 2);
        out += ':';
        appendDigits(out, secs % 60, 2);
    }
    return true;
}

TableValue tableValue(const Workbook& book, FieldType type, const CellRecord& cell, std::string& scratch) {
    TableValue v;
    if (type != FieldType::Text) {
        if (cell.kind == CellKind::Bool) return {TableValue::Kind::Integer, static_cast<double>(cell.index), {}};
        if (cell.kind == CellKind::Number) {
            if (type != FieldType::DateTime || cell.format != FormatClass::Date)
                return {TableValue::Kind::Number, cell.number, {}};
            if (validDateSerial(cell.number))
                // 1904-01-01, serial 0 of the 1904 system, is 1462 in the 1900 system.
                return {TableValue::Kind::Date, cell.number + (book.date1904 ? 1462.0 : 0.0), {}};
        }
    }
    if (cell.kind == CellKind::Text) {
        v.text = book.strings[cell.index];
        return v;
    }
    scratch = cellText(book, cell);
    v.text = scratch;
    return v;
}

std::string cellText(const Workbook& book, const CellRecord& cell) {
    switch (cell.kind) {
    case CellKind::Text: return book.strings[cell.index];
    case CellKind::Bool: return std::string(cell.index ? kTrueText : kFalseText);
    case CellKind::Error: {
        const auto e = errorFromCode(static_cast<std::uint8_t>(cell.index));
        return e ? std::string(errorText(*e)) : std::string("#N/A!");
    }
    case CellKind::Number:
        if (cell.format == FormatClass::Date) {
            std::string s;
            if (dateText(cell.number, book.date1904, s)) return s;
        }
        return numberText(cell.number);
    }
    return {};
}

}  // namespace gridmont::tables
