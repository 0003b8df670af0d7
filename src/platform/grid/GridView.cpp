/*
 * GridView turns a GridData table into what the grid shows: the filtered record order, its
 * sorting, a tree of groups, a flat list of lines, and footer and group summaries. rebuild runs
 * the steps in a fixed order. applyFilter fills order_, sortRecords sorts it, buildGroups cuts it
 * into nested runs, buildLines flattens those into lines_, and computeSummaries fills the cells;
 * each step reads what the earlier ones built. Each field's values are ranked once and cached, and
 * filtering, sorting, grouping and expand keys all compare these ranks instead of values. Each
 * change reports flags through changed so a listener knows what to redraw.
 */
#include "platform/grid/GridView.h"

#include <algorithm>
#include <numeric>

namespace gridmont::grid {

namespace {

// summaryKindText indexes this by the numeric value of SummaryKind, so the entries must stay in
// the enum's order.
constexpr std::string_view kSummaryNames[] = {"None", "Sum", "Min", "Max", "Count", "Average"};

// Numeric and Currency columns start right-aligned, and they are the only types that accept Sum
// and Average.
bool numericType(ColumnType t) { return t == ColumnType::Numeric || t == ColumnType::Currency; }

// A value as the filter box writes it: texts in single quotes.
std::string filterValueText(const GridValue& v) {
    // Null is written as "(blanks)". Non-text values go through displayText so dates and currency
    // read as the grid shows them. A single quote inside a text is doubled, so it's becomes
    // 'it''s'.
    if (v.isNull()) return "(blanks)";
    if (v.kind != ValueKind::Text) return displayText(v);
    std::string out = "'";
    for (char ch : v.text) {
        if (ch == '\'') out += '\'';
        out += ch;
    }
    return out + "'";
}

}  // namespace

std::string_view summaryKindText(SummaryKind kind) { return kSummaryNames[static_cast<std::size_t>(kind)]; }

// Min, Max, Count and None are accepted for any column type.
bool summaryApplies(SummaryKind kind, ColumnType type) {
    if (kind == SummaryKind::Sum || kind == SummaryKind::Average) return numericType(type);
    return true;
}

// The constructor makes one column per field, in field order, so column c starts out showing field
// c with the field's name as its caption. The per-column and per-field vectors are sized here so
// later code can index them without checks.
GridView::GridView(GridData data) : data_(std::move(data)), styles_(StyleSheet::gridmontStyle()) {
    const auto& fields = data_.fields();
    columns_.resize(fields.size());
    for (std::size_t f = 0; f < fields.size(); ++f) {
        GridColumn& c = columns_[f];
        c.field = f;
        c.caption = fields[f].name;
        c.type = fields[f].type;
        c.alignment = numericType(c.type) ? Alignment::Right : Alignment::Left;
    }
    columnOrder_.resize(columns_.size());
    std::iota(columnOrder_.begin(), columnOrder_.end(), std::size_t(0));
    filters_.resize(columns_.size());
    ranks_.resize(fields.size());
    rankRecords_.resize(fields.size());
    groupSummaries_.resize(columns_.size());
    rebuildHeader();
    // Flags 0 means changed fires no callback while the view is being constructed.
    rebuild(0, false);
}

void GridView::changed(unsigned flags) {
    // Nothing is reported when no listener is set or when the flags are zero.
    if (onChanged_ && flags) onChanged_(flags);
}

// --- Columns

std::optional<std::size_t> GridView::findColumn(std::string_view caption) const {
    // An exact caption wins. Failing that, an equal-length caption that startsWithNoCase accepts
    // is taken, which amounts to ASCII case-insensitive equality: "price" finds "Price".
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].caption == caption) return c;
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].caption.size() == caption.size() && startsWithNoCase(columns_[c].caption, caption)) return c;
    return std::nullopt;
}

