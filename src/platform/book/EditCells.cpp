// SetCells: the command behind typed input, bold, cut, paste and formats.
#include "platform/book/Commands.h"

namespace gridmont {

namespace {
class SetCells final : public BookCommand {
public:
    SetCells(std::string text, int sheet, std::vector<PlacedCell> before, std::vector<PlacedCell> after,
             CellRange area)
        : BookCommand(std::move(text)), sheet_(sheet), before_(std::move(before)), after_(std::move(after)),
          area_(area) {}

    void redo(BookCore& core) override { apply(core, after_); }
    void undo(BookCore& core) override { apply(core, before_); }

private:
    void apply(BookCore& core, const std::vector<PlacedCell>& cells) {
        TcxBookSheet& s = core.sheetAt(sheet_);
        for (const PlacedCell& p : cells) s.put(p.col, p.row, p.data);
        core.changed({BookChange::Kind::Cells, sheet_, area_});
    }

    int sheet_;
    std::vector<PlacedCell> before_;
    std::vector<PlacedCell> after_;
    CellRange area_;
};
}  // namespace

std::unique_ptr<BookCommand> makeSetCells(std::string text, int sheet, std::vector<PlacedCell> before,
                                          std::vector<PlacedCell> after, CellRange area) {
    return std::make_unique<SetCells>(std::move(text), sheet, std::move(before), std::move(after), area);
}

}  // namespace gridmont
