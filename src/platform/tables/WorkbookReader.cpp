// The container, the BOF/EOF substreams and the workbook globals.
#include "biff/records/ExcelString.h"
#include "biff/records/ReaderErrors.h"
#include "biff/records/RecordIds.h"
#include "common/MappedFile.h"
#include "platform/book/CellGeometry.h"
#include "platform/book/numberformat/BuiltinFormats.h"
#include "platform/tables/BiffParse.h"
#include "platform/tables/TableError.h"
#include "storage/CompoundFile.h"

#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <unordered_set>

namespace gridmont::tables {

using namespace parse;
namespace rid = biff::rid;
namespace dt = biff::dt;

namespace parse {

Record Context::next(RecordStream& stream) const {
    Record r;
    stream.next(r);
    if (r.cut) {
        char where[64];
        std::snprintf(where, sizeof where, "record 0x%04X at offset %zu runs past the end", r.id, r.offset);
        throw TableError(TableErrc::Broken, path, where);
    }
    return r;
}

FormatClass Context::formatOfId(std::uint16_t ifmt) const {
    for (const auto& [fid, cls] : formatsById)
        if (fid == ifmt) return cls;
    return formatClass(builtinFormatKind(ifmt));
}

void Context::broken(const std::string& what) const { throw TableError(TableErrc::Broken, path, what); }

// FORMAT ([MS-XLS] 2.4.126), XF ([MS-XLS] 2.4.353) and PALETTE ([MS-XLS]
// 2.4.188), in each version's layout.
bool readStyleRecord(Context& ctx, const Record& rec) {
    ByteReader r(rec.data);
    switch (rec.id) {
    case rid::kFormat2:  // BIFF2-3: the format string only; numbered by order
    case rid::kFormat: {
        std::uint16_t ifmt;
        std::string code;
        if (rec.id == rid::kFormat2 || ctx.version == 4) {
            if (rec.id == rid::kFormat) r.skip(2);
            ifmt = static_cast<std::uint16_t>(ctx.formatsByOrder.size());
            code = ctx.byteString(r, 1);
            ctx.formatsByOrder.push_back(formatClass(FormatCode(code).kind()));
        } else {
            ifmt = r.u16();
            code = ctx.version == 8 ? biff::readLongString(r) : ctx.byteString(r, 1);
            ctx.formatsById.emplace_back(ifmt, formatClass(FormatCode(code).kind()));
        }
        if (ctx.keepLook) ctx.look.formats.push_back({ifmt, std::move(code)});
        return true;
    }
    case rid::kXf2:
    case rid::kXf3:
    case rid::kXf4: {
        std::size_t ifmt;
        if (rec.id == rid::kXf2) {
            r.skip(2);
            ifmt = r.u8() & 0x3F;
        } else {
            r.skip(1);
            ifmt = r.u8();
        }
        ctx.xfFormat.push_back(ifmt < ctx.formatsByOrder.size() ? ctx.formatsByOrder[ifmt] : FormatClass::Number);
        if (ctx.keepLook) {
            const int version = rec.id == rid::kXf2 ? 2 : rec.id == rid::kXf3 ? 3 : 4;
            ctx.look.styles.cellStyles.push_back(biff::readOldXf(rec.data, version, ctx.look.styles));
        }
        return true;
    }
    case rid::kPalette:
        if (ctx.keepLook) ctx.look.palette = biff::readPaletteColours(rec.data);
        return true;
    case rid::kXf:
        r.skip(2);
        ctx.xfFormat.push_back(ctx.formatOfId(r.u16()));
        if (ctx.keepLook)
            ctx.look.styles.cellStyles.push_back(ctx.version == 8 ? biff::readXf(rec.data, ctx.look.styles)
                                                                  : biff::readOldXf(rec.data, 5, ctx.look.styles));
        return true;
    default: return false;
    }
}

// The shared strings of a BIFF8 workbook, decoded into the workbook's strings.
void readSharedStrings(Context& ctx, const RecordStream& stream, const Record& sst) {
    try {
        const biff::SharedStrings strings = biff::readSst(sst, !stream.atEnd());
        ctx.sst.clear();
        ctx.sst.reserve(strings.size());
        std::string text;
        for (std::size_t i = 0; i < strings.size(); ++i) {
            strings.decode(i, text);
            ctx.sst.push_back(ctx.addString(text));
        }
    } catch (const biff::ReaderError& e) {
        throw TableError(TableErrc::Broken, ctx.path, std::string(e.what()) + ": " + e.detail());
    }
}

}  // namespace parse

namespace {

struct SheetEntry {
    std::string name;
    std::uint32_t offset = 0;
    bool worksheet = true;
    bool visible = true;
};

// Records every substream may hold: encryption, code page, date system.
bool readSettingRecord(Context& ctx, const Record& rec) {
    ByteReader r(rec.data);
    switch (rec.id) {
    case rid::kFilePass: throw TableError(TableErrc::Encrypted, ctx.path);
    case rid::kCodePage: {
        const std::uint16_t cp = r.u16();
        ctx.decoder.setCodePage(cp);
        ctx.book.codePage = cp;
        ctx.codePageSeen = true;
        return true;
    }
    case rid::kFont:
        // [MS-XLS] 2.4.122 FONT bCharSet (BIFF5 and later): a workbook without
        // CODEPAGE is read in the code page of its fonts' character set
        // (Test_git_issue_411: Cyrillic fonts, no CODEPAGE).
        if (ctx.version >= 5 && !ctx.codePageSeen && rec.data.size() >= 13) {
            if (const std::uint16_t cp = biff::charsetCodePage(rec.data[12])) {
                auto& counts = ctx.charsetCounts;
                auto it =
                    std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == rec.data[12]; });
                if (it == counts.end()) counts.emplace_back(rec.data[12], 1);
                else ++it->second;
                const auto best = std::max_element(counts.begin(), counts.end(),
                                                   [](const auto& a, const auto& b) { return a.second < b.second; });
                ctx.decoder.setCodePage(biff::charsetCodePage(best->first));
                ctx.book.codePage = ctx.decoder.codePage();
            }
        }
        [[fallthrough]];
    case rid::kFont3:
        if (ctx.keepLook)
            ctx.look.styles.fonts.push_back(ctx.version == 8 ? biff::readFont(rec.data)
                                                             : biff::readOldFont(rec.data, ctx.version, ctx.decoder));
        return true;
    case rid::kFontColor2:  // BIFF2: the colour of the font before it
        if (ctx.keepLook && !ctx.look.styles.fonts.empty())
            ctx.look.styles.fonts.back().color = biff::fontColour(r.u16(), 2);
        return true;
    case rid::kDateMode: ctx.book.date1904 = r.u16() == 1; return true;
    default: return false;
    }
}

