/*
 * Turns typed text and clipboard contents into cell data, and writes the clipboard in two forms.
 * One is tab-separated text with quoted fields, for other programs. The other is a line-based form
 * that keeps styles, kinds and formulas. copyCells() fills both forms. pastedCells() tries the
 * line-based form first and falls back to the text, in which each field is typed in as if entered
 * by hand. Both produce a PastedCells: the affected area and the list of cell data to apply.
 */
#include "platform/book/Clipboard.h"

#include "platform/book/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <unordered_set>

namespace gridmont {

// A cell that holds nothing takes the book's default style, while an existing cell keeps its own.
// The text is parsed against the kind of that style's display format, the current locale and the
// book's date system.
CellData typedCell(BookCore& core, const CellData& before, std::string_view text) {
    CellData after;
    after.style = before.kind == CellKind::None ? core.defaultStyle : before.style;
    const FormatCode& format = core.formats.display(core.styles.style(after.style).Format);
    const TypedInput in = parseTypedInput(text, format.kind(), currentLocale(), core.date1904);
    if (in.formula) {
        after.kind = CellKind::Formula;
        // Formula text is stored exactly as typed.
        after.text.assign(text);
    } else {
        switch (in.value.kind()) {
        case Value::Kind::Empty: after.kind = CellKind::Blank; break;
        case Value::Kind::Number:
            after.kind = CellKind::Number;
            after.number = in.value.number();
            break;
        case Value::Kind::Text:
            after.kind = CellKind::Text;
            after.text = in.value.text();
            break;
        case Value::Kind::Bool:
            after.kind = CellKind::Boolean;
            after.boolean = in.value.boolean();
            break;
        case Value::Kind::Error:
            after.kind = CellKind::Error;
            after.error = in.value.error();
            break;
        }
    }
    // A number format suggested by the input replaces the style's format only when that format is
    // General, so a format the user chose is never overridden. The changed record is interned into
    // a style id.
    if (in.format && format.isGeneral()) {
        TcxSSCellStyleRec rec = core.styles.style(after.style);
        rec.Format = *in.format;
        after.style = core.styles.intern(rec);
    }
    return after;
}

// Each field set in the change overrides the record, and unset fields keep their values. The
// locked setting toggles only kStyleLocked and leaves the other flag bits. Interning the result
// makes equal records share one id.
StyleId restyle(BookCore& core, StyleId style, const TcxCellFormatChange& c) {
    TcxSSCellStyleRec rec = core.styles.style(style);
    if (c.format) rec.Format = *c.format;
    if (c.horzTextAlign) rec.HorzTextAlign = *c.horzTextAlign;
    if (c.vertTextAlign) rec.VertTextAlign = *c.vertTextAlign;
    if (c.wordBreak) rec.WordBreak = *c.wordBreak;
    if (c.locked)
        rec.Flags = static_cast<std::uint8_t>(*c.locked ? rec.Flags | kStyleLocked : rec.Flags & ~kStyleLocked);
    if (c.font) rec.Font = core.styles.font(*c.font);
    if (c.fillStyle) rec.FillStyle = *c.fillStyle;
    if (c.fillForeground) rec.FillForeground = *c.fillForeground;
    if (c.fillBackground) rec.FillBackground = *c.fillBackground;
    for (std::size_t i = 0; i < 4; ++i)
        if (c.borders[i]) rec.Borders[i] = *c.borders[i];
    return core.styles.intern(rec);
}

// --- text form ------------------------------------------------------------------

std::string joinClipboardText(const std::vector<std::vector<std::string>>& rows) {
    // A field that holds a tab, CR, LF or quote is wrapped in quotes with inner quotes doubled, so
    // a"b becomes "a""b". Every row, the last included, ends in CRLF.
    std::string out;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) out += '\t';
            const std::string& f = row[i];
            if (f.find_first_of("\t\r\n\"") == std::string::npos) {
                out += f;
            } else {
                out += '"';
                for (char ch : f) {
                    if (ch == '"') out += '"';
                    out += ch;
                }
                out += '"';
            }
        }
        out += "\r\n";
    }
    return out;
}

