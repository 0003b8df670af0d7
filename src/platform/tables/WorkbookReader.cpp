// The container, the BOF/EOF substreams and the workbook globals.
#include "common/MappedFile.h"
#include "platform/tables/BiffParse.h"
#include "platform/tables/TableError.h"
#include "storage/CompoundFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>
#include <optional>
#include <unordered_set>

namespace gridmont::tables {

using namespace biff;

namespace biff {

Record RecordCursor::next() {
    if (pos_ + 4 > stream_.size())
        throw TableError(TableErrc::Broken, path_, "record header at offset " + std::to_string(pos_) + " is cut off");
    Record r;
    r.offset = pos_;
    r.id = static_cast<std::uint16_t>(stream_[pos_] | (stream_[pos_ + 1] << 8));
    const std::size_t len = stream_[pos_ + 2] | (stream_[pos_ + 3] << 8);
    if (len > stream_.size() - pos_ - 4) {
        char where[64];
        std::snprintf(where, sizeof where, "record 0x%04X at offset %zu runs past the end", r.id, pos_);
        throw TableError(TableErrc::Broken, path_, where);
    }
    r.data = stream_.subspan(pos_ + 4, len);
    pos_ += 4 + len;
    return r;
}

std::uint16_t RecordCursor::peekId() const {
    if (pos_ + 4 > stream_.size()) return 0xFFFF;
    return static_cast<std::uint16_t>(stream_[pos_] | (stream_[pos_ + 1] << 8));
}

FormatClass Context::formatOfId(std::uint16_t ifmt) const {
    for (const auto& [fid, cls] : formatsById)
        if (fid == ifmt) return cls;
    return classifyBuiltinFormat(ifmt);
}

void Context::broken(const std::string& what) const { throw TableError(TableErrc::Broken, path, what); }

// FORMAT ([MS-XLS] 2.4.126) and XF ([MS-XLS] 2.4.353), in each version's layout.
bool readStyleRecord(Context& ctx, const Record& rec) {
    ByteReader r(rec.data);
    switch (rec.id) {
    case id::FORMAT2:  // BIFF2-3: the format string only; numbered by order
        ctx.formatsByOrder.push_back(classifyFormatCode(readByteString(ctx, r, 1)));
        return true;
    case id::FORMAT:
        if (ctx.version == 4) {
            r.skip(2);
            ctx.formatsByOrder.push_back(classifyFormatCode(readByteString(ctx, r, 1)));
        } else {
            const std::uint16_t ifmt = r.u16();
            const std::string code = ctx.version == 8 ? readUnicodeString(r, true) : readByteString(ctx, r, 1);
            ctx.formatsById.emplace_back(ifmt, classifyFormatCode(code));
        }
        return true;
    case id::XF2:
    case id::XF3:
    case id::XF4: {
        std::size_t ifmt;
        if (rec.id == id::XF2) {
            r.skip(2);
            ifmt = r.u8() & 0x3F;
        } else {
            r.skip(1);
            ifmt = r.u8();
        }
        ctx.xfFormat.push_back(ifmt < ctx.formatsByOrder.size() ? ctx.formatsByOrder[ifmt] : FormatClass::Number);
        return true;
    }
    case id::XF5:
        r.skip(2);
        ctx.xfFormat.push_back(ctx.formatOfId(r.u16()));
        return true;
    default:
        return false;
    }
}

}  // namespace biff

namespace {

struct SheetEntry {
    std::string name;
    std::uint32_t offset = 0;
    bool worksheet = true;
    bool visible = true;
};

// The Windows code page of a font character set; 0 for ANSI, default, symbol
// and unknown sets.
std::uint16_t charsetCodePage(std::uint8_t charset) {
    static constexpr std::pair<std::uint8_t, std::uint16_t> kSets[] = {
        {128, 932}, {129, 949}, {130, 1361}, {134, 936}, {136, 950}, {161, 1253}, {162, 1254},
        {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250}};
    for (const auto& [set, cp] : kSets)
        if (set == charset) return cp;
    return 0;
}

// Records every substream may hold: encryption, code page, date system.
bool readSettingRecord(Context& ctx, const Record& rec) {
    ByteReader r(rec.data);
    switch (rec.id) {
    case id::FILEPASS:
        throw TableError(TableErrc::Encrypted, ctx.path);
    case id::CODEPAGE: {
        const std::uint16_t cp = r.u16();
        ctx.decoder.setCodePage(cp);
        ctx.book.codePage = cp;
        ctx.codePageSeen = true;
        return true;
    }
    case id::FONT:
        // [MS-XLS] 2.4.122 FONT bCharSet (BIFF5 and later): a workbook without
        // CODEPAGE is read in the code page of its fonts' character set
        // (Test_git_issue_411: Cyrillic fonts, no CODEPAGE).
        if (ctx.version >= 5 && !ctx.codePageSeen && rec.data.size() >= 13) {
            if (const std::uint16_t cp = charsetCodePage(rec.data[12])) {
                auto& counts = ctx.charsetCounts;
                auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == rec.data[12]; });
                if (it == counts.end()) counts.emplace_back(rec.data[12], 1);
                else ++it->second;
                const auto best = std::max_element(counts.begin(), counts.end(),
                                                   [](const auto& a, const auto& b) { return a.second < b.second; });
                ctx.decoder.setCodePage(charsetCodePage(best->first));
                ctx.book.codePage = ctx.decoder.codePage();
            }
        }
        return true;
    case id::DATEMODE:
        ctx.book.date1904 = r.u16() == 1;
        return true;
    default:
        return false;
    }
}

