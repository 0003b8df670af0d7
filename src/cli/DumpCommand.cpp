// gridmont dump [--json] [--sheet N] FILE...: loads each workbook as Open
// does (probe, then the book's load) and prints its non-blank cells row by
// row.
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Messages.h"

#include "biff/reader/ExcelFileReader.h"
#include "common/MappedFile.h"
#include "platform/book/Book.h"
#include "platform/book/NumberFormat.h"
#include "platform/tables/Import.h"
#include "probe/XLSRead.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace gridmont::cli {

namespace {

constexpr std::string_view kCommand = "dump";

// Output goes through one buffer, handed to the stream in large pieces.
class Out {
public:
    explicit Out(std::ostream& os) : os_(os) { buf_.reserve(kFlushAt + 4096); }
    ~Out() { flush(); }
    Out& operator<<(std::string_view s) {
        buf_.append(s);
        if (buf_.size() >= kFlushAt) flush();
        return *this;
    }
    Out& operator<<(char c) {
        buf_.push_back(c);
        return *this;
    }
    // `s` as a JSON string, quotes included (the command line's one JSON writer).
    Out& json(std::string_view s) {
        appendJsonString(buf_, s);
        if (buf_.size() >= kFlushAt) flush();
        return *this;
    }
    void flush() {
        os_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        buf_.clear();
    }

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    std::ostream& os_;
    std::string buf_;
};

// Numbers as the shortest text that reads back as the same double; JSON has
// no NaN or infinity, so those print as null.
void number(Out& out, double v) {
    if (!std::isfinite(v)) {
        out << "null";
        return;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out << std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
}

// Column letters of every column, made once.
const std::vector<std::string>& columnNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        v.reserve(kSheetColumns);
        for (int c = 0; c < kSheetColumns; ++c) v.push_back(columnLetters(c));
        return v;
    }();
    return names;
}

void cellRef(Out& out, int col, int row) {
    out << columnNames()[static_cast<std::size_t>(col)];
    char buf[12];
    auto r = std::to_chars(buf, buf + sizeof buf, row + 1);
    out << std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
}

void jsonString(Out& out, std::string_view s) { out.json(s); }

// Tabs, line breaks and backslashes escaped so that one cell stays one line.
void plainText(Out& out, std::string_view s) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '\t' && c != '\n' && c != '\r' && c != '\\') continue;
        out << s.substr(start, i - start);
        start = i + 1;
        out << (c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\\\");
    }
    out << s.substr(start);
}

// Visits the present, non-blank cells of a sheet row by row, left to right.
// The book walks column by column; one walk finds the columns in use and the
// last row, then rows are read across those columns. No per-cell index is
// built, so a large sheet costs no extra memory.
template <class Fn>
void forEachInRowOrder(const IcxBookSheet& sheet, Fn&& fn) {
    std::vector<int> columns;
    int lastRow = -1;
    sheet.forEachCell([&](const TcxSSCellRec& c) {
        if (columns.empty() || columns.back() != c.Col) columns.push_back(c.Col);
        lastRow = std::max(lastRow, c.Row);
    });
    for (int row = 0; row <= lastRow; ++row)
        for (int col : columns) {
            const auto rec = sheet.cell(col, row);
            if (!rec || (rec->Kind == TcxSSCellKind::Text && rec->Text.empty())) continue;  // styled blank
            fn(col, row, *rec);
        }
}

const char* kindName(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Number: return "number";
    case Value::Kind::Text: return "text";
    case Value::Kind::Bool: return "bool";
    case Value::Kind::Error: return "error";
    case Value::Kind::Empty: break;
    }
    return "text";
}

void jsonValue(Out& out, const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Number: number(out, v.number()); break;
    case Value::Kind::Text: jsonString(out, v.text()); break;
    case Value::Kind::Bool: out << (v.boolean() ? "true" : "false"); break;
    case Value::Kind::Error: jsonString(out, errorText(v.error())); break;
    case Value::Kind::Empty: out << "\"\""; break;
    }
}

void plainValue(Out& out, const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Number: number(out, v.number()); break;
    case Value::Kind::Text: plainText(out, v.text()); break;
    case Value::Kind::Bool: out << (v.boolean() ? kTrueText : kFalseText); break;
    case Value::Kind::Error: out << errorText(v.error()); break;
    case Value::Kind::Empty: break;
    }
}

void dumpSheetJson(Out& out, TcxSpreadSheetBook& book, int index) {
    const IcxBookSheet& sheet = book.sheet(index);
    out << "\n  {\"name\": ";
    jsonString(out, sheet.name());
    out << ", \"visible\": " << (sheet.visible() ? "true" : "false") << ", \"merged\": [";
    bool first = true;
    for (const CellRange& m : sheet.mergedRanges()) {
        out << (first ? "\"" : ", \"");
        cellRef(out, m.left, m.top);
        out << ':';
        cellRef(out, m.right, m.bottom);
        out << '"';
        first = false;
    }
    out << "], \"cells\": [";
    first = true;
    forEachInRowOrder(sheet, [&](int col, int row, const TcxSSCellRec& rec) {
        const Value value = sheet.cellValue(col, row);
        const bool formula = rec.Kind == TcxSSCellKind::Formula;
        out << (first ? "\n    {\"ref\": \"" : ",\n    {\"ref\": \"");
        cellRef(out, col, row);
        out << "\", \"kind\": \"" << (formula ? "formula" : kindName(value)) << "\", \"value\": ";
        jsonValue(out, value);
        if (formula) {
            out << ", \"formula\": ";
            jsonString(out, rec.Text);
        }
        out << ", \"display\": ";
        jsonString(out, book.displayText(index, col, row));
        if (const std::uint16_t format = sheet.cellStyle(col, row).Format; format != kFormatGeneral) {
            out << ", \"format\": ";
            jsonString(out, book.numberFormats().code(format));
        }
        out << '}';
        first = false;
    });
    out << "]}";
}