std::vector<std::vector<std::string>> splitClipboardText(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool any = false;
    std::size_t i = 0;
    // Closes the current field and row; an empty line therefore becomes a row with one empty
    // field.
    auto endRow = [&] {
        row.push_back(std::move(field));
        field.clear();
        rows.push_back(std::move(row));
        row.clear();
        any = false;
    };
    while (i < text.size()) {
        const char c = text[i];
        // A quote opens a quoted field only at the very start of a field.
        if (c == '"' && field.empty() && !any) {
            // A quoted field: up to the closing quote that is not doubled.
            std::size_t j = i + 1;
            std::string q;
            bool closed = false;
            for (; j < text.size(); ++j) {
                if (text[j] == '"') {
                    if (j + 1 < text.size() && text[j + 1] == '"') {
                        q += '"';
                        ++j;
                    } else {
                        closed = true;
                        break;
                    }
                } else {
                    q += text[j];
                }
            }
            const std::size_t after = j + 1;
            // The quoted reading is kept only if the closing quote is followed by the end, a tab
            // or a line break. Otherwise the quote is read as an ordinary character, so "ab"c
            // stays the literal text "ab"c.
            if (closed && (after == text.size() || text[after] == '\t' || text[after] == '\r' || text[after] == '\n')) {
                field = std::move(q);
                any = true;
                i = after;
                continue;
            }
        }
        if (c == '\t') {
            row.push_back(std::move(field));
            field.clear();
            any = false;
            ++i;
        } else if (c == '\r' || c == '\n') {
            endRow();
            // CRLF counts as one line break, and a lone CR or LF counts as one too.
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        } else {
            field += c;
            any = true;
            ++i;
        }
    }
    // A final line break leaves nothing pending, so it adds no extra empty row. A trailing quoted
    // empty field still counts because any is set.
    if (!field.empty() || !row.empty() || any) endRow();
    return rows;
}

// --- our own form ---------------------------------------------------------------
// A header (width, height, and the copied area's top-left cell, from which
// a paste measures how far formulas move), then one line per present cell:
// column and row offsets, kind, the style's fields, the value; fields
// separated by tabs, texts escaped.

namespace {
constexpr std::string_view kHeader = "GRIDMONT-CELLS 2";

// Backslash escapes keep tabs and line breaks out of fields, so splitting on tabs and newlines
// stays exact.
std::string escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// An unknown escape yields the character after the backslash, and a lone trailing backslash is
// kept as is.
std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// std::to_chars without a precision writes the shortest text that from_chars reads back to the
// same double.
std::string numberField(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The number format goes by its code, so that cells pasted into another
// book show as they did.
void writeStyle(std::ostringstream& o, const TcxSSCellStyleRec& s, const NumberFormatTable& formats) {
    // The field order, 13 fields, then 4 border pairs, then rotation, must match readStyle()
    // exactly. s.Font is dereferenced, so the record must come from the style cache.
    o << escape(formats.code(s.Format)) << '\t' << int(s.HorzTextAlign) << '\t' << int(s.VertTextAlign) << '\t'
      << int(s.WordBreak) << '\t' << int(s.Flags) << '\t' << escape(s.Font->Name) << '\t' << s.Font->FontColor << '\t'
      << int(s.Font->Style) << '\t' << int(s.Font->Charset) << '\t' << int(s.Font->Size) << '\t' << int(s.FillStyle)
      << '\t' << s.FillForeground << '\t' << s.FillBackground;
    for (const auto& b : s.Borders) o << '\t' << int(b.Style) << '\t' << b.Color;
    o << '\t' << int(s.Rotation);
}

// Reads fields in order. Running past the end or hitting a bad number clears ok and yields 0 or an
// empty view, so callers check ok once after a batch of reads.
struct FieldReader {
    std::vector<std::string_view> f;
    std::size_t i = 0;
    bool ok = true;
    long long num() {
        if (i >= f.size()) {
            ok = false;
            return 0;
        }
        long long v = 0;
        auto sv = f[i++];
        auto r = std::from_chars(sv.data(), sv.data() + sv.size(), v);
        if (r.ec != std::errc()) ok = false;
        return v;
    }
    std::string_view str() {
        if (i >= f.size()) {
            ok = false;
            return {};
        }
        return f[i++];
    }
};

std::optional<TcxSSCellStyleRec> readStyle(FieldReader& r, BookCore& core) {
    TcxSSCellStyleRec s;
    TcxSSFontRec font;
    // The format goes by its code text, so the index is resolved in this book's own table.
    s.Format = core.formats.indexOf(unescape(r.str()));
    s.HorzTextAlign = static_cast<TcxHorzTextAlign>(r.num());
    s.VertTextAlign = static_cast<TcxVertTextAlign>(r.num());
    s.WordBreak = r.num() != 0;
    s.Flags = static_cast<std::uint8_t>(r.num());
    font.Name = unescape(r.str());
    font.FontColor = static_cast<std::uint16_t>(r.num());
    font.Style = static_cast<std::uint8_t>(r.num());
    font.Charset = static_cast<std::uint8_t>(r.num());
    font.Size = static_cast<std::int8_t>(r.num());
    s.FillStyle = static_cast<TcxSSFillStyle>(r.num());
    s.FillForeground = static_cast<std::uint16_t>(r.num());
    s.FillBackground = static_cast<std::uint16_t>(r.num());
    for (auto& b : s.Borders) {
        b.Style = static_cast<TcxSSEdgeLineStyle>(r.num());
        b.Color = static_cast<std::uint16_t>(r.num());
    }
    s.Rotation = static_cast<std::uint8_t>(r.num());
    // The font is interned only after every field has been read successfully.
    if (!r.ok) return std::nullopt;
    s.Font = core.styles.font(font);
    return s;
}

// Scanning up to i == size always adds the last field, so an empty line gives one empty field and
// two tabs in a row give an empty field between them.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == '\t') {
            out.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    return out;
}
}  // namespace