void GridView::rebuildHeader() {
    header_.clear();
    // The header lists visible, ungrouped columns in display order, because grouped columns show
    // as group rows instead. It must be rerun after any change to visibility, column order or
    // group_.
    for (std::size_t c : columnOrder_)
        if (columns_[c].visible && !isGrouped(c)) header_.push_back(c);
}

void GridView::setColumnWidth(std::size_t c, int pixels) {
    // Zero or negative widths become 1 pixel.
    columns_[c].width = std::max(pixels, 1);
    changed(kChangedColumns);
}

void GridView::setColumnVisible(std::size_t c, bool visible) {
    if (columns_[c].visible == visible) return;
    columns_[c].visible = visible;
    rebuildHeader();
    changed(kChangedColumns);
}

void GridView::setAlignment(std::size_t c, Alignment alignment) {
    columns_[c].alignment = alignment;
    changed(kChangedColumns);
}

void GridView::moveColumn(std::size_t c, std::size_t to) {
    // The column is removed before it is reinserted, and `to` is clamped to the shortened order.
    // With order [0,1,2], moveColumn(0, 5) gives [1,2,0]. A column not in the order is ignored.
    const auto it = std::find(columnOrder_.begin(), columnOrder_.end(), c);
    if (it == columnOrder_.end()) return;
    columnOrder_.erase(it);
    columnOrder_.insert(columnOrder_.begin() + static_cast<std::ptrdiff_t>(std::min(to, columnOrder_.size())), c);
    rebuildHeader();
    changed(kChangedColumns);
}

int GridView::bestFitWidth(std::size_t c, const std::function<int(std::string_view)>& measure, int padding,
                           std::size_t maxRecords) const {
    // The width covers the caption and the first maxRecords records of the current filtered,
    // sorted order (group rows are not measured), plus padding. The caller's measure function sets
    // the units.
    int width = measure(columns_[c].caption);
    const std::size_t n = std::min(maxRecords, order_.size());
    for (std::size_t i = 0; i < n; ++i) width = std::max(width, measure(displayText(order_[i], c)));
    return width + padding;
}

// --- Ranks: each field's values numbered in the grid's order, equal values
// alike. Sorting, grouping and value filters compare ranks, so a field's
// values are compared once, however often the view is rearranged.

const std::vector<std::uint32_t>& GridView::ranks(std::size_t field) const {
    // An empty vector means the ranks are not computed yet; with zero rows the empty vector is
    // returned every time. Records are sorted by value, with ties broken by record index, and then
    // numbered densely so equal values share a rank. Example: values [B, A, B, null] sort as
    // records 3, 1, 0, 2 and give ranks [2, 1, 2, 0], with rankRecords [3, 1, 0].
    auto& r = ranks_[field];
    if (!r.empty() || data_.rowCount() == 0) return r;
    const std::size_t n = data_.rowCount();
    std::vector<std::uint32_t> byValue(n);
    std::iota(byValue.begin(), byValue.end(), 0u);
    std::sort(byValue.begin(), byValue.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = compareValues(data_.value(a, field), data_.value(b, field));
        return c < 0 || (c == 0 && a < b);
    });
    r.resize(n);
    auto& records = rankRecords_[field];
    records.clear();
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && compareValues(data_.value(byValue[i - 1], field), data_.value(byValue[i], field)) != 0) ++rank;
        // Each rank keeps its first record in the sorted run, which is the lowest record index
        // holding that value.
        if (records.size() == rank) records.push_back(byValue[i]);
        r[byValue[i]] = rank;
    }
    return r;
}

const std::vector<std::uint32_t>& GridView::rankRecords(std::size_t field) const {
    ranks(field);
    return rankRecords_[field];
}

// This is a binary search over the rank representatives, which are in value order. It returns
// SIZE_MAX when no record holds a value equal to v.
std::size_t GridView::rankOf(std::size_t field, const GridValue& v) const {
    const auto& records = rankRecords(field);
    const auto it = std::lower_bound(records.begin(), records.end(), v, [&](std::uint32_t rec, const GridValue& x) {
        return compareValues(data_.value(rec, field), x) < 0;
    });
    if (it == records.end() || compareValues(data_.value(*it, field), v) != 0) return SIZE_MAX;
    return static_cast<std::size_t>(it - records.begin());
}