// Skips a nested substream (a chart inside a worksheet) up to its EOF.
void skipSubstream(Context& ctx, RecordStream& stream) {
    int depth = 1;
    while (depth > 0 && !stream.atEnd()) {
        const Record rec = ctx.next(stream);
        if (rid::isBof(rec.id)) ++depth;
        else if (rec.id == rid::kEof) --depth;
    }
}

// The cells of one worksheet substream, from after its BOF to its EOF (or the
// end of the stream: some writers leave the last EOF out).
void readWorksheet(Context& ctx, RecordStream& stream, Worksheet& sheet) {
    ctx.pendingString = false;
    // Room for as many cells as the rest of the stream can hold (a cell
    // takes at least 6 bytes, inside a MULRK). Only what is filled costs memory;
    // growing by doubling would copy the cells several times.
    sheet.cells.reserve(std::min<std::size_t>(stream.remaining() / 6, std::size_t{kSheetRows} * kSheetColumns));
    while (!stream.atEnd()) {
        if (ctx.ticker) ctx.ticker->report(Step::Reading, stream.offset(), stream.size());
        Record rec = ctx.next(stream);
        if (rec.id == rid::kEof) break;
        if (rid::isBof(rec.id)) {
            skipSubstream(ctx, stream);
            continue;
        }
        // A text longer than one record goes on in CONTINUE records.
        rec.data = biff::joined(rec, ctx.scratch);
        if (readCellRecord(ctx, rec, sheet)) continue;
        if (ctx.keepLook && readSheetLookRecord(ctx, rec, sheet)) continue;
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
        if (out > 0 && cells[out - 1].row == cells[i].row && cells[out - 1].col == cells[i].col)
            cells[out - 1] = cells[i];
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
    if (ctx.version == 8) e.name = biff::readShortString(r, r.u8());
    else e.name = ctx.byteString(r, 1);
    return e;
}

// BIFF4 workbook BUNDLESHEET: stream position, option flags, name (8-bit count).
SheetEntry readBundleSheet(Context& ctx, const Record& rec) {
    ByteReader r(rec.data);
    SheetEntry e;
    e.offset = r.u32();
    r.u16();
    e.name = ctx.byteString(r, 1);
    return e;
}

// Workbook globals up to their EOF; returns the sheet directory.
std::vector<SheetEntry> readGlobals(Context& ctx, RecordStream& stream) {
    std::vector<SheetEntry> sheets;
    while (!stream.atEnd()) {
        Record rec = ctx.next(stream);
        if (rec.id == rid::kEof) break;
        if (rec.id == rid::kSst && ctx.version == 8) {
            readSharedStrings(ctx, stream, rec);
            continue;
        }
        rec.data = biff::joined(rec, ctx.scratch);
        if (rec.id == rid::kBoundSheet) sheets.push_back(readBoundSheet(ctx, rec));
        else if (rec.id == rid::kBundleSheet4) sheets.push_back(readBundleSheet(ctx, rec));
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
    RecordStream cursor(stream);
    if (cursor.atEnd() || !rid::isBof(cursor.peekId()))
        throw TableError(TableErrc::NotWorkbook, ctx.path, "no BOF record at the start");
    const Record bof = ctx.next(cursor);
    ByteReader r(bof.data);
    const std::uint16_t vers = r.canRead(2) ? r.u16() : 0;
    const std::uint16_t type = r.canRead(2) ? r.u16() : dt::kWorksheet;
    switch (bof.id) {
    case rid::kBof2: ctx.version = 2; break;
    case rid::kBof3: ctx.version = 3; break;
    case rid::kBof4: ctx.version = 4; break;
    default: ctx.version = vers >= 0x0600 ? 8 : 5; break;
    }
    ctx.book.biffVersion = ctx.version;
    // Kept for every version: a file the probe calls older may still hold
    // BIFF8 records (an Excel 95 "Book" stream written by another program).
    ctx.keepLook = !ctx.namesOnly;
    auto& book = ctx.book;

    if (ctx.version >= 5 && type == dt::kGlobals) {
        const auto entries = readGlobals(ctx, cursor);
        const int look = ctx.storeLook();
        for (const auto& e : entries) {
            if (!e.worksheet) continue;
            Worksheet sheet;
            sheet.name = e.name;
            sheet.visible = e.visible;
            sheet.look.look = look;
            cursor.seek(e.offset);
            if (cursor.atEnd() || !rid::isBof(cursor.peekId()))
                ctx.broken("sheet \"" + e.name + "\" does not start with BOF at offset " + std::to_string(e.offset));
            ByteReader sb(ctx.next(cursor).data);
            sb.skip(2);
            const std::uint16_t sheetType = sb.canRead(2) ? sb.u16() : dt::kWorksheet;
            if (sheetType == dt::kWorksheet && !ctx.namesOnly) readWorksheet(ctx, cursor, sheet);
            if (sheetType == dt::kWorksheet || sheetType == 0) book.worksheets.push_back(std::move(sheet));
        }
    } else if (ctx.version == 4 && type == dt::kWorkspace) {
        // BIFF4 workbook: globals, then each sheet as its own BIFF4 substream.
        const auto entries = readGlobals(ctx, cursor);
        const auto globalXf = ctx.xfFormat;
        const auto globalFormats = ctx.formatsByOrder;
        const Look globalLook = ctx.look;
        for (std::size_t next = 0; !cursor.atEnd();) {
            const Record rec = ctx.next(cursor);
            if (!rid::isBof(rec.id)) continue;
            const std::size_t i = next++;
            ByteReader sb(rec.data);
            sb.skip(2);
            const std::uint16_t sheetType = sb.canRead(2) ? sb.u16() : dt::kWorksheet;
            if (sheetType != dt::kWorksheet || ctx.namesOnly) {
                if (sheetType == dt::kWorksheet) {
                    Worksheet named;
                    named.name = i < entries.size() ? entries[i].name : "Sheet" + std::to_string(i + 1);
                    book.worksheets.push_back(std::move(named));
                }
                skipSubstream(ctx, cursor);
                continue;
            }
            Worksheet sheet;
            sheet.name = i < entries.size() ? entries[i].name : "Sheet" + std::to_string(i + 1);
            // Each sheet carries its own formats, fonts and XFs.
            ctx.xfFormat.clear();
            ctx.formatsByOrder.clear();
            ctx.look = Look{};
            ctx.attributeKeys.clear();
            readWorksheet(ctx, cursor, sheet);
            if (ctx.xfFormat.empty()) ctx.xfFormat = globalXf;
            if (ctx.look.styles.cellStyles.empty() && ctx.look.attributeStyles.empty()) ctx.look = globalLook;
            sheet.look.look = ctx.storeLook();
            book.worksheets.push_back(std::move(sheet));
            ctx.xfFormat = globalXf;
            ctx.formatsByOrder = globalFormats;
            ctx.look = globalLook;
        }
    } else if (type == dt::kWorksheet || ctx.version <= 4) {
        Worksheet sheet;
        sheet.name = baseName(ctx.path);
        if (type == dt::kWorksheet && !ctx.namesOnly) readWorksheet(ctx, cursor, sheet);
        sheet.look.look = ctx.storeLook();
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
        for (int n = 1; !used.insert(lower(sheet.name = base + std::to_string(n))).second; ++n) {}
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
            // Names in any letter case ("WORKBOOK" too), as the container compares them.
            const storage::DirEntry* entry = cf->findRootEntry("Workbook");
            if (!entry) entry = cf->findRootEntry("Book");
            if (!entry || entry->kind != storage::EntryKind::Stream)
                throw TableError(TableErrc::NotWorkbook, path, "no \"Workbook\" or \"Book\" stream");
            // A stream laid out in one piece is parsed in place; others are copied.
            if (const auto inPlace = cf->contiguousStream(*entry)) {
                readStream(ctx, *inPlace);
            } else {
                const auto stream = cf->readStream(*entry);
                if (!stream)
                    throw TableError(TableErrc::Broken, path,
                                     "the \"" + entry->name + "\" stream's sector chain is broken");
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
        ::madvise(reinterpret_cast<void*>(begin),
                  bytes.size() + (reinterpret_cast<std::uintptr_t>(bytes.data()) - begin), MADV_POPULATE_READ);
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
