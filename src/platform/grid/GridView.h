// The view model of the results grid: columns bound to the fields of a
// query's rows, with sorting, filtering, grouping, expand and collapse,
// footer and group-footer summaries and incremental search. It is plain C++:
// the window paints it and an export walks it.
//
// What the grid shows, from the top, is what an exporter writes:
//   1. the header: headerColumns(), each with its caption, width, alignment;
//   2. the lines, lineCount() of them in order (line(i)):
//      - Group: a group row (group(i): level, column, key value, record
//        count, expanded; groupRowText);
//      - Data: a record (value(record, column) typed, displayText);
//      - GroupFooter: after the last line of each group, innermost group
//        first, its summaries (groupSummary(group, column));
//      a collapsed group shows its group row and its group footer only;
//   3. the footer: footerSummary(column) for every header column.
// (Group footers and the footer can be hidden: groupFootersVisible(),
// footerVisible().)
// The style of each part is styleSheet(): Header, Group, Content with
// ContentEven/ContentOdd (contentStyle(odd), odd for odd line numbers),
// Footer for the footer and the group footers, and so on.
//
// Every change reports through the change handler, so a view repaints.
#pragma once

#include "platform/grid/Filter.h"
#include "platform/grid/GridData.h"
#include "platform/grid/StyleSheet.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace gridmont::grid {

// The summary kinds of a column, in the grid's order.
enum class SummaryKind : std::uint8_t { None, Sum, Min, Max, Count, Average };
inline constexpr SummaryKind kSummaryKinds[] = {SummaryKind::None, SummaryKind::Sum,   SummaryKind::Min,
                                                SummaryKind::Max,  SummaryKind::Count, SummaryKind::Average};
// "None", "Sum", "Min", "Max", "Count", "Average".
std::string_view summaryKindText(SummaryKind kind);
// Sum and average need numeric or currency columns; min and max also take
// dates and texts; count and none take any column.
bool summaryApplies(SummaryKind kind, ColumnType type);

enum class Alignment : std::uint8_t { Left, Right, Center };

struct GridColumn {
    std::size_t field = 0;  // the data field it shows
    std::string caption;
    ColumnType type = ColumnType::Text;
    int width = 64;  // pixels
    bool visible = true;
    Alignment alignment = Alignment::Left;
    SummaryKind footerSummary = SummaryKind::None;
    SummaryKind groupSummary = SummaryKind::None;
};

struct SortKey {
    std::size_t column = 0;
    bool descending = false;
    friend bool operator==(const SortKey&, const SortKey&) = default;
};

enum class LineKind : std::uint8_t { Group, Data, GroupFooter };

// One line of the grid. `index` is the record (Data) or the group (Group,
// GroupFooter); `level` the group's level, or the number of grouping columns
// for a data row.
struct GridLine {
    LineKind kind = LineKind::Data;
    std::uint8_t level = 0;
    std::uint32_t index = 0;
};

inline constexpr std::uint32_t kNoGroup = 0xFFFFFFFFu;

struct GroupInfo {
    std::uint8_t level = 0;  // 0 for the outermost grouping
    std::uint32_t parent = kNoGroup;
    std::uint32_t first = 0;       // its first record's position in orderedRecords()
    std::uint32_t count = 0;       // its records
    std::uint32_t subtreeEnd = 0;  // the group index after the groups inside it
    bool expanded = false;
};

// What changed, for the change handler.
enum ChangeFlag : unsigned {
    kChangedLines = 1,      // records, groups or lines
    kChangedColumns = 2,    // header columns, widths, captions, alignment, visibility
    kChangedSummaries = 4,  // summary kinds or values
    kChangedStyles = 8,
    kChangedFilter = 16,
};

class GridView {
public:
    // One column per field, in field order: visible, width 64, numbers and
    // currency aligned right, no sorting, grouping, filter or summary.
    explicit GridView(GridData data);
    GridView(const GridView&) = delete;
    GridView& operator=(const GridView&) = delete;

    const GridData& data() const { return data_; }
    void setChangeHandler(std::function<void(unsigned flags)> handler) { onChanged_ = std::move(handler); }

