// Saving a file so that it is always either the old file or the complete new
// one: every program output that replaces a user's file (Save, convert, the
// grid export, other formats) goes through saveAtomically().
//
// What a save guarantees:
// - The new content goes to a hidden temporary file beside the target
//   (".gridmont-NAME.XXXXXX", in the same folder, so the rename below cannot
//   cross file systems). Only when it is complete and flushed to the disk
//   (fsync) is it renamed over the target, and the folder is flushed too, so
//   that after a crash or power loss the name points at the old file or at
//   the whole new one, never at an empty or partial file.
// - A failure at any point (the writer's own error, a full disk, a refused
//   rename) removes the temporary file and leaves the old file as it was. So
//   does SIGINT, SIGTERM or SIGHUP during the save: a handler removes the
//   temporary file before the process ends as the signal says. What SIGKILL
//   or a crash leaves behind is removed by a later save into that folder
//   once it is a day old.
// - A symbolic link is written through: the file it points to is replaced
//   and the link stays, as editors do.
// - A read-only target is refused ("FILE is read-only"), as are a target
//   that is a folder or no regular file, and a name that names no file
//   ("", "dir/", "." or "..").
// - The new file keeps the old one's permissions (and owner, where the
//   system allows); a new file gets 0666 less the umask.
// - Errors name the target and give the system's reason:
//   Cannot save file "out.xls". No space left on device
//
// Two hard links to the target are not kept together: the target's name gets
// the new file, the other link keeps the old content.
#pragma once

#include "common/Error.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace gridmont {

class SaveError : public FileError {
public:
    enum class Reason : std::uint8_t {
        ReadOnly,    // "FILE is read-only": the caller may offer another name
        NoFileName,  // the path names a folder or nothing
        Failed,      // the system refused (the reason is in the message)
    };
    SaveError(Reason reason, const std::string& message, std::string detail = {})
        : FileError(message, std::move(detail)), reason_(reason) {}
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};

// Writes the file at `path`: `write` produces the whole content into the
// stream it is given (buffered in large writes); whatever it throws ends
// the save as above and reaches the caller unchanged, unless a write to the
// disk had failed, which is then reported as the SaveError it is. Returns
// the path written: `path`, or the file a symbolic link `path` points to.
std::string saveAtomically(const std::string& path, const std::function<void(std::ostream&)>& write);

// The temporary files of saves are named ".gridmont-" + (a part of) the
// target's name + "." + six letters or digits.
bool isSaveTemporaryName(std::string_view fileName);

// For tests: called at each stage of a save; a hook that throws fails the
// save there, one that raises a signal kills it there.
enum class SaveStage : std::uint8_t { TemporaryCreated, Written, Flushed, Renamed };
void setSaveStageHook(void (*hook)(SaveStage));

}  // namespace gridmont
