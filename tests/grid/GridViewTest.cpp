// The results grid's view model: grouping, sorting, filtering, summaries,
// expand and collapse, search, on the small sales table of GridFixture.h.
#include "GridFixture.h"

#include "common/Error.h"

#include <gtest/gtest.h>

namespace gridmont::grid::test {
namespace {

using Records = std::vector<std::uint32_t>;
using Texts = std::vector<std::string>;

// In lineTexts, G and F mark a group header and footer with the group level and key, and D marks a
// data line with its record index. A fresh grouping shows every group collapsed, so only header
// and footer pairs appear.
TEST(GridViewGrouping, OneColumnGroupsInKeyOrderCollapsedWithFootersAlwaysShown) {
    GridView v(sales());
    v.groupBy(kRegion);
    // Blanks first, then texts ignoring case: East, north, West.
    EXPECT_EQ(lineTexts(v),
              (Texts{"G0 -", "F0 -", "G0 East", "F0 East", "G0 north", "F0 north", "G0 West", "F0 West"}));
    // The four groups are the blank region, East, north and West, indexed in the order they are
    // shown.
    ASSERT_EQ(v.groupCount(), 4u);
    EXPECT_EQ(v.group(1).count, 2u);
    EXPECT_EQ(v.groupRowText(1), "Region : East (2 records)");
    // A count of one takes the singular "record", while East's two take "records".
    EXPECT_EQ(v.groupRowText(0), "Region : (blank) (1 record)");
    EXPECT_EQ(v.headerColumns(),
              (std::vector<std::size_t>{kQty, kWhen, kPrice}));  // the grouped column leaves the header

    // Once expanded, each group lists its records between its header and footer in record order;
    // East, for example, holds records 0 and 2.
    v.expandAll();
    EXPECT_EQ(lineTexts(v), (Texts{"G0 -", "D3", "F0 -", "G0 East", "D0", "D2", "F0 East", "G0 north", "D5", "F0 north",
                                   "G0 West", "D1", "D4", "F0 West"}));
    // Collapsing group 1 (East) drops D0 and D2, so East's footer follows its header directly.
    v.setExpanded(1, false);
    EXPECT_EQ(lineTexts(v)[3], "G0 East");
    EXPECT_EQ(lineTexts(v)[4], "F0 East");

    // Hiding footers removes every F line but leaves expansion as it was, so East stays collapsed.
    v.setGroupFootersVisible(false);
    EXPECT_EQ(lineTexts(v)[1], "D3");
    EXPECT_EQ(v.lineCount(), 8u);  // four group rows, four records (East is collapsed)
    v.setGroupFootersVisible(true);

    // Descending on the grouped column reverses the groups to West, north, East, blank. The blank
    // group's footer is therefore the last line.
    v.sortBy(kRegion, true);  // a grouped column orders its groups
    EXPECT_EQ(lineTexts(v).front(), "G0 West");
    EXPECT_EQ(lineTexts(v).back(), "F0 -");
    // After ungrouping, the test expects plain record order, so the direction given to the grouped
    // column no longer sorts anything. All four columns also return to the header.
    v.ungroup(kRegion);
    EXPECT_EQ(v.groupCount(), 0u);
    EXPECT_EQ(dataRecords(v), (Records{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(v.headerColumns().size(), 4u);
}

// With Region then Qty, each region header is followed by its Qty subgroups, whose keys read as
// region/qty. An inner footer closes before its outer one, and data lines sit below both groups.
TEST(GridViewGrouping, TwoColumnsNestGroupsAndCloseInnerFootersFirst) {
    GridView v(sales());
    v.groupBy(kRegion);
    v.groupBy(kQty);
    // Sum is accepted on Price because Price holds currency values.
    ASSERT_TRUE(v.setGroupSummary(kPrice, SummaryKind::Sum));
    v.expandAll();
    EXPECT_EQ(lineTexts(v), (Texts{"G0 -",      "G1 -/5",    "D3",         "F1 -/5",    "F0 -",       "G0 East",
                                   "G1 East/2", "D2",        "F1 East/2",  "G1 East/3", "D0",         "F1 East/3",
                                   "F0 East",   "G0 north",  "G1 north/-", "D5",        "F1 north/-", "F0 north",
                                   "G0 West",   "G1 West/1", "D1",         "D4",        "F1 West/1",  "F0 West"}));
    // Levels count from 0 at the outer grouping, so records under two groupings sit at level 2.
    for (std::size_t i = 0; i < v.lineCount(); ++i)
        if (v.line(i).kind == LineKind::Data) {
            EXPECT_EQ(v.line(i).level, 2) << i;
        }

    // Group footers hold the sums of their own records.
    const std::uint32_t east = 2, east2 = 3, west1 = 8;  // groups in pre-order
    // Groups are numbered in pre-order: 0 blank, 1 blank/5, 2 East, 3 East/2, 4 East/3, 5 north, 6
    // north/-, 7 West, 8 West/1.
    ASSERT_EQ(v.groupRowText(east), "Region : East (2 records)");
    ASSERT_EQ(v.groupRowText(east2), "Qty : 2 (1 record)");
    // East's sum covers both of its records, 1.25 + 10 = 11.25, while East/2 holds only record 2,
    // so its sum is 10.
    EXPECT_EQ(v.groupSummary(east, kPrice), GridValue::ofCurrency(11.25));
    EXPECT_EQ(v.groupSummary(east2, kPrice), GridValue::ofCurrency(10));
    // West/1 holds records 1 and 4: 2.50 + 0.75 = 3.25. The footer shows this with the currency
    // symbol and two decimals.
    EXPECT_EQ(v.groupSummary(west1, kPrice), GridValue::ofCurrency(3.25));
    EXPECT_EQ(v.groupFooterText(west1, kPrice), "$3.25");
    // A sum over blanks alone is null rather than zero.
    EXPECT_TRUE(v.groupSummary(0, kPrice).isNull());  // the blank region has no price
    EXPECT_EQ(v.group(east2).parent, east);

    // Collapsing the outer group hides the inner ones but keeps their state.
    const auto shows = [&v](const char* line) {
        const Texts lines = lineTexts(v);
        return std::count(lines.begin(), lines.end(), line) > 0;
    };
    // Collapsing East hides its subgroups East/2 and East/3 too. Expanding East again brings back
    // D2, because the inner groups kept the expanded state that expandAll gave them.
    v.setExpanded(east, false);
    EXPECT_FALSE(shows("G1 East/2"));
    v.setExpanded(east, true);
    EXPECT_TRUE(shows("D2"));

    // Regrouping starts collapsed.
    v.groupBy(kQty, 0);
    EXPECT_EQ(v.grouping().front().column, kQty);
    EXPECT_EQ(lineTexts(v).front(), "G0 -");  // the blank quantity
    // Five Qty keys, each collapsed to a header and a footer, give 2 × 5 = 10 lines.
    EXPECT_EQ(v.lineCount(), 2 * 5u);         // blank, 1, 2, 3, 5: collapsed
}

// Only records 0, 2 and 3 have a Qty above 1. North and West therefore vanish, and East stays open
// after the filter rebuilds the groups.
TEST(GridViewGrouping, ExpansionSurvivesAFilterChange) {
    GridView v(sales());
    v.groupBy(kRegion);
    v.setExpanded(1, true);  // East
    Condition more;
    ASSERT_TRUE(makeCondition(FilterOp::Greater, ColumnType::Numeric, "1", more));
    // The filter uses byValues false, an empty value list, and a list of conditions that must all
    // hold.
    v.setFilter(kQty, ColumnFilter{false, {}, {more}});
    EXPECT_EQ(lineTexts(v), (Texts{"G0 -", "F0 -", "G0 East", "D0", "D2", "F0 East"}));
}

// The sales table's Qty per record is 0→3, 1→1, 2→2, 3→5, 4→1, and record 5 is blank.
TEST(GridViewSorting, IsStableAndTakesSeveralColumnsWithNullsFirst) {
    GridView v(sales());
    v.sortBy(kQty, false);
    EXPECT_EQ(dataRecords(v), (Records{5, 1, 4, 2, 0, 3}));  // blank first; 1 and 4 keep their order
    v.sortBy(kQty, true);
    EXPECT_EQ(dataRecords(v), (Records{3, 0, 2, 1, 4, 5}));  // ties still in record order, blank last
    // sortDescending reports the direction of a column that is part of the sort.
    EXPECT_EQ(v.sortDescending(kQty), std::optional<bool>(true));

    v.sortBy(kRegion, false);
    // The third argument adds Price as a further key instead of replacing the sort. Price then
    // orders records within each region: in East, record 2 ($10) comes before record 0 ($1.25).
    v.sortBy(kPrice, true, true);
    EXPECT_EQ(v.sorting(), (std::vector<SortKey>{{kRegion, false}, {kPrice, true}}));
    EXPECT_EQ(dataRecords(v), (Records{3, 2, 0, 5, 1, 4}));
    // Sorting again by a column already in the keys keeps its place as first key and only flips
    // its direction.
    v.sortBy(kRegion, true, true);  // changes the first column's direction in place
    EXPECT_EQ(dataRecords(v), (Records{1, 4, 5, 2, 0, 3}));

    // Removing Region leaves Price descending on its own: 10, 4, 2.50, 1.25, 0.75, then record 3's
    // blank price last.
    v.clearSorting(kRegion);
    EXPECT_EQ(dataRecords(v), (Records{2, 5, 1, 0, 4, 3}));
    v.clearAllSorting();
    EXPECT_EQ(dataRecords(v), (Records{0, 1, 2, 3, 4, 5}));

    // Ascending dates put record 2's blank When first, followed by record 5's 2023-12-31.
    v.sortBy(kWhen, false);
    EXPECT_EQ(dataRecords(v), (Records{2, 5, 3, 0, 1, 4}));
}

TEST(GridViewSorting, TextsIgnoreCaseAndEqualTextsStayTogether) {
    GridData data = makeData({{"banana", 1, nullptr, {}},
                              {"Apple", 2, nullptr, {}},
                              {"apple", 3, nullptr, {}},
                              {"Cherry", 4, nullptr, {}},
                              {"Apple", 5, nullptr, {}}});
    GridView v(std::move(data));
    v.sortBy(kRegion, false);
    // "Apple" before "apple" (fixed order for equal letters), both before banana.
    EXPECT_EQ(dataRecords(v), (Records{1, 4, 2, 0, 3}));
    // Grouping keeps exact texts apart: Apple, apple, banana and Cherry make four groups. Group 0
    // is Apple, with records 1 and 4.
    v.groupBy(kRegion);
    EXPECT_EQ(v.groupCount(), 4u);
    EXPECT_EQ(v.group(0).count, 2u);
}

// One row of the parameter table: the test name, the column to filter, the operator, operand text
// parsed by that column's type, and the records expected to remain, in order.
struct FilterCase {
    const char* name;
    std::size_t column;
    FilterOp op;
    const char* operand;
    Records expected;
};

class GridViewFilter : public ::testing::TestWithParam<FilterCase> {};

// Each case sets a single condition on one column. It checks both the shown data lines and
// orderedRecords against the expected records.
TEST_P(GridViewFilter, KeepsTheMatchingRecords) {
    const FilterCase& c = GetParam();
    GridView v(sales());
    Condition cond;
    // The operand is parsed by the column's type, so "$2.50" and "2.5" yield the same currency
    // value.
    ASSERT_TRUE(makeCondition(c.op, v.column(c.column).type, c.operand, cond));
    v.setFilter(c.column, ColumnFilter{false, {}, {cond}});
    EXPECT_EQ(dataRecords(v), c.expected);
    EXPECT_EQ(v.orderedRecords(), c.expected);
    EXPECT_TRUE(v.filtered());
}

using enum FilterOp;
// In every type, NotEqual keeps blank records, while Less, Greater and their or-equal forms drop
// them. Contains and BeginsWith match the shown text, so "0.7" finds $0.75.
const FilterCase kFilterCases[] = {
    {"TextEqualIgnoresCase", kRegion, Equal, "east", {0, 2}},
    {"TextNotEqualKeepsBlanks", kRegion, NotEqual, "East", {1, 3, 4, 5}},
    {"TextLess", kRegion, Less, "north", {0, 2}},
    {"TextLessEqual", kRegion, LessEqual, "north", {0, 2, 5}},
    {"TextGreater", kRegion, Greater, "north", {1, 4}},
    {"TextGreaterEqual", kRegion, GreaterEqual, "North", {1, 4, 5}},
    {"TextContains", kRegion, Contains, "ST", {0, 1, 2, 4}},
    {"TextBeginsWith", kRegion, BeginsWith, "w", {1, 4}},
    {"TextIsBlank", kRegion, IsBlank, "", {3}},
    {"TextIsNotBlank", kRegion, IsNotBlank, "", {0, 1, 2, 4, 5}},
    {"NumberEqual", kQty, Equal, "1", {1, 4}},
    {"NumberNotEqual", kQty, NotEqual, "1", {0, 2, 3, 5}},
    {"NumberLess", kQty, Less, "3", {1, 2, 4}},
    {"NumberLessEqual", kQty, LessEqual, "3", {0, 1, 2, 4}},
    {"NumberGreater", kQty, Greater, "2", {0, 3}},
    {"NumberGreaterEqual", kQty, GreaterEqual, "5", {3}},
    {"NumberContains", kQty, Contains, "5", {3}},
    {"NumberBeginsWith", kQty, BeginsWith, "1", {1, 4}},
    {"NumberIsBlank", kQty, IsBlank, "", {5}},
    {"NumberIsNotBlank", kQty, IsNotBlank, "", {0, 1, 2, 3, 4}},
    {"DateEqual", kWhen, Equal, "2024-03-02", {1, 4}},
    {"DateNotEqual", kWhen, NotEqual, "2024-03-02", {0, 2, 3, 5}},
    {"DateLess", kWhen, Less, "2024-03-01", {3, 5}},
    {"DateLessEqual", kWhen, LessEqual, "2024-03-01", {0, 3, 5}},
    {"DateGreater", kWhen, Greater, "2024-01-15", {0, 1, 4}},
    {"DateGreaterEqual", kWhen, GreaterEqual, "2024-01-15", {0, 1, 3, 4}},
    {"DateContains", kWhen, Contains, "-03-", {0, 1, 4}},
    {"DateBeginsWith", kWhen, BeginsWith, "2023", {5}},
    {"DateIsBlank", kWhen, IsBlank, "", {2}},
    {"DateIsNotBlank", kWhen, IsNotBlank, "", {0, 1, 3, 4, 5}},
    {"CurrencyEqualWithSymbol", kPrice, Equal, "$2.50", {1}},
    {"CurrencyEqualPlain", kPrice, Equal, "2.5", {1}},
    {"CurrencyNotEqual", kPrice, NotEqual, "10", {0, 1, 3, 4, 5}},
    {"CurrencyLess", kPrice, Less, "1.25", {4}},
    {"CurrencyLessEqual", kPrice, LessEqual, "1.25", {0, 4}},
    {"CurrencyGreater", kPrice, Greater, "4", {2}},
    {"CurrencyGreaterEqual", kPrice, GreaterEqual, "4", {2, 5}},
    {"CurrencyContainsShownText", kPrice, Contains, "0.7", {4}},
    {"CurrencyBeginsWithSymbol", kPrice, BeginsWith, "$1", {0, 2}},
    {"CurrencyIsBlank", kPrice, IsBlank, "", {3}},
    {"CurrencyIsNotBlank", kPrice, IsNotBlank, "", {0, 1, 2, 4, 5}},
};
// The name generator labels each instance with its case's name.
INSTANTIATE_TEST_SUITE_P(EveryOpOverEveryFamily, GridViewFilter, ::testing::ValuesIn(kFilterCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(GridViewFilters, ValueListsAndColumnsCombineWithAnd) {
    GridView v(sales());
    ColumnFilter regions;
    regions.byValues = true;
    // Putting a null value in the list also keeps the blank region, record 3.
    regions.values = {OwnedValue(GridValue::ofText("East")), OwnedValue(GridValue{})};
    v.setFilter(kRegion, regions);
    EXPECT_EQ(dataRecords(v), (Records{0, 2, 3}));

    ColumnFilter when;
    Condition after;
    ASSERT_TRUE(makeCondition(Greater, ColumnType::DateTime, "2024-02-01", after));
    when.conditions = {after};
    // Filters on different columns combine with and: of records 0, 2 and 3, only record 0 has a
    // When after 2024-02-01.
    v.setFilter(kWhen, when);
    EXPECT_EQ(dataRecords(v), (Records{0}));
    EXPECT_EQ(v.filterText(), "[Region] in ('East', (blanks)) and [When] > 2024-02-01");

    // Two conditions on one column must both hold.
    Condition below;
    ASSERT_TRUE(makeCondition(Less, ColumnType::Numeric, "5", below));
    Condition above;
    ASSERT_TRUE(makeCondition(GreaterEqual, ColumnType::Numeric, "2", above));
    // Dropping the Region and When filters leaves only the Qty range, 2 <= Qty < 5. That keeps
    // records 0 (Qty 3) and 2 (Qty 2) but not record 3 (Qty 5).
    v.clearAllFilters();
    v.setFilter(kQty, ColumnFilter{false, {}, {above, below}});
    EXPECT_EQ(dataRecords(v), (Records{0, 2}));

    ColumnFilter nothing;
    nothing.byValues = true;  // every value unchecked
    // With byValues set, an empty value list matches no record at all.
    v.setFilter(kPrice, nothing);
    EXPECT_TRUE(dataRecords(v).empty());
    v.clearFilter(kPrice);
    v.clearFilter(kQty);
    // With the other filters already cleared, removing these two leaves none, and all six records
    // count again.
    EXPECT_FALSE(v.filtered());
    EXPECT_EQ(v.recordCount(), 6u);
}

TEST(GridViewFilters, FilterBoxSaysTheFilterInWords) {
    GridView v(sales());
    ColumnFilter regions;
    regions.byValues = true;
    // A single quote inside a listed text is doubled in the filter text, as O'Neil shows.
    regions.values = {OwnedValue(GridValue::ofText("East")), OwnedValue(GridValue::ofText("O'Neil"))};
    v.setFilter(kRegion, regions);
    Condition c1, c2, c3;
    ASSERT_TRUE(makeCondition(Greater, ColumnType::Numeric, "1", c1));
    ASSERT_TRUE(makeCondition(IsBlank, ColumnType::DateTime, "", c2));
    ASSERT_TRUE(makeCondition(BeginsWith, ColumnType::Currency, "$1", c3));
    v.setFilter(kQty, ColumnFilter{false, {}, {c1}});
    v.setFilter(kWhen, ColumnFilter{false, {}, {c2}});
    v.setFilter(kPrice, ColumnFilter{false, {}, {c3}});
    EXPECT_EQ(v.filterText(),
              "[Region] in ('East', 'O''Neil') and [Qty] > 1 and [When] is blank and [Price] begins with '$1'");
    ColumnFilter one;
    one.byValues = true;
    one.values = {OwnedValue(GridValue::ofCurrency(2.5))};
    v.clearAllFilters();
    // A value list of one value reads as an equality in the filter text.
    v.setFilter(kPrice, one);
    EXPECT_EQ(v.filterText(), "[Price] = $2.50");
    EXPECT_EQ(dataRecords(v), (Records{1}));
}

TEST(GridViewFilters, DistinctValuesListEachValueOnceInOrderBlanksFirst) {
    GridView v(sales());
    // The order is the blank value first, then East, north and West, ignoring case.
    const auto values = v.distinctValues(kRegion);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_TRUE(values[0].isNull());
    EXPECT_EQ(values[1].text, "East");
    EXPECT_EQ(values[3].text, "West");
    EXPECT_EQ(v.distinctValues(kQty).size(), 5u);  // blank, 1, 2, 3, 5
}

struct SummaryCase {
    std::size_t column;
    SummaryKind kind;
    GridValue expected;
    const char* text;
};

TEST(GridViewSummaries, EveryKindOverEveryFamilySkippingBlanks) {
    // Qty values 3, 1, 2, 5 and 1 give a sum of 12 and an average of 12 / 5 = 2.4. Prices 1.25,
    // 2.50, 10, 0.75 and 4 give 18.50 and an average of 3.70. Count skips the blank in each
    // column.
    const SummaryCase cases[] = {
        {kQty, SummaryKind::Sum, GridValue::ofNumber(12), "12"},
        {kQty, SummaryKind::Min, GridValue::ofNumber(1), "1"},
        {kQty, SummaryKind::Max, GridValue::ofNumber(5), "5"},
        {kQty, SummaryKind::Count, GridValue::ofNumber(5), "5"},
        {kQty, SummaryKind::Average, GridValue::ofNumber(2.4), "2.4"},
        {kPrice, SummaryKind::Sum, GridValue::ofCurrency(18.5), "$18.50"},
        {kPrice, SummaryKind::Min, GridValue::ofCurrency(0.75), "$0.75"},
        {kPrice, SummaryKind::Max, GridValue::ofCurrency(10), "$10.00"},
        {kPrice, SummaryKind::Count, GridValue::ofNumber(5), "5"},
        {kPrice, SummaryKind::Average, GridValue::ofCurrency(3.7), "$3.70"},
        {kWhen, SummaryKind::Min, GridValue::ofDate(serial("2023-12-31")), "2023-12-31"},
        {kWhen, SummaryKind::Max, GridValue::ofDate(serial("2024-03-02")), "2024-03-02"},
        {kWhen, SummaryKind::Count, GridValue::ofNumber(5), "5"},
        {kRegion, SummaryKind::Min, GridValue::ofText("East"), "East"},
        {kRegion, SummaryKind::Max, GridValue::ofText("West"), "West"},
        {kRegion, SummaryKind::Count, GridValue::ofNumber(5), "5"},
        {kRegion, SummaryKind::None, GridValue{}, ""},
    };
    GridView v(sales());
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(v.column(c.column).caption + " " + std::string(summaryKindText(c.kind)));
        ASSERT_TRUE(v.setFooterSummary(c.column, c.kind));
        const GridValue got = v.footerSummary(c.column);
        // Text results compare by text; all others compare by number with a floating tolerance,
        // since Average is a quotient.
        EXPECT_EQ(got.kind, c.expected.kind);
        if (got.kind == ValueKind::Text) EXPECT_EQ(got.text, c.expected.text);
        else EXPECT_DOUBLE_EQ(got.number, c.expected.number);
        EXPECT_EQ(v.footerText(c.column), c.text);
    }
    // Sum and average need numbers.
    for (std::size_t c : {kRegion, kWhen})
        for (SummaryKind k : {SummaryKind::Sum, SummaryKind::Average}) {
            // Sum and Average are refused for text and date columns, in footers and group
            // summaries alike.
            EXPECT_FALSE(v.setFooterSummary(c, k));
            EXPECT_FALSE(v.setGroupSummary(c, k));
        }
    // The refused kinds leave Region's footer at None, the last kind the table set on it.
    EXPECT_EQ(v.column(kRegion).footerSummary, SummaryKind::None);

    // Summaries follow the filter.
    ASSERT_TRUE(v.setFooterSummary(kQty, SummaryKind::Sum));
    Condition east;
    ASSERT_TRUE(makeCondition(Equal, ColumnType::Text, "East", east));
    v.setFilter(kRegion, ColumnFilter{false, {}, {east}});
    // Only East's records 0 and 2 remain, so the Qty sum is 3 + 2 = 5.
    EXPECT_EQ(v.footerSummary(kQty), GridValue::ofNumber(5));
    EXPECT_EQ(v.footerSummary(kRegion).kind, ValueKind::Null);  // None
}

TEST(GridViewSummaries, FractionsShowRoundedButKeepTheirValue) {
    GridView v(makeData({{"a", 0.1, nullptr, {}}, {"b", 0.2, nullptr, {}}}));
    v.setFooterSummary(kQty, SummaryKind::Sum);
    // The footer text rounds 0.1 + 0.2 to "0.3", while footerSummary still returns the exact
    // double sum.
    EXPECT_EQ(v.footerText(kQty), "0.3");
    EXPECT_EQ(v.footerSummary(kQty).number, 0.1 + 0.2);
}

TEST(GridViewEdges, AnEmptyTableShowsNothingAndCountsZero) {
    GridView v(makeData({}));
    EXPECT_EQ(v.lineCount(), 0u);
    v.setFooterSummary(kQty, SummaryKind::Count);
    v.setFooterSummary(kPrice, SummaryKind::Sum);
    // Count over no records is zero, while Sum over nothing is null and shows as empty text.
    EXPECT_EQ(v.footerText(kQty), "0");
    EXPECT_TRUE(v.footerSummary(kPrice).isNull());
    EXPECT_EQ(v.footerText(kPrice), "");
    // Grouping, group summaries, expansion, sorting and filtering on no records must all still
    // leave nothing to show.
    v.groupBy(kRegion);
    v.setGroupSummary(kQty, SummaryKind::Count);
    v.expandAll();
    v.sortBy(kQty, true);
    Condition c;
    ASSERT_TRUE(makeCondition(IsBlank, ColumnType::Numeric, "", c));
    v.setFilter(kQty, ColumnFilter{false, {}, {c}});
    EXPECT_EQ(v.groupCount(), 0u);
    EXPECT_EQ(v.lineCount(), 0u);
    EXPECT_TRUE(v.distinctValues(kRegion).empty());
    EXPECT_FALSE(v.incrementalSearch(kRegion, "a", 0));
}

TEST(GridViewEdges, AOneRowTable) {
    GridView v(makeData({{"Solo", 7, "2024-02-29", 9.99}}));
    // The average of the single Qty 7 is 7, and the leap day 2024-02-29 is accepted as a date.
    v.setFooterSummary(kQty, SummaryKind::Average);
    v.setFooterSummary(kWhen, SummaryKind::Max);
    EXPECT_EQ(v.footerText(kQty), "7");
    EXPECT_EQ(v.footerText(kWhen), "2024-02-29");
    v.groupBy(kRegion);
    v.setGroupSummary(kPrice, SummaryKind::Min);
    // The single group starts collapsed, like any new grouping.
    EXPECT_EQ(lineTexts(v), (Texts{"G0 Solo", "F0 Solo"}));
    v.expandAll();
    EXPECT_EQ(lineTexts(v), (Texts{"G0 Solo", "D0", "F0 Solo"}));
    EXPECT_EQ(v.groupFooterText(0, kPrice), "$9.99");
    // collapseAll goes back to just the header and footer.
    v.collapseAll();
    EXPECT_EQ(v.lineCount(), 2u);
}

TEST(GridViewSearch, FindsFromAPositionAndOpensTheGroupsAroundIt) {
    GridView v(sales());
    v.groupBy(kRegion);
    // The search returns a position in orderedRecords rather than a line number. The test maps
    // that position back to record 3, the one with Qty 5.
    const auto hit = v.incrementalSearch(kQty, "5", 0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(v.orderedRecords()[*hit], 3u);
    EXPECT_NE(v.lineOfRecord(3), SIZE_MAX);
    // Finding the record expands only the group holding it: the blank region opens, and East stays
    // collapsed.
    EXPECT_TRUE(v.group(0).expanded);
    EXPECT_FALSE(v.group(1).expanded);

    v.ungroup(kRegion);
    // Matching ignores case. Positions follow record order here, since nothing is grouped or
    // sorted.
    EXPECT_EQ(v.incrementalSearch(kRegion, "WE", 0), std::optional<std::size_t>(1));
    // Starting at 2 skips the West at 1 and finds the West at 4. The fourth argument on the next
    // line searches backwards from 3 and finds 1.
    EXPECT_EQ(v.incrementalSearch(kRegion, "we", 2), std::optional<std::size_t>(4));
    EXPECT_EQ(v.incrementalSearch(kRegion, "we", 3, true), std::optional<std::size_t>(1));
    // Currency is matched against its shown text, so "$10" finds $10.00 at position 2.
    EXPECT_EQ(v.incrementalSearch(kPrice, "$10", 0), std::optional<std::size_t>(2));  // the shown text
    EXPECT_EQ(v.incrementalSearch(kWhen, "2023", 0), std::optional<std::size_t>(5));
    EXPECT_FALSE(v.incrementalSearch(kRegion, "South", 0));
}

TEST(GridViewColumns, HiddenAndMovedColumnsLeaveTheHeader) {
    GridView v(sales());
    unsigned seen = 0;
    // The handler ORs together every flags value it receives, so seen ends as the union of all
    // notifications.
    v.setChangeHandler([&seen](unsigned flags) { seen |= flags; });
    v.setColumnVisible(kWhen, false);
    // With When hidden and Price moved to the front, the header reads Price, Region, Qty.
    v.moveColumn(kPrice, 0);
    EXPECT_EQ(v.headerColumns(), (std::vector<std::size_t>{kPrice, kRegion, kQty}));
    // findColumn matches the whole caption, ignoring case, so a partial caption fails.
    EXPECT_EQ(v.findColumn("price"), std::optional<std::size_t>(kPrice));
    EXPECT_FALSE(v.findColumn("Pric"));
    // Numeric columns align right, while the date column aligns left.
    EXPECT_EQ(v.column(kQty).alignment, Alignment::Right);
    EXPECT_EQ(v.column(kWhen).alignment, Alignment::Left);
    EXPECT_EQ(seen, unsigned(kChangedColumns));
    // Best fit: the widest of the caption and the shown texts, plus padding.
    const auto measure = [](std::string_view s) { return static_cast<int>(s.size()) * 7; };
    // "$10.00" has 6 characters, more than the caption "Price", so the width is 6 × 7 plus padding
    // 6 = 48.
    EXPECT_EQ(v.bestFitWidth(kPrice, measure, 6), 6 * 7 + 6);  // "$10.00"
    // The caption "Region" has 6 characters, more than any value such as "north", so the width is
    // 6 × 7 = 42 with no padding.
    EXPECT_EQ(v.bestFitWidth(kRegion, measure, 0), 6 * 7);     // "Region"
    // A width of zero is raised to the minimum of 1.
    v.setColumnWidth(kRegion, 0);
    EXPECT_EQ(v.column(kRegion).width, 1);
}

TEST(ConditionText, ReadsColumnOperatorAndValue) {
    const std::vector<std::string> names{"Region", "Unit Price", "Unit", "When"};
    const std::vector<ColumnType> types{ColumnType::Text, ColumnType::Currency, ColumnType::Numeric,
                                        ColumnType::DateTime};
    struct Case {
        const char* text;
        std::size_t column;
        FilterOp op;
        GridValue operand;
    };
    // "Unit Price" is matched as one column rather than as Unit. Spaces around the operator are
    // optional, numbers may carry thousands separators, and texts may be bare, single-quoted or
    // double-quoted.
    const Case cases[] = {
        {"Unit Price >= $2", 1, GreaterEqual, GridValue::ofCurrency(2)},
        {"Unit=3", 2, Equal, GridValue::ofNumber(3)},
        {"Unit <> 1,250.5", 2, NotEqual, GridValue::ofNumber(1250.5)},
        {"Region contains 'ea'", 0, Contains, GridValue::ofText("ea")},
        {"Region begins with North East", 0, BeginsWith, GridValue::ofText("North East")},
        {"Region = \"O'Neil\"", 0, Equal, GridValue::ofText("O'Neil")},
        {"Region is not blank", 0, IsNotBlank, GridValue{}},
        {"When < 2024-03-01", 3, Less, GridValue::ofDate(serial("2024-03-01"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedCondition p = parseConditionText(c.text, names, types);
        EXPECT_EQ(p.column, c.column);
        EXPECT_EQ(p.condition.op, c.op);
        // operand.view() gives the parsed GridValue for comparison.
        EXPECT_EQ(p.condition.operand.view(), c.operand);
    }
    // Each bad text throws Error: an unknown column, an unknown operator, a value that is not a
    // number, trailing text after "is blank", a missing value, and an impossible date.
    for (const char* bad :
         {"Nope = 1", "Region ~ 1", "Unit = abc", "Region is blank x", "Region =", "When > 2024-02-30"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseConditionText(bad, names, types), Error);
    }
}

}  // namespace
}  // namespace gridmont::grid::test
