#include "convert/CsvWriter.h"

#include "common/AtomicSave.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ostream>

namespace gridmont::convert {

namespace {

// The value of a cell as stored.
std::string rawText(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Number: {
        if (!std::isfinite(v.number())) return std::string(errorText(ErrorValue::Num));
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.number());
        return std::string(buf, r.ptr);
    }
    case Value::Kind::Text: return v.text();
    case Value::Kind::Bool: return std::string(v.boolean() ? kTrueText : kFalseText);
    case Value::Kind::Error: return std::string(errorText(v.error()));
    case Value::Kind::Empty: break;
    }
    return {};
}

void appendField(std::string& line, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += field;
        return;
    }
    line += '"';
    for (const char c : field) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

bool isStyledBlank(const TcxSSCellRec& c) {
    return c.Kind == TcxSSCellKind::Text && c.Text.empty() && c.SourceText == TcxSSCellRec::kNoSourceText;
}

}  // namespace

void writeCsv(const TcxSpreadSheetBook& book, int sheet, std::ostream& out, const CsvOptions& options) {
    const IcxBookSheet& s = book.sheet(sheet);
    // The columns holding values and the last row: one walk, no index.
    std::vector<int> columns;
    int lastRow = -1;
    s.forEachStoredCell([&](const TcxSSCellRec& c) {
        if (isStyledBlank(c)) return;
        if (columns.empty() || columns.back() != c.Col) columns.push_back(c.Col);
        lastRow = std::max(lastRow, c.Row);
    });
    const int width = columns.empty() ? 0 : columns.back() + 1;
    std::string line;
    for (int row = 0; row <= lastRow; ++row) {
        line.clear();
        std::size_t nextColumn = 0;
        for (int col = 0; col < width; ++col) {
            if (col > 0) line += ',';
            // Only columns holding values can have a field to write.
            if (nextColumn >= columns.size() || columns[nextColumn] != col) continue;
            ++nextColumn;
            const auto cell = s.cell(col, row);
            if (!cell || isStyledBlank(*cell)) continue;
            appendField(line, options.raw ? rawText(s.cellValue(col, row)) : book.displayText(sheet, col, row));
        }
        line += options.lineEnd;
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
}

void writeCsvFile(const TcxSpreadSheetBook& book, int sheet, const std::string& path, const CsvOptions& options) {
    saveAtomically(path, [&](std::ostream& out) { writeCsv(book, sheet, out, options); });
}

std::vector<std::string> csvSheetPaths(const IcxSpreadSheetBook& book, const std::string& path) {
    if (book.sheetCount() == 1) return {path};
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot < nameStart ? path : path.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot < nameStart ? ".csv" : path.substr(dot);

    std::vector<std::string> paths;
    std::vector<std::string> taken;  // lower-case names, to find equal ones
    for (int i = 0; i < book.sheetCount(); ++i) {
        std::string name;
        for (const char c : book.sheet(i).name()) {
            const bool bad = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
                             std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
            name += bad ? '_' : c;
        }
        if (name.find_first_not_of('.') == std::string::npos) std::replace(name.begin(), name.end(), '.', '_');
        std::string file = stem;
        file.append("-").append(name);
        auto lower = [](std::string s) {
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        const std::string base = file;
        for (int k = 2; std::find(taken.begin(), taken.end(), lower(file)) != taken.end(); ++k)
            file = base + "-" + std::to_string(k);
        taken.push_back(lower(file));
        paths.push_back(file + extension);
    }
    return paths;
}

}  // namespace gridmont::convert