// Skips a nested substream (a chart inside a worksheet) up to its EOF.
void skipSubstream(RecordCursor& cursor) {
    int depth = 1;
    while (depth > 0 && !cursor.atEnd()) {
        const Record rec = cursor.next();
        if (rec.id == id::BOF || rec.id == id::BOF2 || rec.id == id::BOF3 || rec.id == id::BOF4) ++depth;
        else if (rec.id == id::EOF_) --depth;
    }
}

bool isBof(std::uint16_t rid) {
    return rid == id::BOF || rid == id::BOF2 || rid == id::BOF3 || rid == id::BOF4;
}

// The cells of one worksheet substream, from after its BOF to its EOF (or the
// end of the stream: some writers leave the last EOF out).
void readWorksheet(Context& ctx, RecordCursor& cursor, Worksheet& sheet) {
    ctx.pendingString = false;
    // Room for as many cells as the rest of the stream can hold (a cell
    // takes at least 6 bytes, inside a MULRK). Only what is filled costs memory;
    // growing by doubling would copy the cells several times.
    sheet.cells.reserve(std::min<std::size_t>(cursor.remaining() / 6, std::size_t{65536} * 256));
    const std::size_t streamSize = cursor.pos() + cursor.remaining();
    while (!cursor.atEnd()) {
        if (ctx.ticker) ctx.ticker->report(Step::Reading, cursor.pos(), streamSize);
        const Record rec = cursor.next();
        if (rec.id == id::EOF_) break;
        if (isBof(rec.id)) {
            skipSubstream(cursor);
            continue;
        }
        if (rec.id == id::LABEL && ctx.version < 8 && cursor.peekId() == id::CONTINUE) {
            // A BIFF3-5 text longer than one record goes on in CONTINUE records.
            std::vector<std::uint8_t> joined(rec.data.begin(), rec.data.end());
            while (cursor.peekId() == id::CONTINUE) {
                const auto more = cursor.next().data;
                joined.insert(joined.end(), more.begin(), more.end());
            }
            readCellRecord(ctx, Record{rec.id, rec.offset, joined}, sheet);
            continue;
        }
        if (readCellRecord(ctx, rec, sheet)) continue;
        if (ctx.version <= 4 && readStyleRecord(ctx, rec)) continue;
        readSettingRecord(ctx, rec);
    }
    auto& cells = sheet.cells;
    const auto before = [](const CellRecord& a, const CellRecord& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    };
    if (!std::is_sorted(cells.begin(), cells.end(), before)) std::stable_sort(cells.begin(), cells.end(), before);
    // A cell written twice keeps its last value.
    std::size_t out = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (out > 0 && cells[out - 1].row == cells[i].row && cells[out - 1].col == cells[i].col) cells[out - 1] = cells[i];
        else cells[out++] = cells[i];
    }
    cells.resize(out);
}

// BOUNDSHEET ([MS-XLS] 2.4.28): lbPlyPos, hsState, dt, stName.
SheetEntry readBoundSheet(Context& ctx, const Record& rec) {
    ByteReader r(rec.data);
    SheetEntry e;
    e.offset = r.u32();
    e.visible = (r.u8() & 0x03) == 0;  // hsState: 1 hidden, 2 very hidden
    e.worksheet = r.u8() == 0;
    e.name = ctx.version == 8 ? readUnicodeString(r, false) : readByteString(ctx, r, 1);
    return e;
}

