// Assembles small BIFF2 to BIFF8 workbook streams byte by byte, so each test
// shows exactly which records its file holds.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace gridmont::tables::test {

using Bytes = std::vector<std::uint8_t>;

class BiffBuilder {
public:
    explicit BiffBuilder(int version) : version_(version) {}
    std::set<std::string> hidden;  // sheets workbook() marks hidden
    int version() const { return version_; }
    Bytes& bytes() { return out_; }

    void record(std::uint16_t id, const Bytes& data) {
        u16(out_, id);
        u16(out_, static_cast<std::uint16_t>(data.size()));
        out_.insert(out_.end(), data.begin(), data.end());
    }

    // BOF of this version with substream type dt (0x05 globals, 0x10 sheet, 0x100 BIFF4 workbook).
    void bof(std::uint16_t dt) {
        Bytes d;
        switch (version_) {
        case 2:
            u16(d, 2);
            u16(d, dt);
            record(0x0009, d);
            break;
        case 3:
            u16(d, 3);
            u16(d, dt);
            u16(d, 0);
            record(0x0209, d);
            break;
        case 4:
            u16(d, 4);
            u16(d, dt);
            u16(d, 0);
            record(0x0409, d);
            break;
        default:
            u16(d, version_ == 8 ? 0x0600 : 0x0500);
            u16(d, dt);
            for (int i = 0; i < (version_ == 8 ? 12 : 4); ++i) d.push_back(0);
            record(0x0809, d);
        }
    }
    void eof() { record(0x000A, {}); }
    void codePage(std::uint16_t cp) {
        Bytes d;
        u16(d, cp);
        record(0x0042, d);
    }
    void dateMode1904() {
        Bytes d;
        u16(d, 1);
        record(0x0022, d);
    }
    void filePass() { record(0x002F, Bytes{0, 0, 0, 0}); }