// --- Rebuilding what the grid shows

void GridView::rebuild(unsigned flags, bool keepExpanded) {
    // The expand keys are read from the old groups_ and order_ before the steps below replace
    // them. When keepExpanded is false, every new group starts collapsed.
    std::unordered_set<std::string> expanded;
    if (keepExpanded) expanded = expandedKeys();
    applyFilter();
    sortRecords();
    buildGroups(expanded);
    buildLines();
    computeSummaries();
    changed(flags);
}

// Each active filter becomes a mask over its field's ranks. A by-values filter sets only the ranks
// of the listed values, and a listed value that no record holds is skipped. Conditions are then
// tested once per distinct value on its representative record, so k distinct values cost k tests
// however many rows share them. A record passes when every mask is set at its rank, and order_
// ends up in ascending record index.
void GridView::applyFilter() {
    const std::size_t n = data_.rowCount();
    struct Pass {
        const std::vector<std::uint32_t>* ranks;
        std::vector<char> byRank;
    };
    std::vector<Pass> passes;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const ColumnFilter& f = filters_[c];
        // The n == 0 guard skips the filters on an empty table, where there are no ranks to index.
        if (!f.active() || n == 0) continue;
        const std::size_t field = columns_[c].field;
        const auto& records = rankRecords(field);
        // Every rank starts out passing, so a filter without byValues is narrowed only by its
        // conditions.
        Pass p{&ranks(field), std::vector<char>(records.size(), 1)};
        if (f.byValues) {
            std::vector<char> listed(records.size(), 0);
            for (const OwnedValue& v : f.values) {
                const std::size_t r = rankOf(field, v.view());
                if (r != SIZE_MAX) listed[r] = 1;
            }
            p.byRank = std::move(listed);
        }
        for (std::size_t r = 0; r < records.size(); ++r) {
            if (!p.byRank[r]) continue;
            const GridValue v = data_.value(records[r], field);
            for (const Condition& cond : f.conditions)
                if (!cond.matches(v)) {
                    p.byRank[r] = 0;
                    break;
                }
        }
        passes.push_back(std::move(p));
    }
    order_.clear();
    order_.reserve(n);
    for (std::uint32_t rec = 0; rec < n; ++rec) {
        bool ok = true;
        for (const Pass& p : passes)
            if (!p.byRank[(*p.ranks)[rec]]) {
                ok = false;
                break;
            }
        if (ok) order_.push_back(rec);
    }
}

// Group keys come first so that each group's records end up contiguous, which buildGroups relies
// on. Sort keys on grouped columns are skipped, since their direction lives in group_. With no
// keys, order_ keeps the record order that applyFilter gave it.
void GridView::sortRecords() {
    struct Key {
        const std::uint32_t* ranks;
        bool descending;
    };
    std::vector<Key> keys;
    for (const SortKey& k : group_) keys.push_back({ranks(columns_[k.column].field).data(), k.descending});
    for (const SortKey& k : sort_)
        if (!isGrouped(k.column)) keys.push_back({ranks(columns_[k.column].field).data(), k.descending});
    if (keys.empty() || order_.empty()) return;
    std::sort(order_.begin(), order_.end(), [&keys](std::uint32_t a, std::uint32_t b) {
        for (const Key& k : keys) {
            const std::uint32_t x = k.ranks[a], y = k.ranks[b];
            if (x != y) return k.descending ? x > y : x < y;
        }
        return a < b;  // stable: equal rows keep the records' order
    });
}