    // --- Columns
    std::size_t columnCount() const { return columns_.size(); }
    const GridColumn& column(std::size_t c) const { return columns_[c]; }
    // The column with this caption (exact match first, then ignoring ASCII case).
    std::optional<std::size_t> findColumn(std::string_view caption) const;
    // The columns of the header, left to right: visible and not grouped.
    const std::vector<std::size_t>& headerColumns() const { return header_; }
    void setColumnWidth(std::size_t c, int pixels);
    void setColumnVisible(std::size_t c, bool visible);
    void setAlignment(std::size_t c, Alignment alignment);
    // The columns in header order (grouped and hidden ones included); a
    // column keeps its index, only its place changes.
    const std::vector<std::size_t>& columnOrder() const { return columnOrder_; }
    // Moves column c to place `to` of columnOrder().
    void moveColumn(std::size_t c, std::size_t to);
    // The width that shows the caption and every record's text: the widest of
    // `measure` over them plus `padding` pixels.
    int bestFitWidth(std::size_t c, const std::function<int(std::string_view)>& measure, int padding,
                     std::size_t maxRecords = SIZE_MAX) const;

    // --- Sorting: rows in each group, and the groups themselves by their key
    // (ascending unless set otherwise); ties keep the records' order.
    const std::vector<SortKey>& sorting() const { return sort_; }
    // Sorts by one column; with `add` the column is added to (or changed
    // within) the sort columns instead of replacing them. A grouped column
    // changes the order of its groups.
    void sortBy(std::size_t c, bool descending, bool add = false);
    // The column's sort direction, or nullopt when it does not sort.
    std::optional<bool> sortDescending(std::size_t c) const;
    void clearSorting(std::size_t c);
    void clearAllSorting();

    // --- Grouping
    const std::vector<SortKey>& grouping() const { return group_; }
    bool isGrouped(std::size_t c) const;
    // Groups by the column at grouping level `level` (default: innermost).
    // Regrouping starts with every group collapsed.
    void groupBy(std::size_t c, std::size_t level = SIZE_MAX);
    void ungroup(std::size_t c);
    void clearGrouping();

    // --- Expand and collapse
    void setExpanded(std::uint32_t group, bool expanded);
    void expandAll();
    void collapseAll();

    // --- Filtering
    const ColumnFilter& filter(std::size_t c) const { return filters_[c]; }
    void setFilter(std::size_t c, ColumnFilter filter);
    void clearFilter(std::size_t c);
    void clearAllFilters();
    bool filtered() const;
    // The active filter in words: [Region] in ('East', 'West') and [Qty] > 5.
    std::string filterText() const;
    // Every distinct value of the column (over all records), in the grid's
    // order, null first when there are blanks.
    std::vector<GridValue> distinctValues(std::size_t c) const;

    // --- Footers: shown or not (both shown at start). Hidden group footers
    // leave the lines; a hidden footer is not part of what the grid shows.
    bool footerVisible() const { return footerVisible_; }
    void setFooterVisible(bool visible);
    bool groupFootersVisible() const { return groupFootersVisible_; }
    void setGroupFootersVisible(bool visible);

    // --- Summaries
    // False (and nothing changes) when the kind does not apply to the column.
    bool setFooterSummary(std::size_t c, SummaryKind kind);
    bool setGroupSummary(std::size_t c, SummaryKind kind);
    GridValue footerSummary(std::size_t c) const;
    GridValue groupSummary(std::uint32_t group, std::size_t c) const;
    // What a footer cell shows: the summary's value as text ("12",
    // "$1,234.50", "2.5"); "" for none or a null value.
    std::string footerText(std::size_t c) const;
    std::string groupFooterText(std::uint32_t group, std::size_t c) const;
    // A summary value as text: counts as integers, sums and averages of
    // numbers rounded to 15 digits, other values as the column shows them.
    static std::string summaryValueText(SummaryKind kind, const GridValue& v);

