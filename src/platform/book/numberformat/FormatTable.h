// The number formats of a book, as a BIFF8 file keeps them: the codes of
// its FORMAT records by index, and the built-in formats 0..49 that need no
// record. Cell styles refer to a format by its index; the reader defines
// the file's codes and the writer writes them back with their own indexes,
// so a saved file keeps every code exactly.
#pragma once

#include "platform/book/numberformat/BuiltinFormats.h"
#include "platform/book/numberformat/FormatCode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gridmont {

class NumberFormatTable {
public:
    struct Entry {
        std::uint16_t index = 0;
        std::string code;  // UTF-8
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // A new book's table: 164 "dd/mm/yy" and 165 "dd\.mmmm\.yy".
    NumberFormatTable();
    NumberFormatTable(const NumberFormatTable&) = delete;
    NumberFormatTable& operator=(const NumberFormatTable&) = delete;

    // No defined codes (a load starts so).
    void clear();
    // Back to a new book's table.
    void reset();
    // A file's FORMAT record; a later record for the same index replaces
    // the earlier one, as Excel reads them.
    void define(std::uint16_t index, std::string code);
    // The defined codes, by index.
    const std::vector<Entry>& defined() const { return entries_; }

    // The code of an index as the file holds it: the defined code, else the
    // built-in one ("General" for an index nothing defines).
    std::string_view code(std::uint16_t index) const;
    // The code cells of this format are shown with: code(), except for the
    // locale's short date (14 and 22), always shown with the program's own
    // day-first code whatever code a file stored for it, and the reserved
    // 23..36 (General).
    std::string_view displayCode(std::uint16_t index) const;
    // displayCode() compiled, once per index.
    const FormatCode& display(std::uint16_t index) const;

    // The index of a code: a built-in or defined index whose code equals it,
    // else the first free index from 164 up, defined for it.
    std::uint16_t indexOf(std::string_view code);

private:
    const Entry* find(std::uint16_t index) const;
    std::vector<Entry> entries_;
    mutable std::vector<std::unique_ptr<FormatCode>> compiled_;  // beside entries_, made on first use
};

}  // namespace gridmont