TcxClipboardData copyCells(const TcxSpreadSheetBook& book, const BookCore& core, int sheet, CellRange r) {
    const TcxBookSheet& s = core.sheetAt(sheet);
    TcxClipboardData data;
    // Whole rows or columns: the text covers the used part only, so copying a
    // column does not produce 65,536 empty lines.
    const long long area = static_cast<long long>(r.right - r.left + 1) * (r.bottom - r.top + 1);
    CellRange textArea = r;
    if (area > 100'000) {
        const auto used = s.usedRange();
        textArea.right = used ? std::min(r.right, used->right) : r.left - 1;
        textArea.bottom = used ? std::min(r.bottom, used->bottom) : r.top - 1;
    }
    std::vector<std::vector<std::string>> rows;
    for (int row = textArea.top; row <= textArea.bottom; ++row) {
        std::vector<std::string> fields;
        for (int c = textArea.left; c <= textArea.right; ++c) fields.push_back(book.displayText(sheet, c, row));
        rows.push_back(std::move(fields));
    }
    data.text = joinClipboardText(rows);
    std::ostringstream o;
    // The header gives the full copied size and its top-left cell. The text trimming above does
    // not touch this form.
    o << kHeader << '\t' << (r.right - r.left + 1) << '\t' << (r.bottom - r.top + 1) << '\t' << r.left << '\t' << r.top
      << '\n';
    for (const PlacedCell& p : s.cellsIn(r)) {
        o << (p.col - r.left) << '\t' << (p.row - r.top) << '\t' << int(p.data.kind) << '\t';
        writeStyle(o, core.styles.style(p.data.style), core.formats);
        o << '\t';
        // Numbers are written round-trip, booleans as 0 or 1, errors as their numeric code, and
        // text and formula text escaped.
        switch (p.data.kind) {
        case CellKind::Number: o << numberField(p.data.number); break;
        case CellKind::Boolean: o << int(p.data.boolean); break;
        case CellKind::Error: o << int(p.data.error); break;
        default: o << escape(p.data.text); break;
        }
        o << '\n';
    }
    data.cells = o.str();
    return data;
}