// The key joins the record's raw rank bytes for group levels 0..level, four bytes per level.
// Because ranks are cached per field, the same group path gives the same key across rebuilds.
std::string GridView::pathKey(std::uint32_t record, std::size_t level) const {
    std::string key;
    for (std::size_t k = 0; k <= level; ++k) {
        const std::uint32_t r = ranks(columns_[group_[k].column].field)[record];
        key.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return key;
}

std::unordered_set<std::string> GridView::expandedKeys() const {
    std::unordered_set<std::string> keys;
    for (const GroupInfo& g : groups_)
        if (g.expanded) keys.insert(pathKey(order_[g.first], g.level));
    return keys;
}

// This walks order_ once. At each position it finds the first level whose rank differs from the
// previous record, closes the open groups from the deepest level up to that one, and opens new
// groups for it and the deeper levels. groups_ ends up in preorder, with each group's descendants
// between it and its subtreeEnd. Example with two levels, rows (A,x),(A,x),(A,y),(B,y): A{first 0,
// count 3, end 3}, x{0,2,2}, y{2,1,3}, B{3,1,5}, y{3,1,5}.
void GridView::buildGroups(const std::unordered_set<std::string>& expanded) {
    groups_.clear();
    const std::size_t levels = group_.size();
    if (levels == 0) return;
    std::vector<const std::uint32_t*> keyRanks;
    for (const SortKey& k : group_) keyRanks.push_back(ranks(columns_[k.column].field).data());
    std::vector<std::uint32_t> open(levels, kNoGroup);
    auto close = [&](std::size_t level, std::size_t pos) {
        GroupInfo& g = groups_[open[level]];
        g.count = static_cast<std::uint32_t>(pos - g.first);
        // Groups close deepest first, before any new group opens, so everything pushed after this
        // group belongs to its subtree.
        g.subtreeEnd = static_cast<std::uint32_t>(groups_.size());
    };
    for (std::size_t pos = 0; pos < order_.size(); ++pos) {
        const std::uint32_t rec = order_[pos];
        std::size_t start = 0;
        if (pos > 0) {
            const std::uint32_t prev = order_[pos - 1];
            while (start < levels && keyRanks[start][rec] == keyRanks[start][prev]) ++start;
            // A record whose key matches on every level stays in the current leaf group.
            if (start == levels) continue;
        }
        for (std::size_t k = levels; k-- > start;)
            if (open[k] != kNoGroup) close(k, pos);
        for (std::size_t k = start; k < levels; ++k) {
            GroupInfo g;
            g.level = static_cast<std::uint8_t>(k);
            g.parent = k > 0 ? open[k - 1] : kNoGroup;
            g.first = static_cast<std::uint32_t>(pos);
            // When nothing is to be restored, no path keys are built.
            g.expanded = !expanded.empty() && expanded.count(pathKey(rec, k)) > 0;
            open[k] = static_cast<std::uint32_t>(groups_.size());
            groups_.push_back(g);
        }
    }
    for (std::size_t k = levels; k-- > 0;)
        if (open[k] != kNoGroup) close(k, order_.size());
}

// Without grouping, lines_ holds one Data line per record. Otherwise it walks the top-level groups
// and recurses. A collapsed group adds only its group row, plus a footer line when group footers
// are on. For Group and GroupFooter lines the index is the group index; for Data lines it is the
// record index.
void GridView::buildLines() {
    lines_.clear();
    const std::size_t levels = group_.size();
    if (levels == 0) {
        lines_.reserve(order_.size());
        for (std::uint32_t rec : order_) lines_.push_back({LineKind::Data, 0, rec});
        return;
    }
    // Group row, its contents when expanded, then its footer (always shown).
    auto emit = [&](auto&& self, std::uint32_t g) -> void {
        const GroupInfo& info = groups_[g];
        lines_.push_back({LineKind::Group, info.level, g});
        if (info.expanded) {
            if (info.level + 1u == levels) {
                for (std::uint32_t pos = info.first; pos < info.first + info.count; ++pos)
                    lines_.push_back({LineKind::Data, static_cast<std::uint8_t>(levels), order_[pos]});
            } else {
                // The first child of a group is the next entry in groups_. Each next sibling
                // starts at the previous child's subtreeEnd.
                for (std::uint32_t child = g + 1; child < info.subtreeEnd; child = groups_[child].subtreeEnd)
                    self(self, child);
            }
        }
        if (groupFootersVisible_) lines_.push_back({LineKind::GroupFooter, info.level, g});
    };
    // Top-level groups are reached by jumping from one subtreeEnd to the next.
    for (std::uint32_t g = 0; g < groups_.size(); g = groups_[g].subtreeEnd) emit(emit, g);
}

// --- Footers

void GridView::setFooterVisible(bool visible) {
    if (footerVisible_ == visible) return;
    // The footer cells are kept computed whether or not the footer is shown, so only a redraw is
    // needed.
    footerVisible_ = visible;
    changed(kChangedSummaries);
}

void GridView::setGroupFootersVisible(bool visible) {
    if (groupFootersVisible_ == visible) return;
    groupFootersVisible_ = visible;
    // Group footers are lines of their own, so lines_ must be rebuilt.
    buildLines();
    changed(kChangedLines);
}

// --- Summaries

GridView::SummaryCell GridView::summarize(std::size_t c, SummaryKind kind, std::size_t from, std::size_t count) const {
    SummaryCell out;
    if (kind == SummaryKind::None) return out;
    const std::size_t field = columns_[c].field;
    const bool textColumn = columns_[c].type == ColumnType::Text;
    std::size_t present = 0, numbers = 0;
    double sum = 0;
    bool have = false;
    GridValue best;
    std::uint32_t bestRecord = 0;
    for (std::size_t pos = from; pos < from + count; ++pos) {
        const std::uint32_t rec = order_[pos];
        const ValueKind k = data_.kind(rec, field);
        if (k == ValueKind::Null) continue;
        ++present;
        switch (kind) {
        case SummaryKind::Sum:
        case SummaryKind::Average:
            if (k == ValueKind::Number || k == ValueKind::Currency) {
                sum += data_.value(rec, field).number;
                ++numbers;
            }
            break;
        case SummaryKind::Min:
        case SummaryKind::Max: {
            if (textColumn != (k == ValueKind::Text)) break;
            const GridValue v = data_.value(rec, field);
            // The first candidate is taken without comparing. Later ones replace it only when
            // strictly smaller or larger, so ties keep the earliest position.
            const int cmp = have ? compareValues(v, best) : 0;
            if (!have || (kind == SummaryKind::Min ? cmp < 0 : cmp > 0)) {
                best = v;
                bestRecord = rec;
                have = true;
            }
            break;
        }
        default: break;
        }
    }
    // In currency columns, Sum and Average keep the Currency kind so they display with the symbol.
    const ValueKind sumKind = columns_[c].type == ColumnType::Currency ? ValueKind::Currency : ValueKind::Number;
    switch (kind) {
    case SummaryKind::Count:
        out.kind = ValueKind::Number;
        out.number = static_cast<double>(present);
        break;
    case SummaryKind::Sum:
        if (numbers) out = {sum, sumKind};
        break;
    case SummaryKind::Average:
        if (numbers) out = {sum / static_cast<double>(numbers), sumKind};
        break;
    case SummaryKind::Min:
    case SummaryKind::Max:
        // A text minimum or maximum stores its record index in number, so the cell holds no view
        // into the data; summaryValue turns it back into a value.
        if (have) out = {best.kind == ValueKind::Text ? static_cast<double>(bestRecord) : best.number, best.kind};
        break;
    case SummaryKind::None: break;
    }
    return out;
}

GridValue GridView::summaryValue(std::size_t c, const SummaryCell& cell) const {
    // The record index stored by summarize is resolved into that record's value in column c.
    if (cell.kind == ValueKind::Text) return value(static_cast<std::uint32_t>(cell.number), c);
    return {cell.kind, cell.number, {}};
}

// Summaries need the final order_ and groups_, which is why this step runs last in rebuild.
void GridView::computeSummaries() {
    footer_.assign(columns_.size(), SummaryCell{});
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        footer_[c] = summarize(c, columns_[c].footerSummary, 0, order_.size());
        computeGroupSummaries(c);
    }
}

