#include "convert/ZipRewrite.h"

#include "common/ByteReader.h"
#include "common/Error.h"
#include "common/LittleEndian.h"
#include "common/MappedFile.h"

#include <zlib.h>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace gridmont::convert {

namespace {

// [APPNOTE] 4.3.7, 4.3.12, 4.3.16: local file header, central directory
// header, end of central directory record.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfCentral = 0x06054b50;
constexpr std::uint32_t kDataDescriptor = 0x08074b50;  // [APPNOTE] 4.3.9
constexpr std::size_t kLocalFixed = 30;
constexpr std::size_t kEndFixed = 22;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
// Edited entries are deflated for speed: they are the large sheets whose
// first compression libxlsxwriter already paid for.
constexpr int kLevel = Z_BEST_SPEED;
constexpr std::size_t kPiece = 256 * 1024;

[[noreturn]] void malformed(const std::string& detail) { throw Error("Malformed zip archive", detail); }

struct Entry {
    std::size_t central = 0;  // offset of its header in the central directory
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t local = 0;  // offset of its local header
    std::uint64_t end = 0;    // where the next entry (or the directory) starts
    ZipEntryEditor* editor = nullptr;
    // Set while copying: the entry's place and fields in the copy.
    std::uint64_t newLocal = 0;
};

struct Archive {
    std::span<const std::uint8_t> bytes;
    std::span<const std::uint8_t> directory;
    std::span<const std::uint8_t> end;  // end of central directory record, comment included
    std::vector<Entry> entries;         // in local-header order
};

// The end of central directory record: the last signature that leaves room
// for the record and its comment.
std::size_t findEnd(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kEndFixed) malformed("shorter than an end of central directory record");
    const std::size_t lowest = bytes.size() > kEndFixed + 0xFFFF ? bytes.size() - kEndFixed - 0xFFFF : 0;
    for (std::size_t at = bytes.size() - kEndFixed + 1; at-- > lowest;)
        if (loadU32(bytes.data() + at) == kEndOfCentral &&
            at + kEndFixed + loadU16(bytes.data() + at + 20) == bytes.size())
            return at;
    malformed("no end of central directory record");
}

Archive readArchive(std::span<const std::uint8_t> bytes) {
    Archive a;
    a.bytes = bytes;
    const std::size_t endAt = findEnd(bytes);
    a.end = bytes.subspan(endAt);
    ByteReader end(a.end);
    end.skip(4);
    const std::uint16_t disk = end.u16(), directoryDisk = end.u16();
    const std::uint16_t onDisk = end.u16(), count = end.u16();
    const std::uint32_t directorySize = end.u32(), directoryAt = end.u32();
    if (disk != 0 || directoryDisk != 0 || onDisk != count) malformed("spanned archive");
    if (count == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryAt == 0xFFFFFFFFu) malformed("zip64 archive");
    if (std::uint64_t{directoryAt} + directorySize > endAt) malformed("central directory past its end record");
    a.directory = bytes.subspan(directoryAt, directorySize);

    ByteReader r(a.directory);
    for (unsigned i = 0; i < count; ++i) {
        Entry e;
        e.central = r.pos();
        if (r.u32() != kCentralHeader) malformed("bad central directory header");
        r.skip(4);
        e.flags = r.u16();
        e.method = r.u16();
        r.skip(4);
        e.crc = r.u32();
        e.compressed = r.u32();
        e.size = r.u32();
        const std::uint16_t nameLength = r.u16(), extraLength = r.u16(), commentLength = r.u16();
        r.skip(8);
        e.local = r.u32();
        const auto name = r.bytes(nameLength);
        e.name.assign(name.begin(), name.end());
        r.skip(std::size_t{extraLength} + commentLength);
        if (e.compressed == 0xFFFFFFFFu || e.size == 0xFFFFFFFFu || e.local == 0xFFFFFFFFu)
            malformed("zip64 entry " + e.name);
        a.entries.push_back(std::move(e));
    }
    std::sort(a.entries.begin(), a.entries.end(), [](const Entry& x, const Entry& y) { return x.local < y.local; });
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        a.entries[i].end = i + 1 < a.entries.size() ? a.entries[i + 1].local : directoryAt;
        if (a.entries[i].end < a.entries[i].local + kLocalFixed) malformed("overlapping entries");
    }
    return a;
}

