/*
 * Translates a BIFF8 token array into the engine's compiled token stream for the cell at (col,
 * row), returning nothing if the input is empty or any token cannot be carried over.
 * compiledFormula builds one Builder per call. build walks the input with the cursor pos_ and
 * hands each token byte to take, which checks the body length and appends the translated token to
 * code. Operators and constants keep their bytes, strings are re-encoded as UTF-8 with a 16-bit
 * length, relative references are resolved to the target cell, and 3-D references carry the book's
 * sheet index. Names, ptgExp and the memory tokens are refused.
 */
#include "biff/reader/FormulaTokens.h"

#include "common/LittleEndian.h"
#include "common/Utf8.h"
#include "platform/book/formula/Tokens.h"

namespace gridmont::biff {

namespace {

// Matches the 0xFF wrap of relative columns; cell refuses any column above it.
constexpr unsigned kLastColumn = 255;

class Builder {
public:
    Builder(const FormulaContext& context, int col, int row) : context_(context), col_(col), row_(row) {}

    // Stops at the first token that take refuses. code then holds a partial stream, which
    // compiledFormula discards.
    bool build(std::span<const std::uint8_t> tokens) {
        in_ = tokens;
        while (pos_ < in_.size()) {
            const std::uint8_t token = in_[pos_++];
            if (!take(token)) return false;
        }
        return true;
    }
    std::vector<std::uint8_t> code;

private:
    // True when at least n bytes remain. Each body read is preceded by this check, so pos_ never
    // passes the end of in_.
    bool has(std::size_t n) const { return in_.size() - pos_ >= n; }
    std::uint16_t u16() {
        const std::uint16_t v = loadU16(in_.data() + pos_);
        pos_ += 2;
        return v;
    }
    // Little-endian: low byte first.
    void put16(std::uint16_t v) {
        code.push_back(static_cast<std::uint8_t>(v));
        code.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    // Copies the token byte and its n-byte body unchanged; the caller has already checked has(n).
    void copy(std::uint8_t token, std::size_t n) {
        code.push_back(token);
        code.insert(code.end(), in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                    in_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
    }

    // A cell of ptgRef / ptgArea (absolute form) or of ptgRefN / ptgAreaN
    // (offsets from the cell, wrapping as Excel does), as the compiled form
    // holds it: the target cell with the relative bits.
    bool cell(bool relative, std::uint16_t& row, std::uint16_t& word) const {
        const bool relCol = word & ptg::kColRelative;
        const bool relRow = word & ptg::kRowRelative;
        unsigned c = word & ptg::kColumnMask;
        unsigned r = row;
        if (relative) {
            // Base column 3 with a relative word whose low byte is 0xFE (offset -2) resolves to
            // column 1. The result keeps the relative bits but holds the target cell itself.
            c = relCol ? static_cast<unsigned>(col_ + static_cast<std::int8_t>(word & 0xFF)) & 0xFF : word & 0xFF;
            if (relRow) r = static_cast<unsigned>(row_ + static_cast<std::int16_t>(row)) & 0xFFFF;
        }
        // Only a column above kLastColumn is refused; rows need no check since they wrap to 16
        // bits.
        if (c > kLastColumn) return false;
        row = static_cast<std::uint16_t>(r);
        word = static_cast<std::uint16_t>(c | (word & (ptg::kColRelative | ptg::kRowRelative)));
        return true;
    }

    bool reference(bool area, bool relative, int sheet) {
        if (!has(area ? 8 : 4)) return false;
        std::uint16_t rows[2], words[2];
        if (area) {
            // The comma operator sequences the reads left to right, matching the body: rows first,
            // then column words.
            rows[0] = u16(), rows[1] = u16(), words[0] = u16(), words[1] = u16();
        } else {
            rows[0] = u16(), words[0] = u16();
        }
        const int n = area ? 2 : 1;
        for (int i = 0; i < n; ++i)
            if (!cell(relative, rows[i], words[i])) return false;
        // An area must run from its top-left to its bottom-right corner; a reversed one is
        // refused.
        if (area && (rows[0] > rows[1] || (words[0] & ptg::kColumnMask) > (words[1] & ptg::kColumnMask))) return false;
        // The emitted token is the reference class whatever class the input had. 3-D forms add the
        // book sheet index right after it.
        code.push_back(area ? (sheet >= 0 ? ptg::Area3d : ptg::Area) : (sheet >= 0 ? ptg::Ref3d : ptg::Ref));
        if (sheet >= 0) put16(static_cast<std::uint16_t>(sheet));
        if (area) {
            put16(rows[0]), put16(rows[1]), put16(words[0]), put16(words[1]);
        } else {
            put16(rows[0]), put16(words[0]);
        }
        return true;
    }

    bool take(std::uint8_t token) {
        // Operand tokens of the value and array classes read as the reference class.
        const std::uint8_t base =
            token >= 0x20 && token < 0x80 ? static_cast<std::uint8_t>((token & 0x1F) | 0x20) : token;
        switch (base) {
        case ptg::Add:
        case ptg::Sub:
        case ptg::Mul:
        case ptg::Div:
        case ptg::Power:
        case ptg::Concat:
        case ptg::Lt:
        case ptg::Le:
        case ptg::Eq:
        case ptg::Ge:
        case ptg::Gt:
        case ptg::Ne:
        case ptg::Isect:
        case ptg::Union:
        case ptg::Range:
        case ptg::Uplus:
        case ptg::Uminus:
        case ptg::Percent:
        case ptg::Paren:
        // Operators and ptgMissArg have no body and are copied byte for byte, class bits included.
        case ptg::MissArg: code.push_back(token); return true;
        case ptg::Str: {  // count, option byte, characters
            if (!has(2)) return false;
            const std::size_t count = in_[pos_];
            // The count is in characters, so the body is 2 * count bytes when bit 0 of the option
            // byte marks UTF-16, and count bytes otherwise.
            const bool wide = in_[pos_ + 1] & 0x01;
            pos_ += 2;
            if (!has(wide ? 2 * count : count)) return false;
            std::string text;
            appendUtf8(text, in_.data() + pos_, count, wide);
            pos_ += wide ? 2 * count : count;
            code.push_back(ptg::Str);
            // The stored length is the UTF-8 byte count, not the character count read above.
            put16(static_cast<std::uint16_t>(text.size()));
            code.insert(code.end(), text.begin(), text.end());
            return true;
        }
        case ptg::Attr: {  // option byte, 16-bit value
            if (!has(3)) return false;
            const std::uint8_t options = in_[pos_];
            const std::uint16_t value = loadU16(in_.data() + pos_ + 1);
            pos_ += 3;
            if (options & 0x04) {  // choose: its jump table follows
                // The choose jump table is value + 1 16-bit offsets, skipped without output.
                const std::size_t skip = 2 * (static_cast<std::size_t>(value) + 1);
                if (!has(skip)) return false;
                pos_ += skip;
            } else if (options & 0x10) {  // SUM of one argument
                // The SUM's operand is already in code, so appending a one-argument FuncVar with
                // function number 4 after it keeps reverse Polish order.
                code.push_back(ptg::FuncVar);
                code.push_back(1);
                put16(4);
            }
            return true;  // volatile, IF, skip, space: nothing the engine keeps
        }
        case ptg::Err:
        case ptg::Bool:
            if (!has(1)) return false;
            copy(token, 1);
            return true;
        case ptg::Int:
            if (!has(2)) return false;
            copy(token, 2);
            return true;
        case ptg::Num:
            if (!has(8)) return false;
            copy(token, 8);
            return true;
        case ptg::Func:
            if (!has(2)) return false;
            // The stream always gets the reference-class ptg::Func, whatever class the input token
            // had.
            copy(ptg::Func, 2);
            return true;
        case ptg::FuncVar: {
            if (!has(3)) return false;
            const std::uint8_t argc = in_[pos_] & 0x7F;
            const std::uint16_t number = loadU16(in_.data() + pos_ + 1);
            if (number & 0x8000) return false;  // a macro command
            pos_ += 3;
            code.push_back(ptg::FuncVar);
            code.push_back(argc);
            put16(number);
            return true;
        }
        case ptg::Ref: return reference(false, false, -1);
        case ptg::Area: return reference(true, false, -1);
        case 0x2C: return reference(false, true, -1);  // ptgRefN
        case 0x2D: return reference(true, true, -1);   // ptgAreaN
        case ptg::Ref3d:
        case ptg::Area3d: {
            if (!has(2)) return false;
            // The sheet index comes first in the body. Anything but a single sheet of this book
            // yields a negative index and is refused.
            const int sheet = context_.bookSheetForRef(u16());
            if (sheet < 0) return false;
            return reference(base == ptg::Area3d, false, sheet);
        }
        default: return false;
        }
    }

    const FormulaContext& context_;
    int col_, row_;
    std::span<const std::uint8_t> in_;
    // Read position in in_, advanced only past bytes that has has confirmed.
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> compiledFormula(const FormulaContext& context, int col, int row,
                                                         std::span<const std::uint8_t> tokens) {
    Builder builder(context, col, row);
    // An empty token array is refused before building, so it never compiles to an empty stream.
    if (tokens.empty() || !builder.build(tokens)) return std::nullopt;
    return std::move(builder.code);
}

}  // namespace gridmont::biff