// The numbers and kinds arrays run parallel and are indexed by group. With None they stay cleared,
// and groupSummary then returns a null value.
void GridView::computeGroupSummaries(std::size_t c) {
    SummaryColumn& per = groupSummaries_[c];
    per.clear();
    const SummaryKind kind = columns_[c].groupSummary;
    if (kind == SummaryKind::None) return;
    per.numbers.resize(groups_.size());
    per.kinds.resize(groups_.size());
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const SummaryCell cell = summarize(c, kind, groups_[g].first, groups_[g].count);
        per.numbers[g] = cell.number;
        per.kinds[g] = cell.kind;
    }
}

bool GridView::setFooterSummary(std::size_t c, SummaryKind kind) {
    // When the kind does not fit the column type, false is returned and nothing changes. Otherwise
    // only this column's footer is recomputed, with no rebuild.
    if (!summaryApplies(kind, columns_[c].type)) return false;
    columns_[c].footerSummary = kind;
    footer_[c] = summarize(c, kind, 0, order_.size());
    changed(kChangedSummaries);
    return true;
}

bool GridView::setGroupSummary(std::size_t c, SummaryKind kind) {
    if (!summaryApplies(kind, columns_[c].type)) return false;
    columns_[c].groupSummary = kind;
    computeGroupSummaries(c);
    changed(kChangedSummaries);
    return true;
}

