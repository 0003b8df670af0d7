// SetCells: the command behind typed input, bold, cut, paste and formats.
#include "platform/book/Commands.h"

#include <algorithm>
#include <deque>

namespace gridmont {

bool appendCellEdit(BookCore& core, BookCommand* tail, const std::string& text, int sheet, int col, int row,
                    CellData before, CellData after);

namespace {
// Edits are kept in the order made; a cell's earlier content is stored only
// when it had one, so an import into empty cells costs one CellData a cell.
class SetCells final : public BookCommand {
public:
    SetCells(std::string text, int sheet, CellRange area) : BookCommand(std::move(text)), sheet_(sheet), area_(area) {}

    void add(std::vector<PlacedCell>& before, std::vector<PlacedCell>& after) {
        for (std::size_t i = 0; i < after.size(); ++i) {
            Edit e{after[i].col, after[i].row, kNoBefore, std::move(after[i].data)};
            // `before` lists the same positions; find the matching entry.
            const PlacedCell* b = nullptr;
            if (i < before.size() && before[i].col == e.col && before[i].row == e.row) {
                b = &before[i];
            } else {
                for (const PlacedCell& p : before)
                    if (p.col == e.col && p.row == e.row) b = &p;
            }
            if (b && b->data.kind != CellKind::None) {
                e.before = static_cast<std::uint32_t>(befores_.size());
                befores_.push_back(b->data);
            }
            edits_.push_back(std::move(e));
        }
    }

    void redo(BookCore& core) override {
        TcxBookSheet& s = core.sheetAt(sheet_);
        for (const Edit& e : edits_) s.put(e.col, e.row, e.after);
        core.changed({BookChange::Kind::Cells, sheet_, area_});
    }
    void undo(BookCore& core) override {
        TcxBookSheet& s = core.sheetAt(sheet_);
        // Backwards, so that a cell edited twice ends with its first content.
        for (auto it = edits_.rbegin(); it != edits_.rend(); ++it)
            s.put(it->col, it->row, it->before == kNoBefore ? CellData{} : befores_[it->before]);
        core.changed({BookChange::Kind::Cells, sheet_, area_});
    }
    bool mergeWith(BookCommand& next) override {
        auto* n = dynamic_cast<SetCells*>(&next);
        if (!n || n->sheet_ != sheet_ || n->text() != text()) return false;
        const std::uint32_t offset = static_cast<std::uint32_t>(befores_.size());
        for (Edit& e : n->edits_) {
            if (e.before != kNoBefore) e.before += offset;
            edits_.push_back(std::move(e));
        }
        for (CellData& d : n->befores_) befores_.push_back(std::move(d));
        area_ = {std::min(area_.left, n->area_.left), std::min(area_.top, n->area_.top),
                 std::max(area_.right, n->area_.right), std::max(area_.bottom, n->area_.bottom)};
        return true;
    }

    static constexpr std::uint32_t kNoBefore = 0xFFFFFFFFu;
    struct Edit {
        int col, row;
        std::uint32_t before;  // index into befores_, or kNoBefore: the cell was absent
        CellData after;
    };
    friend bool gridmont::appendCellEdit(BookCore&, BookCommand*, const std::string&, int, int, int, CellData,
                                         CellData);
    int sheet_;
    CellRange area_;
    std::deque<Edit> edits_;  // a deque: no copy spikes while an import grows it
    std::vector<CellData> befores_;
};
}  // namespace

bool appendCellEdit(BookCore& core, BookCommand* tail, const std::string& text, int sheet, int col, int row,
                    CellData before, CellData after) {
    auto* cmd = dynamic_cast<SetCells*>(tail);
    if (!cmd || cmd->sheet_ != sheet || cmd->text() != text) return false;
    core.sheetAt(sheet).put(col, row, after);
    SetCells::Edit e{col, row, SetCells::kNoBefore, std::move(after)};
    if (before.kind != CellKind::None) {
        e.before = static_cast<std::uint32_t>(cmd->befores_.size());
        cmd->befores_.push_back(std::move(before));
    }
    cmd->edits_.push_back(std::move(e));
    cmd->area_ = {std::min(cmd->area_.left, col), std::min(cmd->area_.top, row), std::max(cmd->area_.right, col),
                  std::max(cmd->area_.bottom, row)};
    core.changed({BookChange::Kind::Cells, sheet, {col, row, col, row}});
    return true;
}

std::unique_ptr<BookCommand> makeSetCells(std::string text, int sheet, std::vector<PlacedCell> before,
                                          std::vector<PlacedCell> after, CellRange area) {
    auto cmd = std::make_unique<SetCells>(std::move(text), sheet, area);
    cmd->add(before, after);
    return cmd;
}

}  // namespace gridmont
