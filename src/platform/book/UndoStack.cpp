/*
 * Runs commands and keeps them on a done list and an undone list. Undo reverses the last done
 * command and moves it across; redo moves it back. Between beginGroup and the outermost endGroup,
 * commands gather into one compound that takes its first command's text. While recording is
 * stopped, commands still run but are dropped, and forgottenSteps_ keeps the book counted as
 * modified.
 */
#include "platform/book/UndoStack.h"

namespace gridmont {

void CompoundCommand::redo(BookCore& core) {
    for (auto& c : children_) c->redo(core);
}

void CompoundCommand::undo(BookCore& core) {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->undo(core);
}

void UndoStack::push(BookCore& core, std::unique_ptr<BookCommand> command) {
    // redo() runs before anything is changed, so a throw leaves the history untouched. After it
    // succeeds, the redo list is dropped.
    command->redo(core);
    undone_.clear();
    if (!recording_) return doneUnrecorded();
    if (groupLevel_ > 0) {
        if (!group_) group_ = std::make_unique<CompoundCommand>(command->text());
        group_->add(std::move(command));
    } else {
        done_.push_back(std::move(command));
    }
}

void UndoStack::beginGroup() { ++groupLevel_; }

void UndoStack::endGroup() {
    if (groupLevel_ == 0) return;
    if (--groupLevel_ > 0) return;
    recording_ = true;
    if (!group_) return;
    std::unique_ptr<CompoundCommand> g = std::move(group_);
    if (g->size() == 1) done_.push_back(g->takeOnly());
    else done_.push_back(std::move(g));
}

std::string UndoStack::undoText() const { return done_.empty() ? std::string() : done_.back()->text(); }
std::string UndoStack::redoText() const { return undone_.empty() ? std::string() : undone_.back()->text(); }

void UndoStack::undo(BookCore& core) {
    if (done_.empty()) return;
    std::unique_ptr<BookCommand> c = std::move(done_.back());
    done_.pop_back();
    c->undo(core);
    undone_.push_back(std::move(c));
}

void UndoStack::redo(BookCore& core) {
    if (undone_.empty()) return;
    std::unique_ptr<BookCommand> c = std::move(undone_.back());
    undone_.pop_back();
    c->redo(core);
    done_.push_back(std::move(c));
}

void UndoStack::clear() {
    done_.clear();
    undone_.clear();
    group_.reset();
    forgottenSteps_ = false;
}

void UndoStack::stopRecording() {
    const bool any = modified() || (group_ && !group_->empty());
    clear();
    forgottenSteps_ = any;
    // Outside any group, recording stays on, so a stop lasts only within an open update, until its
    // outermost endGroup.
    recording_ = groupLevel_ == 0;
}

}  // namespace gridmont
