// A printable picture of a whole book, for comparing states before and after
// edits, undo and redo. Names the first differing line on failure.
#pragma once

#include "platform/book/Book.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace gridmont::testing {

// Prints each sheet as a header line, then one line per cell, then its merges and any column or
// row entries that differ from the default. Formula cells also print their current value, so a
// snapshot shows stale results as well as wrong texts. Cells come in whatever order forEachCell
// gives, so two snapshots match only if that order matches too.
inline std::string snapshot(const TcxSpreadSheetBook& book) {
    std::ostringstream o;
    for (int i = 0; i < book.sheetCount(); ++i) {
        const IcxBookSheet& s = book.sheet(i);
        // Only a hidden sheet adds a word, so visible sheets print just their name.
        o << "sheet " << s.name() << (s.visible() ? "" : " hidden") << '\n';
        s.forEachCell([&](const TcxSSCellRec& c) {
            o << "  " << cellName(c.Col, c.Row) << ' ';
            switch (c.Kind) {
            case TcxSSCellKind::Text: o << "text '" << c.Text << "'"; break;
            case TcxSSCellKind::Formula: {
                // The source text is followed by the computed value, and a value that is none of
                // number, text, bool or error prints nothing after the arrow.
                o << "formula " << c.Text << " -> ";
                const Value v = s.cellValue(c.Col, c.Row);
                if (v.isNumber()) o << v.number();
                else if (v.isText()) o << '\'' << v.text() << '\'';
                else if (v.isBool()) o << (v.boolean() ? "TRUE" : "FALSE");
                else if (v.isError()) o << errorText(v.error());
                break;
            }
            // The number goes through the stream's default precision of six significant digits, so
            // numbers that differ only beyond that print alike.
            case TcxSSCellKind::Number: o << "number " << c.Number; break;
            case TcxSSCellKind::Boolean: o << "bool " << c.Boolean; break;
            case TcxSSCellKind::Error: o << "error " << errorText(c.Error); break;
            }
            // The style id ends every cell line, whatever the kind of the cell.
            o << " style " << s.cellStyleId(c.Col, c.Row) << '\n';
        });
        for (const CellRange& m : s.mergedRanges())
            o << "  merge " << cellName(m.left, m.top) << ':' << cellName(m.right, m.bottom) << '\n';
        // An entry equal to a default-constructed TcxSSHeaderEntry is skipped, so untouched
        // columns add no lines.
        for (int c = 0; c < s.columnEntryCount(); ++c)
            if (!(s.columnEntry(c) == TcxSSHeaderEntry{}))
                o << "  col " << c << " flags " << int(s.columnEntry(c).Flags) << " size " << s.columnEntry(c).Size
                  << '\n';
        for (int r = 0; r < s.rowEntryCount(); ++r)
            if (!(s.rowEntry(r) == TcxSSHeaderEntry{}))
                o << "  row " << r << " flags " << int(s.rowEntry(r).Flags) << " size " << s.rowEntry(r).Size << '\n';
    }
    return o.str();
}

// Compares two snapshots line by line and reports the first difference.
inline ::testing::AssertionResult sameSnapshot(const std::string& expected, const std::string& actual) {
    // Equal strings need no line-by-line search.
    if (expected == actual) return ::testing::AssertionSuccess();
    std::istringstream a(expected), b(actual);
    std::string la, lb;
    int line = 1;
    while (true) {
        // Both streams are read on every round, so when one runs out first its side is reported as
        // <end>.
        const bool ga = static_cast<bool>(std::getline(a, la));
        const bool gb = static_cast<bool>(std::getline(b, lb));
        if (!ga && !gb) break;
        if (!ga || !gb || la != lb)
            return ::testing::AssertionFailure() << "first difference at line " << line << ": expected '"
                                                 << (ga ? la : "<end>") << "', got '" << (gb ? lb : "<end>") << "'";
        ++line;
    }
    // This is reached when every line matches but the strings still differ, for example "a\n"
    // against "a".
    return ::testing::AssertionFailure() << "snapshots differ";
}

}  // namespace gridmont::testing
