// The formula engine's storage and dependency index on their own: code that
// survives the compaction of the token buffer, formulas trading cells, and
// which formulas a changed range reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "FormulaTestBook.h"
#include "platform/book/formula/DependencyIndex.h"
#include "platform/book/formula/FormulaParser.h"
#include "platform/book/formula/FormulaStore.h"
#include "platform/book/formula/Tokens.h"

namespace gridmont::test {
namespace {

// Compiled tokens of `n` numbers added up: 9 bytes per number, 1 per "+".
std::vector<std::uint8_t> sumOf(int n, double base) {
    std::vector<std::uint8_t> code;
    for (int i = 0; i < n; ++i) {
        const double d = base + i;
        code.push_back(ptg::Num);
        code.resize(code.size() + 8);
        std::memcpy(code.data() + code.size() - 8, &d, 8);
        if (i > 0) code.push_back(ptg::Add);
    }
    return code;
}

// Removed and replaced formulas leave their tokens behind until the buffer
// is packed; every formula keeps its own tokens through the packing,
// among them a new formula whose tokens arrive as it runs.
TEST(FormulaStore, TokensSurviveCompaction) {
    FormulaStore store;
    std::map<FormulaId, std::vector<std::uint8_t>> expected;
    auto add = [&](int row, std::vector<std::uint8_t> code) {
        const FormulaId id = store.claim(0, 0, row);
        store.setCode(id, code, true);
        store.setState(id, FormulaState::Fresh);
        expected[id] = std::move(code);
        return id;
    };
    add(0, sumOf(3, 1));
    add(1, sumOf(5, 100));
    FormulaId big = kNoFormula;
    // About 200 KiB of garbage in all, past the point where the buffer is packed.
    for (int i = 0; i < 1000; ++i) {
        add(2, sumOf(1 + i % 4, i));  // replaced in place or at the end
        if (big != kNoFormula) {
            store.remove(big);
            expected.erase(big);
        }
        big = add(10 + i, sumOf(20, -i));  // a new formula
        for (const auto& [id, code] : expected) {
            const auto stored = store.code(id);
            ASSERT_TRUE(std::equal(stored.begin(), stored.end(), code.begin(), code.end()))
                << "formula " << id << " at step " << i;
        }
    }
    EXPECT_EQ(store.count(), 4u);
}

// Formulas that move at once may take each other's cells.
TEST(FormulaStore, FormulasTradeCells) {
    FormulaStore store;
    const FormulaId a = store.claim(0, 1, 1), b = store.claim(0, 1, 2);
    store.unplace(a);
    store.unplace(b);
    store.place(a, 0, 1, 2);
    store.place(b, 0, 1, 1);
    EXPECT_EQ(store.at(0, 1, 2), a);
    EXPECT_EQ(store.at(0, 1, 1), b);
    EXPECT_EQ(store.slot(a).row, 2);
    EXPECT_EQ(store.claim(0, 1, 1), b);  // the cell's formula, not a new one
}

// Which formulas read a range, from the formulas' compiled references.
TEST(DependencyIndex, FindsTheReadersOfARange) {
    ScopedLocale locale({'.', ','});
    FormulaTestBook book;
    book.names.push_back({"Rate", {1, {3, 3, 3, 3}}});  // 'My Data'!D4
    FormulaStore store;
    auto add = [&](int sheet, std::string_view a1, std::string_view text) {
        const CellAt c = at(a1);
        const FormulaId id = store.claim(sheet, c.col, c.row);
        std::vector<std::uint8_t> code;
        FormulaParseError error;
        EXPECT_TRUE(parseFormula(text, book, currentLocale(), store.externals(), code, error)) << text;
        store.setCode(id, code, true);
        store.setState(id, FormulaState::Fresh);
        return id;
    };
    const FormulaId cells = add(0, "B1", "=A1+A3");
    const FormulaId area = add(0, "B2", "=SUM(A2:C4)");
    const FormulaId other = add(2, "A1", "='My Data'!A2*2");
    const FormulaId name = add(0, "B3", "=Rate");
    const FormulaId column = add(0, "B4", "=SUM(E:E)");
    const FormulaId clock = add(0, "B5", "=NOW()+A9");
    const FormulaId removed = add(0, "B6", "=A1");
    store.remove(removed);
    DependencyIndex index;
    EXPECT_TRUE(index.dirty());
    index.rebuild(store, book);
    EXPECT_FALSE(index.dirty());

    struct Case {
        const char* name;
        int sheet;
        CellRange range;
        std::set<FormulaId> readers;
    };
    const Case cases[] = {
        {"a single cell", 0, {0, 0, 0, 0}, {cells}},
        {"a column of cells and an area's corner", 0, {0, 0, 0, 2}, {cells, area}},
        {"inside an area", 0, {1, 2, 1, 2}, {area}},
        {"overlapping an area and a whole column", 0, {2, 3, 5, 9}, {area, column}},
        {"far down a whole column", 0, {4, 65535, 4, 65535}, {column}},
        {"beside every reference", 0, {3, 4, 3, 100}, {}},
        {"another sheet's cell, read through a 3-D reference", 1, {0, 1, 0, 1}, {other}},
        {"the same cell on the formula's own sheet", 2, {0, 1, 0, 1}, {}},
        {"a defined name's target", 1, {0, 0, 255, 65535}, {other, name}},
        {"a volatile formula's cell reference", 0, {0, 8, 0, 8}, {clock}},
    };
    for (const Case& c : cases) {
        std::set<FormulaId> found;
        index.forEachReader(c.sheet, c.range, [&](FormulaId id) { found.insert(id); });
        EXPECT_EQ(found, c.readers) << c.name;
    }
    EXPECT_EQ(index.volatiles(), std::vector<FormulaId>{clock});
    EXPECT_EQ(index.areaCount(), 3u);  // A2:C4, E:E and the name
}

}  // namespace
}  // namespace gridmont::test