GridValue GridView::footerSummary(std::size_t c) const { return summaryValue(c, footer_[c]); }

GridValue GridView::groupSummary(std::uint32_t group, std::size_t c) const {
    const SummaryColumn& per = groupSummaries_[c];
    if (group >= per.kinds.size()) return {};
    return summaryValue(c, SummaryCell{per.numbers[group], per.kinds[group]});
}

// Count shows plainly. Number sums and averages are rounded to 15 significant digits, and currency
// or dates go through displayText.
std::string GridView::summaryValueText(SummaryKind kind, const GridValue& v) {
    if (v.isNull()) return {};
    if (kind == SummaryKind::Count) return numberDisplay(v.number);
    if (v.kind == ValueKind::Number && (kind == SummaryKind::Sum || kind == SummaryKind::Average))
        return roundedNumberDisplay(v.number);
    return grid::displayText(v);
}

std::string GridView::footerText(std::size_t c) const {
    return summaryValueText(columns_[c].footerSummary, footerSummary(c));
}

std::string GridView::groupFooterText(std::uint32_t group, std::size_t c) const {
    return summaryValueText(columns_[c].groupSummary, groupSummary(group, c));
}

// --- Sorting

void GridView::sortBy(std::size_t c, bool descending, bool add) {
    // For a grouped column, only the direction of its group level changes. With add, the column
    // becomes an extra key, or its existing key changes direction; without add, it replaces every
    // sort key. Expanded groups are kept.
    if (isGrouped(c)) {
        for (SortKey& k : group_)
            if (k.column == c) k.descending = descending;
    } else if (add) {
        auto it = std::find_if(sort_.begin(), sort_.end(), [c](const SortKey& k) { return k.column == c; });
        if (it != sort_.end()) it->descending = descending;
        else sort_.push_back({c, descending});
    } else {
        sort_ = {{c, descending}};
    }
    rebuild(kChangedLines | kChangedColumns | kChangedSummaries, true);
}

std::optional<bool> GridView::sortDescending(std::size_t c) const {
    // group_ is checked first, and groupBy removes a column's sort key, so a column is never in
    // both lists.
    for (const SortKey& k : group_)
        if (k.column == c) return k.descending;
    for (const SortKey& k : sort_)
        if (k.column == c) return k.descending;
    return std::nullopt;
}

void GridView::clearSorting(std::size_t c) {
    const auto before = sort_.size();
    std::erase_if(sort_, [c](const SortKey& k) { return k.column == c; });
    if (sort_.size() != before) rebuild(kChangedLines | kChangedColumns | kChangedSummaries, true);
}

