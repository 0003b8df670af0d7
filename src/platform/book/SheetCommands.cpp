// RenameSheet and AddSheet.
#include "platform/book/Commands.h"

namespace gridmont {

namespace {
// Redo and undo both go through set(), which names the sheet at sheet_ and reports a Sheets change
// for that index; makeRenameSheet reads the old name when the command is made.
class RenameSheet final : public BookCommand {
public:
    RenameSheet(int sheet, std::string oldName, std::string newName)
        : BookCommand("Rename Sheet"), sheet_(sheet), old_(std::move(oldName)), new_(std::move(newName)) {}
    void redo(BookCore& core) override { set(core, new_); }
    void undo(BookCore& core) override { set(core, old_); }

private:
    void set(BookCore& core, const std::string& name) {
        core.sheetAt(sheet_).setName(name);
        core.changed({BookChange::Kind::Sheets, sheet_, {}});
    }
    int sheet_;
    std::string old_, new_;
};

class AddSheet final : public BookCommand {
public:
    AddSheet(int index, std::string name) : BookCommand("Add Sheet"), index_(index), name_(std::move(name)) {}
    void redo(BookCore& core) override {
        // The first redo has no held sheet and adds a new one by name; after an undo, the same
        // sheet object that undo took goes back in at index_, keeping its cells and settings.
        if (held_) core.insertSheet(index_, std::move(held_));
        else core.addSheet(name_, false);
        core.changed({BookChange::Kind::Sheets, index_, {}});
    }
    void undo(BookCore& core) override {
        held_ = core.takeSheet(index_);
        core.changed({BookChange::Kind::Sheets, index_, {}});
    }

private:
    int index_;
    std::string name_;
    std::unique_ptr<TcxBookSheet> held_;  // the sheet while undone
};
}  // namespace

std::unique_ptr<BookCommand> makeRenameSheet(BookCore& core, int sheet, std::string name) {
    return std::make_unique<RenameSheet>(sheet, core.sheetAt(sheet).name(), std::move(name));
}

std::unique_ptr<BookCommand> makeAddSheet(BookCore& core, std::string name) {
    // index_ is the sheet count at this moment, the position just past the last sheet.
    return std::make_unique<AddSheet>(static_cast<int>(core.sheets.size()), std::move(name));
}

}  // namespace gridmont