// BIFF4 workbook BUNDLESHEET: stream position, option flags, name (8-bit count).
SheetEntry readBundleSheet(Context& ctx, const Record& rec) {
    ByteReader r(rec.data);
    SheetEntry e;
    e.offset = r.u32();
    r.u16();
    e.name = readByteString(ctx, r, 1);
    return e;
}

// Workbook globals up to their EOF; returns the sheet directory.
std::vector<SheetEntry> readGlobals(Context& ctx, RecordCursor& cursor) {
    std::vector<SheetEntry> sheets;
    while (!cursor.atEnd()) {
        const Record rec = cursor.next();
        if (rec.id == id::EOF_) break;
        if (rec.id == id::SST && ctx.version == 8) readSst(ctx, cursor, rec);
        else if (rec.id == id::BOUNDSHEET) sheets.push_back(readBoundSheet(ctx, rec));
        else if (rec.id == id::BUNDLESHEET4) sheets.push_back(readBundleSheet(ctx, rec));
        else if (!readStyleRecord(ctx, rec)) readSettingRecord(ctx, rec);
    }
    return sheets;
}

std::string baseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    // The table's name is ours to make; a "]" in it would stop every query.
    for (auto& c : name)
        if (c == ']') c = ')';
    return name;
}

void readStream(Context& ctx, std::span<const std::uint8_t> stream) {
    RecordCursor cursor(stream, ctx.path);
    if (cursor.atEnd() || !isBof(cursor.peekId()))
        throw TableError(TableErrc::NotWorkbook, ctx.path, "no BOF record at the start");
    const Record bof = cursor.next();
    ByteReader r(bof.data);
    const std::uint16_t vers = r.canRead(2) ? r.u16() : 0;
    const std::uint16_t type = r.canRead(2) ? r.u16() : dt::Worksheet;
    switch (bof.id) {
    case id::BOF2: ctx.version = 2; break;
    case id::BOF3: ctx.version = 3; break;
    case id::BOF4: ctx.version = 4; break;
    default: ctx.version = vers >= 0x0600 ? 8 : 5; break;
    }
    ctx.book.biffVersion = ctx.version;
    auto& book = ctx.book;

    if (ctx.version >= 5 && type == dt::Globals) {
        for (const auto& e : readGlobals(ctx, cursor)) {
            if (!e.worksheet) continue;
            Worksheet sheet;
            sheet.name = e.name;
            sheet.visible = e.visible;
            cursor.seek(e.offset);
            if (cursor.atEnd() || !isBof(cursor.peekId()))
                ctx.broken("sheet \"" + e.name + "\" does not start with BOF at offset " + std::to_string(e.offset));
            ByteReader sb(cursor.next().data);
            sb.skip(2);
            const std::uint16_t sheetType = sb.canRead(2) ? sb.u16() : dt::Worksheet;
            if (sheetType == dt::Worksheet && !ctx.namesOnly) readWorksheet(ctx, cursor, sheet);
            if (sheetType == dt::Worksheet || sheetType == 0) book.worksheets.push_back(std::move(sheet));
        }
    } else if (ctx.version == 4 && type == dt::Workspace) {
        // BIFF4 workbook: globals, then each sheet as its own BIFF4 substream.
        const auto entries = readGlobals(ctx, cursor);
        const auto globalXf = ctx.xfFormat;
        const auto globalFormats = ctx.formatsByOrder;
        for (std::size_t next = 0; !cursor.atEnd();) {
            const Record rec = cursor.next();
            if (!isBof(rec.id)) continue;
            const std::size_t i = next++;
            ByteReader sb(rec.data);
            sb.skip(2);
            const std::uint16_t sheetType = sb.canRead(2) ? sb.u16() : dt::Worksheet;
            if (sheetType != dt::Worksheet || ctx.namesOnly) {
                if (sheetType == dt::Worksheet) {
                    Worksheet named;
                    named.name = i < entries.size() ? entries[i].name : "Sheet" + std::to_string(i + 1);
                    book.worksheets.push_back(std::move(named));
                }
                skipSubstream(cursor);
                continue;
            }
            Worksheet sheet;
            sheet.name = i < entries.size() ? entries[i].name : "Sheet" + std::to_string(i + 1);
            // Each sheet carries its own formats and XFs.
            ctx.xfFormat.clear();
            ctx.formatsByOrder.clear();
            readWorksheet(ctx, cursor, sheet);
            if (ctx.xfFormat.empty()) ctx.xfFormat = globalXf;
            book.worksheets.push_back(std::move(sheet));
            ctx.xfFormat = globalXf;
            ctx.formatsByOrder = globalFormats;
        }
    } else if (type == dt::Worksheet || ctx.version <= 4) {
        Worksheet sheet;
        sheet.name = baseName(ctx.path);
        if (type == dt::Worksheet && !ctx.namesOnly) readWorksheet(ctx, cursor, sheet);
        book.worksheets.push_back(std::move(sheet));
    }
}

