// Internal: the book's undo history. A command prepares its state once when it
// is made; redo() and undo() apply it. Commands pushed while an update is open
// gather into one compound step.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace gridmont {

struct BookCore;

class BookCommand {
public:
    explicit BookCommand(std::string text) : text_(std::move(text)) {}
    virtual ~BookCommand() = default;
    virtual void redo(BookCore& core) = 0;
    virtual void undo(BookCore& core) = 0;
    // Takes over `next` (already done) when both belong together, e.g. cell
    // edits of one update; true when merged.
    virtual bool mergeWith(BookCommand& /*next*/) { return false; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class CompoundCommand : public BookCommand {
public:
    using BookCommand::BookCommand;
    void add(std::unique_ptr<BookCommand> c) {
        if (!children_.empty() && children_.back()->mergeWith(*c)) return;
        children_.push_back(std::move(c));
    }
    bool empty() const { return children_.empty(); }
    std::size_t size() const { return children_.size(); }
    std::unique_ptr<BookCommand> takeOnly() { return std::move(children_.front()); }
    BookCommand* last() { return children_.empty() ? nullptr : children_.back().get(); }
    void redo(BookCore& core) override;
    void undo(BookCore& core) override;

private:
    std::vector<std::unique_ptr<BookCommand>> children_;
};

class UndoStack {
public:
    // Runs the command's redo() and records it. Throws what redo() throws,
    // recording nothing.
    void push(BookCore& core, std::unique_ptr<BookCommand> command);
    // The last command of the open update, or null.
    BookCommand* groupTail() { return group_ && recording_ ? group_->last() : nullptr; }
    void beginGroup();
    void endGroup();  // the outermost end records the gathered step
    int count() const { return static_cast<int>(done_.size()); }
    int redoCount() const { return static_cast<int>(undone_.size()); }
    std::string undoText() const;
    std::string redoText() const;
    void undo(BookCore& core);
    void redo(BookCore& core);
    // Empties the history; the book then counts as unmodified.
    void clear();
    // Until the outermost endGroup(), commands are done but not kept: they
    // and the steps before them can no longer be undone, yet modified()
    // stays true until clear(). A command kept for undo holds the cells'
    // old and new contents, which for a whole imported workbook is several
    // times the book itself.
    void stopRecording();
    bool recording() const { return recording_; }
    // An edit done without a command while not recording.
    void doneUnrecorded() {
        undone_.clear();
        forgottenSteps_ = true;
    }
    bool modified() const { return !done_.empty() || forgottenSteps_; }

private:
    std::vector<std::unique_ptr<BookCommand>> done_;
    std::vector<std::unique_ptr<BookCommand>> undone_;
    std::unique_ptr<CompoundCommand> group_;
    int groupLevel_ = 0;
    bool forgottenSteps_ = false;
    bool recording_ = true;
};

}  // namespace gridmont