void GridView::clearAllSorting() {
    if (sort_.empty()) return;
    sort_.clear();
    rebuild(kChangedLines | kChangedColumns | kChangedSummaries, true);
}

// --- Grouping

bool GridView::isGrouped(std::size_t c) const {
    return std::any_of(group_.begin(), group_.end(), [c](const SortKey& k) { return k.column == c; });
}

void GridView::groupBy(std::size_t c, std::size_t level) {
    // The column keeps its current direction and is taken out of both group_ and sort_ so it
    // appears once. A level past the end appends it as the innermost level. After regrouping,
    // every group starts collapsed.
    bool descending = sortDescending(c).value_or(false);
    std::erase_if(group_, [c](const SortKey& k) { return k.column == c; });
    std::erase_if(sort_, [c](const SortKey& k) { return k.column == c; });
    group_.insert(group_.begin() + static_cast<std::ptrdiff_t>(std::min(level, group_.size())), {c, descending});
    rebuildHeader();
    rebuild(kChangedLines | kChangedColumns | kChangedSummaries, false);
}

void GridView::ungroup(std::size_t c) {
    if (!isGrouped(c)) return;
    std::erase_if(group_, [c](const SortKey& k) { return k.column == c; });
    rebuildHeader();
    rebuild(kChangedLines | kChangedColumns | kChangedSummaries, false);
}

void GridView::clearGrouping() {
    if (group_.empty()) return;
    group_.clear();
    rebuildHeader();
    rebuild(kChangedLines | kChangedColumns | kChangedSummaries, false);
}

// --- Expand and collapse

void GridView::setExpanded(std::uint32_t group, bool expanded) {
    // Out-of-range indexes and unchanged states are ignored.
    if (group >= groups_.size() || groups_[group].expanded == expanded) return;
    groups_[group].expanded = expanded;
    buildLines();
    changed(kChangedLines);
}

void GridView::expandAll() {
    for (GroupInfo& g : groups_) g.expanded = true;
    buildLines();
    changed(kChangedLines);
}

void GridView::collapseAll() {
    for (GroupInfo& g : groups_) g.expanded = false;
    buildLines();
    changed(kChangedLines);
}

// --- Filtering

void GridView::setFilter(std::size_t c, ColumnFilter filter) {
    filters_[c] = std::move(filter);
    // The column's filter is replaced, and the rebuild keeps expanded groups open where their
    // paths still exist.
    rebuild(kChangedLines | kChangedSummaries | kChangedFilter, true);
}

void GridView::clearFilter(std::size_t c) {
    if (!filters_[c].active()) return;
    setFilter(c, ColumnFilter{});
}

void GridView::clearAllFilters() {
    if (!filtered()) return;
    for (ColumnFilter& f : filters_) f = ColumnFilter{};
    rebuild(kChangedLines | kChangedSummaries | kChangedFilter, true);
}

bool GridView::filtered() const {
    return std::any_of(filters_.begin(), filters_.end(), [](const ColumnFilter& f) { return f.active(); });
}

// Parts are joined with " and " in display column order, hidden columns included. A single blank
// value reads "[City] is blank". Several values read "[City] in ('Oslo', (blanks))", in the order
// the filter stores them.
std::string GridView::filterText() const {
    std::string out;
    auto part = [&out](const std::string& text) {
        if (!out.empty()) out += " and ";
        out += text;
    };
    for (std::size_t c : columnOrder_) {
        const ColumnFilter& f = filters_[c];
        const std::string name = "[" + columns_[c].caption + "]";
        if (f.byValues) {
            if (f.values.size() == 1) {
                part(name +
                     (f.values[0].kind == ValueKind::Null ? " is blank" : " = " + filterValueText(f.values[0].view())));
            } else {
                std::string list = name + " in (";
                for (std::size_t i = 0; i < f.values.size(); ++i) {
                    if (i > 0) list += ", ";
                    list += filterValueText(f.values[i].view());
                }
                list += ')';
                part(list);
            }
        }
        for (const Condition& cond : f.conditions) {
            std::string text = name + " " + std::string(filterOpText(cond.op));
            if (!filterOpIsUnary(cond.op)) text += " " + filterValueText(cond.operand.view());
            part(text);
        }
    }
    return out;
}