    // --- What the grid shows
    // Records passing the filter, in display order.
    const std::vector<std::uint32_t>& orderedRecords() const { return order_; }
    std::size_t recordCount() const { return order_.size(); }
    std::size_t lineCount() const { return lines_.size(); }
    const GridLine& line(std::size_t i) const { return lines_[i]; }
    std::size_t groupCount() const { return groups_.size(); }
    const GroupInfo& group(std::uint32_t g) const { return groups_[g]; }
    // The column a group groups by and its value.
    std::size_t groupColumn(std::uint32_t g) const { return group_[groups_[g].level].column; }
    GridValue groupKey(std::uint32_t g) const;
    // "Region : North (3 records)".
    std::string groupRowText(std::uint32_t g) const;
    GridValue value(std::uint32_t record, std::size_t c) const { return data_.value(record, columns_[c].field); }
    std::string displayText(std::uint32_t record, std::size_t c) const { return grid::displayText(value(record, c)); }
    // The line that shows a group's row, or a record (SIZE_MAX when hidden
    // in a collapsed group).
    std::size_t lineOfGroup(std::uint32_t g) const;
    std::size_t lineOfRecord(std::uint32_t record) const;

    // --- Incremental search
    // The first record from position `from` of orderedRecords() (going
    // forward, or backward with `backward`) whose display text in column c
    // begins with `text`, ignoring case. Its groups are expanded, so it
    // has a line. Nullopt when none.
    std::optional<std::size_t> incrementalSearch(std::size_t c, std::string_view text, std::size_t from,
                                                 bool backward = false);
    // The record's position in orderedRecords(), or SIZE_MAX.
    std::size_t positionOfRecord(std::uint32_t record) const;

    // Bytes the model holds: its copy of the values and what it built over
    // them (ranks, record order, groups, lines, summaries).
    std::size_t bytes() const;

    // --- Styles
    const StyleSheet& styleSheet() const { return styles_; }
    void setStyleSheet(StyleSheet sheet);

private:
    // A summary's result: a number, currency or date, or (Text) the record
    // whose value it is, held in `number`.
    struct SummaryCell {
        double number = 0;
        ValueKind kind = ValueKind::Null;
    };
    // One column's group summaries, one per group, in two arrays (9 bytes a group).
    struct SummaryColumn {
        std::vector<double> numbers;
        std::vector<ValueKind> kinds;
        void clear() {
            numbers.clear();
            kinds.clear();
        }
        std::size_t bytes() const { return numbers.capacity() * sizeof(double) + kinds.capacity(); }
    };

    const std::vector<std::uint32_t>& ranks(std::size_t field) const;
    // The records of every distinct value of a field, one per rank.
    const std::vector<std::uint32_t>& rankRecords(std::size_t field) const;
    std::size_t rankOf(std::size_t field, const GridValue& v) const;  // SIZE_MAX when absent
    void rebuild(unsigned flags, bool keepExpanded);
    std::unordered_set<std::string> expandedKeys() const;
    void applyFilter();
    void sortRecords();
    void buildGroups(const std::unordered_set<std::string>& expanded);
    void buildLines();
    void computeSummaries();
    void computeGroupSummaries(std::size_t c);
    void rebuildHeader();
    SummaryCell summarize(std::size_t c, SummaryKind kind, std::size_t from, std::size_t count) const;
    GridValue summaryValue(std::size_t c, const SummaryCell& cell) const;
    // The ranks of a record's grouping values down to `level`: one group's identity across rebuilds.
    std::string pathKey(std::uint32_t record, std::size_t level) const;
    void changed(unsigned flags);

    GridData data_;
    std::vector<GridColumn> columns_;
    std::vector<std::size_t> columnOrder_;
    std::vector<std::size_t> header_;
    std::vector<SortKey> sort_;
    std::vector<SortKey> group_;
    std::vector<ColumnFilter> filters_;
    StyleSheet styles_;
    bool footerVisible_ = true;
    bool groupFootersVisible_ = true;

    std::vector<std::uint32_t> order_;
    std::vector<GroupInfo> groups_;
    std::vector<GridLine> lines_;
    std::vector<SummaryCell> footer_;            // per column
    std::vector<SummaryColumn> groupSummaries_;  // per column (empty without a summary)

    mutable std::vector<std::vector<std::uint32_t>> ranks_;        // per field, per record
    mutable std::vector<std::vector<std::uint32_t>> rankRecords_;  // per field, per rank
    std::function<void(unsigned)> onChanged_;
};

}  // namespace gridmont::grid