// `fileColumn`, when not empty, starts every line (the file's name and a
// tab, for a dump of several files).
void dumpSheetText(Out& out, const IcxBookSheet& sheet, std::string_view fileColumn) {
    const std::string prefix = std::string(fileColumn) + sheet.name() + "!";
    forEachInRowOrder(sheet, [&](int col, int row, const TcxSSCellRec& rec) {
        out << prefix;
        cellRef(out, col, row);
        out << '\t';
        switch (rec.Kind) {
        case TcxSSCellKind::Text:
            out << "text\t";
            plainText(out, rec.Text);
            break;
        case TcxSSCellKind::Number:
            out << "number\t";
            number(out, rec.Number);
            break;
        case TcxSSCellKind::Boolean: out << "bool\t" << (rec.Boolean ? kTrueText : kFalseText); break;
        case TcxSSCellKind::Error: out << "error\t" << errorText(rec.Error); break;
        case TcxSSCellKind::Formula:
            out << "formula\t";
            plainValue(out, sheet.cellValue(col, row));
            out << '\t';
            plainText(out, rec.Text);
            break;
        }
        out << '\n';
    });
}

// Dumps one file; `several` when it is one of several (lines then start
// with the file's name, JSON objects carry it).
int dumpFile(const std::string& path, bool json, int sheetNumber, bool several, std::ostream& out, std::ostream& err) {
    try {
        TcxSpreadSheetBook book;
        const std::string version = loadDumpBook(path, book);
        if (sheetNumber > book.sheetCount())
            return failure(
                err, kCommand, path,
                path + " has " + std::to_string(book.sheetCount()) + (book.sheetCount() == 1 ? " sheet" : " sheets"));

        Out o(out);
        const int first = sheetNumber ? sheetNumber - 1 : 0;
        const int last = sheetNumber ? sheetNumber : book.sheetCount();
        if (json) {
            o << "{";
            if (several) {
                o << "\"file\": ";
                jsonString(o, path);
                o << ", ";
            }
            o << "\"version\": ";
            jsonString(o, version);
            o << ", \"sheets\": [";
            for (int i = first; i < last; ++i) {
                if (i > first) o << ',';
                dumpSheetJson(o, book, i);
            }
            o << "\n]}\n";
        } else {
            std::string fileColumn;
            if (several) {
                std::ostringstream name;
                {
                    Out escaped(name);
                    plainText(escaped, path);
                }
                fileColumn = name.str() + '\t';
            }
            for (int i = first; i < last; ++i) dumpSheetText(o, book.sheet(i), fileColumn);
        }
    } catch (const std::exception& e) {
        // The fixed message first; the detail names record and offset.
        out.flush();
        return failure(err, kCommand, path, e);
    }
    return 0;
}

}  // namespace

std::string loadDumpBook(const std::string& path, TcxSpreadSheetBook& book) {
    probe::TXLSRead probe;
    probe.FileName = path;
    probe.ProbeFile();
    const probe::TXLSVersion version = probe.FileVersion();
    probe.CloseFile();
    if (version == probe::xvExcel97) {
        // Read whole into memory (never a mapping another program's
        // truncation could pull away), then parsed in place.
        const MappedFile file(path, MappedFile::Access::Whole);
        biff::TcxExcelFileFormat format;
        book.loadFromBytes(file.bytes(), format);
        file.throwIfChanged();
    } else {
        // Older versions are imported as Open does when the user agrees.
        tables::importWorkbook(path, book);
    }
    return std::string(probe::versionText(version));
}

int runDump(Args args, std::ostream& out, std::ostream& err) {
    bool json = false;
    int sheetNumber = 0;  // 1-based; 0 = every sheet
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--json") {
            json = true;
        } else if (a == "--sheet" && i + 1 < args.size()) {
            const std::string_view n = args[++i];
            auto r = std::from_chars(n.data(), n.data() + n.size(), sheetNumber);
            if (r.ec != std::errc{} || r.ptr != n.data() + n.size() || sheetNumber < 1)
                return usageError(err, kCommand, "--sheet takes a sheet number from 1");
        } else if (a == "-" || !a.starts_with("-")) {
            paths.emplace_back(a);
        } else {
            return usageError(err, kCommand);
        }
    }
    if (paths.empty()) return usageError(err, kCommand);
    for (const auto& path : paths)
        if (refusedStandardInput(err, kCommand, path)) return kFailed;
    // Every file is dumped, whatever happened to the ones before.
    int status = 0;
    for (const auto& path : paths)
        if (dumpFile(path, json, sheetNumber, paths.size() > 1, out, err) != 0) status = kFailed;
    return status;
}

}  // namespace gridmont::cli