// The copy, with the position reached and a check that it stays within
// what a zip without zip64 can address.
class Output {
public:
    explicit Output(std::ostream& out) : out_(out) {}
    std::uint64_t position() const { return position_; }
    void write(const void* p, std::size_t n) {
        position_ += n;
        if (position_ >= 0xFFFFFFFFu) throw Error("Malformed zip archive", "the copy would need zip64");
        if (!out_.write(static_cast<const char*>(p), static_cast<std::streamsize>(n))) throw Error("Write failed");
    }
    void write(std::span<const std::uint8_t> bytes) { write(bytes.data(), bytes.size()); }

private:
    std::ostream& out_;
    std::uint64_t position_ = 0;
};

// Inflates `data` (or passes it through when stored) into the editor and
// deflates what the editor gives into `out`. Returns crc, compressed size
// and size of the new content.
struct Written {
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
};

Written editEntry(const Entry& e, std::span<const std::uint8_t> data, Output& out) {
    // Ending a stream that was never set up (all zero) does nothing.
    z_stream in{};
    z_stream def{};
    struct Streams {
        z_stream& a;
        z_stream& b;
        ~Streams() {
            inflateEnd(&a);
            deflateEnd(&b);
        }
    } streams{in, def};
    if (inflateInit2(&in, -MAX_WBITS) != Z_OK ||
        deflateInit2(&def, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error("Out of memory", "zlib");

    Written w;
    w.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    std::vector<unsigned char> inflated(kPiece), deflated(kPiece);
    std::string edited;
    auto emit = [&](bool finish) {
        def.next_in = reinterpret_cast<Bytef*>(edited.data());
        def.avail_in = static_cast<uInt>(edited.size());
        w.crc = static_cast<std::uint32_t>(crc32(w.crc, def.next_in, def.avail_in));
        w.size += edited.size();
        int status;
        do {
            def.next_out = deflated.data();
            def.avail_out = static_cast<uInt>(deflated.size());
            status = deflate(&def, finish ? Z_FINISH : Z_NO_FLUSH);
            const std::size_t n = deflated.size() - def.avail_out;
            out.write(deflated.data(), n);
            w.compressed += n;
        } while (def.avail_out == 0 || (finish && status != Z_STREAM_END));
        edited.clear();
    };

    if (e.method == kMethodStored) {
        for (std::size_t at = 0; at < data.size(); at += kPiece) {
            const auto piece = data.subspan(at, std::min(kPiece, data.size() - at));
            e.editor->edit({reinterpret_cast<const char*>(piece.data()), piece.size()}, false, edited);
            emit(false);
        }
    } else if (e.method == kMethodDeflated) {
        in.next_in = const_cast<Bytef*>(data.data());
        in.avail_in = static_cast<uInt>(data.size());
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            in.next_out = inflated.data();
            in.avail_out = static_cast<uInt>(inflated.size());
            status = inflate(&in, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) malformed("cannot inflate " + e.name);
            const std::size_t n = inflated.size() - in.avail_out;
            if (n == 0 && status != Z_STREAM_END) malformed("truncated entry " + e.name);
            e.editor->edit({reinterpret_cast<const char*>(inflated.data()), n}, false, edited);
            emit(false);
        }
    } else {
        malformed("entry " + e.name + " uses compression method " + std::to_string(e.method));
    }
    e.editor->edit({}, true, edited);
    emit(true);
    return w;
}

// Copies one entry, editing it when it has an editor.
void copyEntry(Entry& e, const Archive& a, Output& out) {
    e.newLocal = out.position();
    const auto raw = a.bytes.subspan(e.local, e.end - e.local);
    if (!e.editor) {
        out.write(raw);
        return;
    }
    ByteReader local(raw);
    if (local.u32() != kLocalHeader) malformed("bad local header of " + e.name);
    local.seek(26);
    const std::size_t nameLength = local.u16(), extraLength = local.u16();
    const std::size_t dataAt = kLocalFixed + nameLength + extraLength;
    if (dataAt + e.compressed > raw.size()) malformed("entry " + e.name + " runs past the next one");

    // The new header: the old one without extra field, its CRC and sizes
    // left to the data descriptor after the data.
    std::vector<std::uint8_t> header(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(kLocalFixed + nameLength));
    e.flags = static_cast<std::uint16_t>(e.flags | kFlagDataDescriptor);
    e.method = kMethodDeflated;
    storeU16(header.data() + 6, e.flags);
    storeU16(header.data() + 8, e.method);
    for (const std::size_t field : {14, 18, 22}) storeU32(header.data() + field, 0);
    storeU16(header.data() + 28, 0);
    out.write(header.data(), header.size());
    const Written w = editEntry(e, raw.subspan(dataAt, e.compressed), out);
    if (w.size >= 0xFFFFFFFFu) throw Error("Malformed zip archive", "the copy would need zip64");
    e.crc = w.crc;
    e.compressed = w.compressed;
    e.size = w.size;
    std::uint8_t descriptor[16];
    storeU32(descriptor, kDataDescriptor);
    storeU32(descriptor + 4, e.crc);
    storeU32(descriptor + 8, static_cast<std::uint32_t>(e.compressed));
    storeU32(descriptor + 12, static_cast<std::uint32_t>(e.size));
    out.write(descriptor, sizeof descriptor);
}

}  // namespace

