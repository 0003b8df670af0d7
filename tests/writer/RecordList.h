// Reads a workbook stream back as a list of records, so the writer's tests
// state their expectations record by record and a failure names the first
// record that differs (index, name, offset) instead of a byte position.
#pragma once

#include "common/LittleEndian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace gridmont::biff::test {

// One record as read back from a stream: its 16-bit id, the payload that follows the 4-byte
// header, and the header's position. The accessors take byte offsets into the payload, not into
// the stream.
struct Rec {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> data;
    std::size_t offset = 0;  // of the record header in the stream

    std::uint16_t u16(std::size_t at) const { return loadU16(data.data() + at); }
    std::uint32_t u32(std::size_t at) const { return loadU32(data.data() + at); }
    double f64(std::size_t at) const {
        std::uint64_t bits = 0;
        // The bytes are shifted in from the highest down, so byte at+7 ends up in the top bits and
        // byte at in the lowest. This is the little-endian order the payload stores a double in.
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | data[at + static_cast<std::size_t>(i)];
        double d;
        // memcpy carries the bit pattern over unchanged, so values such as -0.0 and denormals read
        // back exactly.
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
};

// Gives the names that expectations are written in. Any id not listed reads as "?", so an
// expectation can only name a listed record.
inline const char* recordName(std::uint16_t id) {
    switch (id) {
    case 0x0809: return "BOF";
    case 0x000A: return "EOF";
    case 0x013D: return "TABID";
    case 0x003D: return "WINDOW1";
    case 0x0022: return "DATEMODE";
    case 0x0031: return "FONT";
    case 0x041E: return "FORMAT";
    case 0x00E0: return "XF";
    case 0x0092: return "PALETTE";
    case 0x0293: return "STYLE";
    case 0x0085: return "BOUNDSHEET";
    case 0x01AE: return "SUPBOOK";
    case 0x0017: return "EXTERNSHEET";
    case 0x0012: return "PROTECT";
    case 0x0018: return "NAME";
    case 0x00FC: return "SST";
    case 0x003C: return "CONTINUE";
    case 0x00FF: return "EXTSST";
    case 0x020B: return "INDEX";
    case 0x0200: return "DIMENSIONS";
    case 0x023E: return "WINDOW2";
    case 0x000F: return "REFMODE";
    case 0x0055: return "DEFCOLWIDTH";
    case 0x0099: return "STANDARDWIDTH";
    case 0x0225: return "DEFAULTROWHEIGHT";
    case 0x007D: return "COLINFO";
    case 0x0208: return "ROW";
    case 0x0201: return "BLANK";
    case 0x0203: return "NUMBER";
    case 0x0204: return "LABEL";
    case 0x00FD: return "LABELSST";
    case 0x0205: return "BOOLERR";
    case 0x0006: return "FORMULA";
    case 0x0207: return "STRING";
    case 0x00E5: return "MERGEDCELLS";
    default: return "?";
    }
}

// Splits the stream header by header. Each header is a 16-bit id and a 16-bit payload length,
// followed by that many bytes. Example: 09 08 10 00 followed by 16 bytes gives one BOF with 16
// bytes of data, and the next header is read at 20.
inline std::vector<Rec> parseRecords(const std::string& stream) {
    std::vector<Rec> out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(stream.data());
    std::size_t at = 0;
    // A tail shorter than 4 bytes cannot hold a header, so it ends the loop and is reported as
    // trailing bytes.
    while (at + 4 <= stream.size()) {
        Rec r;
        r.id = loadU16(p + at);
        const std::size_t len = loadU16(p + at + 2);
        r.offset = at;
        // A length that runs past the end adds a non-fatal failure and keeps the records read so
        // far. Because at is not advanced, the trailing-bytes report below fires as well.
        if (at + 4 + len > stream.size()) {
            ADD_FAILURE() << "record at " << at << " runs past the end of the stream";
            break;
        }
        r.data.assign(p + at + 4, p + at + 4 + len);
        out.push_back(std::move(r));
        at += 4 + len;
    }
    if (at != stream.size()) ADD_FAILURE() << "stream has " << stream.size() - at << " trailing bytes";
    return out;
}

// An expected record: its name and data length (-1: any length).
struct Expect {
    const char* name;
    // -1 turns the length check off; sameSequence compares the length only when it is zero or
    // more.
    int length = -1;
};

// Compares record names and lengths; reports the first that differs.
inline ::testing::AssertionResult sameSequence(const std::vector<Rec>& actual, const std::vector<Expect>& expected) {
    // The common prefix is checked first, so a mismatch inside it is reported with its index and
    // offset before any difference in count.
    const std::size_t n = std::min(actual.size(), expected.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Rec& r = actual[i];
        const Expect& e = expected[i];
        // Names are compared as text via recordName, so an id missing from that table never
        // matches a named expectation.
        if (std::string(recordName(r.id)) != e.name ||
            (e.length >= 0 && r.data.size() != static_cast<std::size_t>(e.length)))
            return ::testing::AssertionFailure()
                   << "record " << i << " at offset " << r.offset << ": got " << recordName(r.id) << " (0x" << std::hex
                   << r.id << std::dec << ", length " << r.data.size() << "), expected " << e.name << " (length "
                   << e.length << ")";
    }
    // Reached only when the prefix matched. If the actual list is longer, its first surplus record
    // is named: 9 records against 8 expected names record 8.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "got " << actual.size() << " records, expected " << expected.size()
               << (actual.size() > n ? std::string(", first extra: ") + recordName(actual[n].id) : std::string());
    return ::testing::AssertionSuccess();
}

// Records with the given id.
inline std::vector<Rec> only(const std::vector<Rec>& all, std::uint16_t id) {
    std::vector<Rec> out;
    for (const Rec& r : all)
        if (r.id == id) out.push_back(r);
    return out;
}

// Expectation list helper: `count` copies of one record.
inline void repeat(std::vector<Expect>& v, Expect e, int count) {
    // A count of zero or less appends nothing.
    for (int i = 0; i < count; ++i) v.push_back(e);
}

}  // namespace gridmont::biff::test