namespace {
// Any malformed line rejects the whole paste, so pastedCells() falls back to the text form.
std::optional<PastedCells> pasteOwnForm(BookCore& core, const TcxBookSheet& sheet, int col, int row,
                                        std::string_view cells) {
    std::size_t eol = cells.find('\n');
    FieldReader head{splitTabs(cells.substr(0, eol))};
    if (head.str() != kHeader) return std::nullopt;
    const long long w = head.num(), h = head.num();
    // Width and height must each lie between 1 and the sheet's size.
    if (!head.ok || w < 1 || h < 1 || w > kSheetColumns || h > kSheetRows) return std::nullopt;
    // Where the cells were copied from; formulas move by the distance to the
    // paste (a header without it moves nothing).
    long long fromCol = col, fromRow = row;
    // A header with only width and height leaves fromCol and fromRow at the paste cell, so dCol
    // and dRow are 0 and formulas do not move.
    if (head.i < head.f.size()) {
        fromCol = head.num();
        fromRow = head.num();
        if (!head.ok || fromCol < 0 || fromCol >= kSheetColumns || fromRow < 0 || fromRow >= kSheetRows)
            return std::nullopt;
    }
    // Copying from B2 (1, 1) and pasting at D5 (3, 4) gives dCol 2 and dRow 3, and each formula is
    // moved by that distance.
    const int dCol = col - static_cast<int>(fromCol), dRow = row - static_cast<int>(fromRow);
    PastedCells out;
    // The area starts at the paste cell and is clipped to the sheet's last column and row.
    out.area = {col, row, std::min<int>(col + static_cast<int>(w) - 1, kSheetColumns - 1),
                std::min<int>(row + static_cast<int>(h) - 1, kSheetRows - 1)};
    std::vector<PlacedCell> given;
    // Stopping when eol is the last character means a trailing newline adds no empty line.
    while (eol != std::string_view::npos && eol + 1 < cells.size()) {
        const std::size_t next = cells.find('\n', eol + 1);
        std::string_view line =
            cells.substr(eol + 1, next == std::string_view::npos ? std::string_view::npos : next - eol - 1);
        eol = next;
        FieldReader r{splitTabs(line)};
        const long long dc = r.num(), dr = r.num(), kind = r.num();
        auto style = readStyle(r, core);
        std::string_view value = r.str();
        // The kind must lie between 1 and Formula's value. Offsets must fall inside the copied
        // width and height.
        if (!r.ok || !style || kind < 1 || kind > static_cast<int>(CellKind::Formula)) return std::nullopt;
        if (dc < 0 || dr < 0 || dc >= w || dr >= h) return std::nullopt;
        CellData d;
        d.kind = static_cast<CellKind>(kind);
        d.style = core.styles.intern(*style);
        switch (d.kind) {
        case CellKind::Number: {
            auto res = std::from_chars(value.data(), value.data() + value.size(), d.number);
            if (res.ec != std::errc()) return std::nullopt;
            break;
        }
        case CellKind::Boolean: d.boolean = value == "1"; break;
        case CellKind::Error: {
            int code = 0;
            // The parse result is not checked here; errorFromCode() rejects any code it does not
            // know.
            std::from_chars(value.data(), value.data() + value.size(), code);
            auto e = errorFromCode(static_cast<std::uint8_t>(code));
            if (!e) return std::nullopt;
            d.error = *e;
            break;
        }
        case CellKind::Formula:
            d.text = unescape(value);
            if (dCol != 0 || dRow != 0) d.text = core.engine->movedFormula(d.text, dCol, dRow);
            break;
        default: d.text = unescape(value); break;
        }
        const int c = col + static_cast<int>(dc), rr = row + static_cast<int>(dr);
        // Cells that would land past the sheet's edge are dropped.
        if (c < kSheetColumns && rr < kSheetRows) given.push_back({c, rr, std::move(d)});
    }
    // Every cell of the pasted area takes the copied cell, or becomes empty.
    std::unordered_set<long long> covered;
    // A row is below 65,536, which fits in 20 bits, so col << 20 | row is a unique key for each
    // cell.
    for (const PlacedCell& g : given) covered.insert(static_cast<long long>(g.col) << 20 | g.row);
    // Existing cells in the area that the copy does not cover get an empty CellData, listed before
    // the copied cells.
    for (const PlacedCell& p : sheet.cellsIn(out.area))
        if (!covered.count(static_cast<long long>(p.col) << 20 | p.row))
            out.after.push_back({p.col, p.row, CellData{}});
    for (PlacedCell& p : given) out.after.push_back(std::move(p));
    return out;
}
}  // namespace

std::optional<PastedCells> pastedCells(TcxSpreadSheetBook&, BookCore& core, TcxBookSheet& sheet, int col, int row,
                                       const TcxClipboardData& data) {
    // Own-form data that fails to parse is not an error; the text form is tried next.
    if (!data.cells.empty()) {
        if (auto own = pasteOwnForm(core, sheet, col, row, data.cells)) return own;
    }
    if (data.text.empty()) return std::nullopt;
    const auto rows = splitClipboardText(data.text);
    if (rows.empty()) return std::nullopt;
    PastedCells out;
    int right = col;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int rr = row + static_cast<int>(r);
        if (rr >= kSheetRows) break;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const int cc = col + static_cast<int>(c);
            if (cc >= kSheetColumns) break;
            right = std::max(right, cc);
            const CellData before = sheet.get(cc, rr);
            // An empty field over a cell that holds nothing is skipped, so pasting text does not
            // add entries for untouched empty cells.
            if (before.kind == CellKind::None && rows[r][c].empty()) continue;
            out.after.push_back({cc, rr, typedCell(core, before, rows[r][c])});
        }
    }
    // right is the widest column any row reached, and the bottom is the last row, clipped to the
    // sheet.
    out.area = {col, row, right, std::min<int>(row + static_cast<int>(rows.size()) - 1, kSheetRows - 1)};
    return out;
}

}  // namespace gridmont
