// SplitMergedCells: removes the merged ranges that overlap a rectangle.
#include "platform/book/Commands.h"

namespace gridmont {

namespace {
class SplitMergedCells final : public BookCommand {
public:
    SplitMergedCells(int sheet, std::vector<std::pair<std::size_t, CellRange>> removed)
        : BookCommand("Split Cells"), sheet_(sheet), removed_(std::move(removed)) {}

    void redo(BookCore& core) override {
        auto& merges = core.sheetAt(sheet_).merges();
        // Erasing from the highest recorded index down keeps the lower indices valid: with hits at
        // 1 and 3, erasing 1 first would shift the range at 3 to 2.
        for (auto it = removed_.rbegin(); it != removed_.rend(); ++it)
            merges.erase(merges.begin() + static_cast<std::ptrdiff_t>(it->first));
        core.changed({BookChange::Kind::Structure, sheet_, {}});
    }
    void undo(BookCore& core) override {
        auto& merges = core.sheetAt(sheet_).merges();
        // Ascending order puts each range back at its old index, since every lower removed range
        // is already back in place.
        for (const auto& [index, range] : removed_)
            merges.insert(merges.begin() + static_cast<std::ptrdiff_t>(index), range);
        core.changed({BookChange::Kind::Structure, sheet_, {}});
    }

private:
    int sheet_;
    std::vector<std::pair<std::size_t, CellRange>> removed_;  // ascending index
};
}  // namespace

std::unique_ptr<BookCommand> makeSplitMergedCells(BookCore& core, int sheet, CellRange rect) {
    const auto& merges = core.sheetAt(sheet).merges();
    std::vector<std::pair<std::size_t, CellRange>> hit;
    for (std::size_t i = 0; i < merges.size(); ++i) {
        // Each overlapping range is recorded with its index in ascending order, which both redo
        // and undo rely on.
        if (rangesIntersect(merges[i], rect)) hit.emplace_back(i, merges[i]);
    }
    // No overlap yields no command.
    if (hit.empty()) return nullptr;
    return std::make_unique<SplitMergedCells>(sheet, std::move(hit));
}

}  // namespace gridmont