    // FORMAT: BIFF2-4 numbered by order, BIFF5/8 with its id.
    void format(std::uint16_t id, const std::string& code) {
        Bytes d;
        if (version_ <= 3) {
            str8(d, code);
            record(0x001E, d);
        } else if (version_ == 4) {
            u16(d, 0);
            str8(d, code);
            record(0x041E, d);
        } else {
            u16(d, id);
            if (version_ == 8) ustr16(d, code);
            else str8(d, code);
            record(0x041E, d);
        }
    }
    // XF pointing at a number format (BIFF2-4: the FORMAT's position; BIFF5/8: its id).
    void xf(std::uint16_t ifmt) {
        Bytes d;
        switch (version_) {
        case 2:
            d = {0, 0, static_cast<std::uint8_t>(ifmt & 0x3F), 0};
            record(0x0043, d);
            break;
        case 3:
            d = {0, static_cast<std::uint8_t>(ifmt), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            record(0x0243, d);
            break;
        case 4:
            d = {0, static_cast<std::uint8_t>(ifmt), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            record(0x0443, d);
            break;
        default:
            u16(d, 0);
            u16(d, ifmt);
            d.resize(version_ == 8 ? 20 : 16, 0);
            record(0x00E0, d);
        }
    }

    // FONT of BIFF2 or BIFF5: height in twips, bold, face name.
    // BIFF5: `colour` is its colour index (0x7FFF: the window text).
    void font(std::uint16_t twips, bool bold, const std::string& name, std::uint16_t colour = 0x7FFF) {
        Bytes d;
        u16(d, twips);
        if (version_ == 2) {
            u16(d, bold ? 0x01 : 0x00);
        } else {
            u16(d, 0);  // options
            u16(d, colour);
            u16(d, bold ? 700 : 400);
            u16(d, 0);       // escapement
            d.push_back(0);  // underline
            d.push_back(0);  // family
            d.push_back(0);  // character set
            d.push_back(0);
        }
        str8(d, name);
        record(0x0031, d);
    }
    // BIFF5 XF with a font, a number format and a horizontal alignment.
    void xf5(std::uint16_t font, std::uint16_t ifmt, std::uint8_t horizontal) {
        Bytes d;
        u16(d, font);
        u16(d, ifmt);
        u16(d, 0x0001);  // locked
        d.push_back(horizontal);
        d.resize(16, 0);
        record(0x00E0, d);
    }
    // An XF of BIFF3, BIFF4 or BIFF5 with its alignment, fill and borders:
    // every side the same line style and colour. Colour indexes are BIFF's
    // (8 and up address the palette). What a version cannot store (BIFF3:
    // vertical alignment and orientation) is left out.
    struct XfLook {
        std::uint16_t font = 0, format = 0;
        std::uint8_t horizontal = 0, vertical = 2, orientation = 0;  // orientation: 0..3
        bool wrap = false;
        std::uint8_t pattern = 0, patternColour = 8, backColour = 9;
        std::uint8_t border = 0, borderColour = 8;  // line style 0..7
    };
    void xfLook(const XfLook& x) {
        Bytes d;
        const auto area =
            static_cast<std::uint16_t>(x.pattern | (x.patternColour & 0x1F) << 6 | (x.backColour & 0x1F) << 11);
        const std::uint8_t side = static_cast<std::uint8_t>(x.border | (x.borderColour & 0x1F) << 3);
        if (version_ == 3) {
            d = {static_cast<std::uint8_t>(x.font), static_cast<std::uint8_t>(x.format), 0x01, 0};
            u16(d, static_cast<std::uint16_t>(x.horizontal | (x.wrap ? 0x08 : 0)));
            u16(d, area);
            d.insert(d.end(), 4, side);  // top, left, bottom, right
            record(0x0243, d);
            return;
        }
        const auto align = static_cast<std::uint8_t>(x.horizontal | (x.wrap ? 0x08 : 0) | x.vertical << 4);
        if (version_ == 4) {
            d = {static_cast<std::uint8_t>(x.font), static_cast<std::uint8_t>(x.format)};
            u16(d, 0x0001);
            d.push_back(static_cast<std::uint8_t>(align | x.orientation << 6));
            d.push_back(0);
            u16(d, area);
            d.insert(d.end(), 4, side);
            record(0x0443, d);
            return;
        }
        u16(d, x.font);
        u16(d, x.format);
        u16(d, 0x0001);
        d.push_back(align);
        d.push_back(x.orientation);
        const std::uint32_t c = x.borderColour & 0x7Fu, s = x.border & 0x07u;
        u32(d, (x.patternColour & 0x7Fu) | (x.backColour & 0x7Fu) << 7 | (x.pattern & 0x3Fu) << 16 | s << 22 | c << 25);
        u32(d, s | s << 3 | s << 6 | c << 9 | c << 16 | c << 23);
        record(0x00E0, d);
    }
    // FONT of BIFF3 or BIFF4 (0x0231, with its colour index).
    void font34(std::uint16_t twips, std::uint16_t colour, const std::string& name) {
        Bytes d;
        u16(d, twips);
        u16(d, 0);
        u16(d, colour);
        str8(d, name);
        record(0x0231, d);
    }
    // PALETTE: colours 0x00BBGGRR for the indexes from 8 on.
    void palette(const std::vector<std::uint32_t>& colours) {
        Bytes d;
        u16(d, static_cast<std::uint16_t>(colours.size()));
        for (const std::uint32_t c : colours) u32(d, c);
        record(0x0092, d);
    }
    // Column widths in 1/256 of a character: COLINFO (BIFF3+), COLWIDTH (BIFF2).
    void columnWidth(std::uint8_t first, std::uint8_t last, std::uint16_t width, bool hide = false) {
        Bytes d;
        if (version_ == 2) {
            d = {first, last};
            u16(d, width);
            record(0x0024, d);
            return;
        }
        u16(d, first);
        u16(d, last);
        u16(d, width);
        u16(d, 0);
        u16(d, hide ? 1 : 0);
        u16(d, 0);
        record(0x007D, d);
    }
    // ROW with a height in twips set by hand, or hidden (BIFF3+).
    void row(std::uint16_t r, std::uint16_t twips, bool hide = false) {
        Bytes d;
        u16(d, r);
        u16(d, 0);
        u16(d, 1);
        if (version_ == 2) {
            u16(d, twips);  // bit 15 clear: not the default height
            d.resize(13, 0);
            record(0x0008, d);
            return;
        }
        u16(d, twips);
        u32(d, 0);
        u32(d, 0x0100 | 0x40 | (hide ? 0x20 : 0));
        record(0x0208, d);
    }
    // MERGEDCELLS with one range (inclusive).
    void merge(std::uint16_t top, std::uint16_t bottom, std::uint16_t left, std::uint16_t right) {
        Bytes d;
        u16(d, 1);
        u16(d, top);
        u16(d, bottom);
        u16(d, left);
        u16(d, right);
        record(0x00E5, d);
    }

    // Cells. `xf` is the XF index (BIFF2: the FORMAT position, kept in the
    // cell's attribute bytes).
    void number(std::uint16_t row, std::uint16_t col, double v, std::uint16_t xf = 0) {
        Bytes d = header(row, col, xf);
        f64(d, v);
        record(version_ == 2 ? 0x0003 : 0x0203, d);
    }
    void label(std::uint16_t row, std::uint16_t col, const std::string& text, std::uint16_t xf = 0) {
        Bytes d = header(row, col, xf);
        if (version_ == 2) str8(d, text);
        else if (version_ == 8) ustr16(d, text);
        else {
            u16(d, static_cast<std::uint16_t>(text.size()));
            d.insert(d.end(), text.begin(), text.end());
        }
        record(version_ == 2 ? 0x0004 : 0x0204, d);
    }
    // A styled cell without a value: BLANK (BIFF2: `xf` as in number()).
    void blank(std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
        record(version_ == 2 ? 0x0001 : 0x0201, header(row, col, xf));
    }
    // MULBLANK (BIFF5+): blanks from column `first` on, one XF each.
    void mulBlank(std::uint16_t row, std::uint16_t first, const std::vector<std::uint16_t>& xfs) {
        Bytes d;
        u16(d, row);
        u16(d, first);
        for (const std::uint16_t xf : xfs) u16(d, xf);
        u16(d, static_cast<std::uint16_t>(first + xfs.size() - 1));
        record(0x00BE, d);
    }
    void boolErr(std::uint16_t row, std::uint16_t col, std::uint8_t value, bool isError) {
        Bytes d = header(row, col, 0);
        d.push_back(value);
        d.push_back(isError ? 1 : 0);
        record(version_ == 2 ? 0x0005 : 0x0205, d);
    }
    void rk(std::uint16_t row, std::uint16_t col, std::uint32_t rk, std::uint16_t xf = 0) {
        Bytes d = header(row, col, xf);
        u32(d, rk);
        record(0x027E, d);
    }
    // FORMULA with a cached number, or with special result bytes (type in
    // byte 0, value in byte 2, 0xFFFF in bytes 6-7).
    void formulaNumber(std::uint16_t row, std::uint16_t col, double v, std::uint16_t xf = 0) {
        Bytes d = header(row, col, xf);
        f64(d, v);
        formulaTail(d);
    }
    void formulaSpecial(std::uint16_t row, std::uint16_t col, std::uint8_t type, std::uint8_t value) {
        Bytes d = header(row, col, 0);
        Bytes res = {type, 0, value, 0, 0, 0, 0xFF, 0xFF};
        d.insert(d.end(), res.begin(), res.end());
        formulaTail(d);
    }
    void string(const std::string& text) {
        Bytes d;
        if (version_ == 2) str8(d, text);
        else if (version_ == 8) ustr16(d, text);
        else {
            u16(d, static_cast<std::uint16_t>(text.size()));
            d.insert(d.end(), text.begin(), text.end());
        }
        record(version_ == 2 ? 0x0007 : 0x0207, d);
    }

    // A BIFF5/BIFF8 workbook: globals (with `globals` adding records before
    // the sheet directory), BOUNDSHEET per sheet, then each sheet substream;
    // BOUNDSHEET offsets are patched once the sheets are placed.
    using SheetFn = std::function<void(BiffBuilder&)>;
    void workbook(const std::vector<std::pair<std::string, SheetFn>>& sheets, const SheetFn& globals = {}) {
        bof(0x0005);
        if (globals) globals(*this);
        std::vector<std::size_t> patches;
        for (const auto& [name, fn] : sheets) {
            Bytes d;
            u32(d, 0);
            d.push_back(hidden.count(name) ? 1 : 0);  // hsState
            d.push_back(0);
            if (version_ == 8) {
                d.push_back(static_cast<std::uint8_t>(name.size()));
                d.push_back(0);
                d.insert(d.end(), name.begin(), name.end());
            } else {
                str8(d, name);
            }
            patches.push_back(out_.size() + 4);
            record(0x0085, d);
        }
        eof();
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            const auto pos = static_cast<std::uint32_t>(out_.size());
            for (int b = 0; b < 4; ++b) out_[patches[i] + b] = static_cast<std::uint8_t>(pos >> (8 * b));
            bof(0x0010);
            sheets[i].second(*this);
            eof();
        }
    }
    // A BIFF2-4 worksheet file: BOF, the records, EOF.
    void worksheet(const SheetFn& fn) {
        bof(0x0010);
        fn(*this);
        eof();
    }

    static void u16(Bytes& d, std::uint16_t v) {
        d.push_back(static_cast<std::uint8_t>(v));
        d.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void u32(Bytes& d, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    static void f64(Bytes& d, double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) d.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    static void str8(Bytes& d, const std::string& s) {
        d.push_back(static_cast<std::uint8_t>(s.size()));
        d.insert(d.end(), s.begin(), s.end());
    }
    // BIFF8 XLUnicodeString, compressed (the tests' texts are Latin-1 bytes).
    static void ustr16(Bytes& d, const std::string& s) {
        u16(d, static_cast<std::uint16_t>(s.size()));
        d.push_back(0);
        d.insert(d.end(), s.begin(), s.end());
    }

private:
    Bytes header(std::uint16_t row, std::uint16_t col, std::uint16_t xf) const {
        Bytes d;
        u16(d, row);
        u16(d, col);
        if (version_ == 2) {
            // Attributes: no XF; the FORMAT position (bits 0-5) and font
            // (bits 6-7) from the low byte, the alignment byte from the high one.
            d.push_back(0);
            d.push_back(static_cast<std::uint8_t>(xf & 0xFF));
            d.push_back(static_cast<std::uint8_t>(xf >> 8));
        } else {
            u16(d, xf);
        }
        return d;
    }
    void formulaTail(Bytes& d) {
        if (version_ == 2) {
            d.push_back(0);  // flags
            d.push_back(0);  // cce
            record(0x0006, d);
            return;
        }
        u16(d, 0);  // grbit
        if (version_ >= 5) u32(d, 0);
        u16(d, 0);  // cce
        record(version_ == 3 ? 0x0206 : version_ == 4 ? 0x0406 : 0x0006, d);
    }

    int version_;
    Bytes out_;
};

}  // namespace gridmont::tables::test