// Table names must differ without regard to case, as SQL names do: a sheet
// whose name repeats an earlier one's takes the lowest numeric suffix that
// makes it unique ("Dup", "dup1"), as repeated column headings do.
void makeNamesUnique(std::vector<Worksheet>& sheets) {
    const auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    std::unordered_set<std::string> used;
    for (Worksheet& sheet : sheets) {
        if (used.insert(lower(sheet.name)).second) continue;
        const std::string base = sheet.name;
        for (int n = 1; !used.insert(lower(sheet.name = base + std::to_string(n))).second; ++n) {
        }
    }
}

}  // namespace

Workbook readWorkbook(std::span<const std::uint8_t> bytes, const std::string& path, ReadMode mode,
                      const Progress* progress) {
    Workbook book;
    book.path = path;
    Context ctx(book, path);
    ctx.namesOnly = mode == ReadMode::NamesOnly;
    ProgressTicker ticker(progress);
    if (ticker.active()) {
        ticker.start(Step::Reading);
        ctx.ticker = &ticker;
    }
    try {
        if (storage::CompoundFile::hasSignature(bytes)) {
            std::string why;
            auto cf = storage::CompoundFile::open(bytes, &why);
            if (!cf) throw TableError(TableErrc::Broken, path, why);
            const storage::DirEntry* entry = cf->findRootEntry("Workbook");
            if (!entry) entry = cf->findRootEntry("Book");
            if (!entry)
                for (const auto& e : cf->rootEntries())
                    if (e.kind == storage::EntryKind::Stream && (e.name.size() == 4 || e.name.size() == 8)) {
                        std::string lower;
                        for (char c : e.name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
                        if (lower == "book" || lower == "workbook") entry = &e;
                    }
            if (!entry || entry->kind != storage::EntryKind::Stream)
                throw TableError(TableErrc::NotWorkbook, path, "no \"Workbook\" or \"Book\" stream");
            // A stream laid out in one piece is parsed in place; others are copied.
            if (const auto inPlace = cf->contiguousStream(*entry)) {
                readStream(ctx, *inPlace);
            } else {
                const auto stream = cf->readStream(*entry);
                if (!stream)
                    throw TableError(TableErrc::Broken, path, "the \"" + entry->name + "\" stream's sector chain is broken");
                readStream(ctx, *stream);
            }
        } else {
            readStream(ctx, bytes);
        }
        makeNamesUnique(book.worksheets);
    } catch (const ReadPastEnd& e) {
        throw TableError(TableErrc::Broken, path, std::string("a record is shorter than its fields: ") + e.what());
    } catch (const std::bad_alloc&) {
        throw TableError(TableErrc::Broken, path, "a size field asks for more memory than the file can justify");
    }
    return book;
}

Workbook readWorkbook(const std::string& path, ReadMode mode, const Progress* progress) {
    std::optional<MappedFile> file;
    try {
        file.emplace(path, MappedFile::Access::Whole);
    } catch (const Error& e) {
        throw TableError(TableErrc::CannotOpen, path, e.what());
    }
    // Every page of the file is about to be read: map them in one call
    // instead of one fault each (a hint; older kernels ignore it).
    const auto bytes = file->bytes();
    if (mode == ReadMode::Values && bytes.size() >= (1u << 20)) {
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data()) & ~(page - 1);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the page-aligned start of the mapping
        ::madvise(reinterpret_cast<void*>(begin), bytes.size() + (reinterpret_cast<std::uintptr_t>(bytes.data()) - begin),
                  MADV_POPULATE_READ);
    }
    Workbook book = readWorkbook(bytes, path, mode, progress);
    try {
        file->throwIfChanged();
    } catch (const Error& e) {
        throw TableError(TableErrc::CannotOpen, path, e.what());
    }
    return book;
}

}  // namespace gridmont::tables