// This gives one value per rank in grid order, nulls first. The values are views into the grid's
// data.
std::vector<GridValue> GridView::distinctValues(std::size_t c) const {
    const std::size_t field = columns_[c].field;
    std::vector<GridValue> out;
    for (std::uint32_t rec : rankRecords(field)) out.push_back(data_.value(rec, field));
    return out;
}

// --- Lines, groups, search

GridValue GridView::groupKey(std::uint32_t g) const { return value(order_[groups_[g].first], groupColumn(g)); }

std::string GridView::groupRowText(std::uint32_t g) const {
    const GridValue key = groupKey(g);
    const std::uint32_t n = groups_[g].count;
    return columns_[groupColumn(g)].caption + " : " + (key.isNull() ? std::string("(blank)") : grid::displayText(key)) +
           " (" + std::to_string(n) + (n == 1 ? " record)" : " records)");
}

// Both lookups scan lines_ linearly and return SIZE_MAX when nothing is shown, for example for a
// record that is filtered out or inside a collapsed group.
std::size_t GridView::lineOfGroup(std::uint32_t g) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == LineKind::Group && lines_[i].index == g) return i;
    return SIZE_MAX;
}

std::size_t GridView::lineOfRecord(std::uint32_t record) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == LineKind::Data && lines_[i].index == record) return i;
    return SIZE_MAX;
}

std::size_t GridView::positionOfRecord(std::uint32_t record) const {
    const auto it = std::find(order_.begin(), order_.end(), record);
    return it == order_.end() ? SIZE_MAX : static_cast<std::size_t>(it - order_.begin());
}

// This searches order_ positions, not lines, for a display text that starts with `text`. Forward
// runs from `from` to the end; backward runs from `from` down to 0, with both starts clamped.
// Every group containing the found position is expanded, so the record gets a line. It returns a
// position in order_, and lineOfRecord(order_[pos]) gives its line.
std::optional<std::size_t> GridView::incrementalSearch(std::size_t c, std::string_view text, std::size_t from,
                                                       bool backward) {
    if (order_.empty() || text.empty()) return std::nullopt;
    std::optional<std::size_t> found;
    if (!backward) {
        for (std::size_t pos = std::min(from, order_.size()); pos < order_.size(); ++pos)
            if (startsWithNoCase(displayText(order_[pos], c), text)) {
                found = pos;
                break;
            }
    } else {
        for (std::size_t pos = std::min(from + 1, order_.size()); pos-- > 0;)
            if (startsWithNoCase(displayText(order_[pos], c), text)) {
                found = pos;
                break;
            }
    }
    if (!found) return std::nullopt;
    bool opened = false;
    for (GroupInfo& g : groups_)
        if (g.first <= *found && *found < g.first + g.count && !g.expanded) {
            g.expanded = true;
            opened = true;
        }
    if (opened) {
        buildLines();
        changed(kChangedLines);
    }
    return found;
}

// The estimate counts vector capacities rather than sizes, plus what the data reports for itself.
std::size_t GridView::bytes() const {
    const auto vec = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    std::size_t n = data_.bytes() + vec(order_) + vec(groups_) + vec(lines_) + vec(footer_) + vec(columns_);
    for (const auto& v : ranks_) n += vec(v);
    for (const auto& v : rankRecords_) n += vec(v);
    for (const auto& v : groupSummaries_) n += v.bytes();
    return n;
}

void GridView::setStyleSheet(StyleSheet sheet) {
    // Only a restyle is reported; lines and summaries stay as they are.
    styles_ = std::move(sheet);
    changed(kChangedStyles);
}

}  // namespace gridmont::grid