void rewriteZip(const std::string& from, std::ostream& to, std::span<const ZipEdit> edits) {
    const MappedFile file(from);
    Archive a = readArchive(file.bytes());
    for (const ZipEdit& edit : edits) {
        auto it = std::find_if(a.entries.begin(), a.entries.end(), [&](const Entry& e) { return e.name == edit.name; });
        if (it == a.entries.end()) malformed("no entry " + edit.name);
        it->editor = edit.editor;
    }

    Output out(to);
    out.write(a.bytes.subspan(0, a.entries.empty() ? 0 : a.entries.front().local));
    for (Entry& e : a.entries) copyEntry(e, a, out);

    // The central directory in its own order, each header pointing at the
    // entry's new place and carrying its new fields.
    std::vector<const Entry*> byCentral;
    for (const Entry& e : a.entries) byCentral.push_back(&e);
    std::sort(byCentral.begin(), byCentral.end(),
              [](const Entry* x, const Entry* y) { return x->central < y->central; });
    const std::uint64_t directoryAt = out.position();
    for (std::size_t i = 0; i < byCentral.size(); ++i) {
        const Entry& e = *byCentral[i];
        const std::size_t next = i + 1 < byCentral.size() ? byCentral[i + 1]->central : a.directory.size();
        std::vector<std::uint8_t> header(a.directory.begin() + static_cast<std::ptrdiff_t>(e.central),
                                         a.directory.begin() + static_cast<std::ptrdiff_t>(next));
        storeU16(header.data() + 8, e.flags);
        storeU16(header.data() + 10, e.method);
        storeU32(header.data() + 16, e.crc);
        storeU32(header.data() + 20, static_cast<std::uint32_t>(e.compressed));
        storeU32(header.data() + 24, static_cast<std::uint32_t>(e.size));
        storeU32(header.data() + 42, static_cast<std::uint32_t>(e.newLocal));
        out.write(header.data(), header.size());
    }
    std::vector<std::uint8_t> end(a.end.begin(), a.end.end());
    storeU32(end.data() + 12, static_cast<std::uint32_t>(out.position() - directoryAt));
    storeU32(end.data() + 16, static_cast<std::uint32_t>(directoryAt));
    out.write(end.data(), end.size());
}

}  // namespace gridmont::convert
