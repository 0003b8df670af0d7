#include "common/AtomicSave.h"

#include "common/FileOutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>

namespace gridmont {

namespace {

constexpr std::string_view kTemporaryPrefix = ".gridmont-";
constexpr std::size_t kNameKept = 100;          // bytes of the target's name in the temporary name
constexpr std::time_t kStaleAfter = 24 * 3600;  // seconds
constexpr int kMaxLinks = 40;                   // as the kernel's own limit on symbolic links

std::atomic<void (*)(SaveStage)> gStageHook{nullptr};

void stage(SaveStage s) {
    if (auto hook = gStageHook.load()) hook(s);
}

SaveError failed(const std::string& path, int error, std::string detail = {}) {
    return SaveError(SaveError::Reason::Failed, "Cannot save file \"" + path + "\". " + std::strerror(error),
                     std::move(detail));
}

// --- temporary files removed on SIGINT, SIGTERM and SIGHUP -----------------------------
//
// The names of the temporary files being written sit in a fixed table the
// handler reads without locks; it unlinks them, then lets the signal take
// its default action. Handlers are installed only over the default action
// (a signal the process ignores stays ignored) and only while a save runs.

struct PendingSlot {
    std::atomic<bool> used{false};
    char path[4096] = {};
};
constexpr int kPendingSlots = 8;
PendingSlot gPending[kPendingSlots];
std::atomic<bool> gClaimed[kPendingSlots] = {};
constexpr std::array kCleanupSignals = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[kCleanupSignals.size()];
bool gInstalled[kCleanupSignals.size()] = {};
std::mutex gHandlersMutex;
int gSavesRunning = 0;

extern "C" void onSaveSignal(int sig) {
    for (PendingSlot& slot : gPending)
        if (slot.used.load()) ::unlink(slot.path);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Claims a slot for `path` (returns -1 when all are taken: the file is then
// left to the stale-file cleanup) and installs the handlers when the first
// save starts.
int watchTemporary(const std::string& path) {
    int slot = -1;
    if (path.size() < sizeof(PendingSlot::path)) {
        for (int i = 0; i < kPendingSlots && slot < 0; ++i) {
            bool expected = false;
            // Claimed first, filled, then published to the handler.
            if (!gClaimed[i].compare_exchange_strong(expected, true)) continue;
            std::memcpy(gPending[i].path, path.c_str(), path.size() + 1);
            gPending[i].used.store(true);
            slot = i;
        }
    }
    std::lock_guard lock(gHandlersMutex);
    if (gSavesRunning++ == 0) {
        for (std::size_t s = 0; s < kCleanupSignals.size(); ++s) {
            struct sigaction current {};
            ::sigaction(kCleanupSignals[s], nullptr, &current);
            gInstalled[s] = current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO);
            if (!gInstalled[s]) continue;
            struct sigaction on {};
            on.sa_handler = onSaveSignal;
            sigemptyset(&on.sa_mask);
            for (int other : kCleanupSignals) sigaddset(&on.sa_mask, other);
            ::sigaction(kCleanupSignals[s], &on, &gPrevious[s]);
        }
    }
    return slot;
}

// The file is gone (renamed or removed): nothing for the handler to do.
void forgetTemporary(int& slot) {
    if (slot < 0) return;
    gPending[slot].used.store(false);
    gClaimed[slot].store(false);
    slot = -1;
}

// The save ended: the handlers go when the last running save ends.
void endWatch() {
    std::lock_guard lock(gHandlersMutex);
    if (--gSavesRunning > 0) return;
    for (std::size_t s = 0; s < kCleanupSignals.size(); ++s)
        if (gInstalled[s]) ::sigaction(kCleanupSignals[s], &gPrevious[s], nullptr);
}

// --- paths ------------------------------------------------------------------------------

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the file they finally name (which need not
// exist yet: saving through a dangling link creates its target).
std::string resolveLinks(const std::string& path, const std::string& shown) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        if (hops == kMaxLinks) throw failed(shown, ELOOP);
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0) throw failed(shown, errno);
        target.resize(static_cast<std::size_t>(n));
        if (target.empty() || target[0] != '/') target = folderOf(current).append("/").append(target);
        current = std::move(target);
    }
}

// The start of a name cut to at most `n` bytes without splitting a UTF-8
// character.
std::string utf8Prefix(const std::string& s, std::size_t n) {
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

bool isTemplateChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Removes temporary files of earlier saves into `folder` that a killed or
// crashed process left, once they are a day old (a younger one may belong
// to a save still running in another process).
void removeStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::time_t now = std::time(nullptr);
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!isSaveTemporaryName(name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != me || now - st.st_mtime < kStaleAfter) continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// The mode a new file gets: 0666 less the umask, which can only be read by
// setting it.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool isSaveTemporaryName(std::string_view name) {
    if (name.size() < kTemporaryPrefix.size() + 7 || !name.starts_with(kTemporaryPrefix)) return false;
    const std::string_view tail = name.substr(name.size() - 7);
    if (tail[0] != '.') return false;
    for (char c : tail.substr(1))
        if (!isTemplateChar(c)) return false;
    return true;
}

void setSaveStageHook(void (*hook)(SaveStage)) { gStageHook.store(hook); }

namespace {

// The file a save of `path` replaces or creates, after the checks every
// save makes first.
struct SaveTarget {
    std::string target;  // symbolic links followed
    std::string folder;
    bool exists = false;
    struct stat existing {};
};

SaveTarget inspectTarget(const std::string& path) {
    const std::string name = nameOf(path);
    if (name.empty() || name == "." || name == "..")
        throw SaveError(SaveError::Reason::NoFileName, "Cannot save file \"" + path + "\". No file name given");
    SaveTarget t;
    t.target = resolveLinks(path, path);
    t.folder = folderOf(t.target);
    t.exists = ::stat(t.target.c_str(), &t.existing) == 0;
    if (t.exists) {
        if (S_ISDIR(t.existing.st_mode)) throw failed(path, EISDIR);
        if (!S_ISREG(t.existing.st_mode))
            throw SaveError(SaveError::Reason::Failed, "Cannot save file \"" + path + "\". Not a regular file");
        // No write permission for anyone (which root would pass), or none
        // for us: the user made the file read-only, or it is not theirs.
        if ((t.existing.st_mode & 0222) == 0 || (::access(t.target.c_str(), W_OK) != 0 && errno != ENOENT))
            throw SaveError(SaveError::Reason::ReadOnly, path + " is read-only");
    }
    return t;
}

}  // namespace

void checkSaveTarget(const std::string& path) {
    const SaveTarget t = inspectTarget(path);
    if (::access(t.folder.c_str(), W_OK | X_OK) != 0) throw failed(path, errno, "the folder " + t.folder);
}

AtomicSave::AtomicSave(const std::string& path) : path_(path) {
    const SaveTarget t = inspectTarget(path);
    target_ = t.target;
    const std::string& folder = t.folder;
    const bool exists = t.exists;
    const struct stat& existing = t.existing;
    removeStaleTemporaries(folder);

    temporary_ = folder + "/" + std::string(kTemporaryPrefix) + utf8Prefix(nameOf(target_), kNameKept) + ".XXXXXX";
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) throw failure(errno, "creating a temporary file in " + folder);
    live_ = true;
    slot_ = watchTemporary(temporary_);
    watching_ = true;
    // mkstemp makes the file readable by its owner only.
    if (exists) {
        ::fchmod(fd_, existing.st_mode & 07777);
        // Keeps the owner where we may (root saving another user's file).
        if ((existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
            ::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
            // Not ours to give away: the new file stays ours.
        }
    } else {
        ::fchmod(fd_, newFileMode());
    }
    try {
        stage(SaveStage::TemporaryCreated);
    } catch (...) {
        discard();
        throw;
    }
}

AtomicSave::~AtomicSave() { discard(); }

void AtomicSave::discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (std::exchange(live_, false)) ::unlink(temporary_.c_str());
    forgetTemporary(slot_);
    if (std::exchange(watching_, false)) endWatch();
}

SaveError AtomicSave::failure(int error, std::string detail) const { return failed(path_, error, std::move(detail)); }

void AtomicSave::commit() {
    try {
        stage(SaveStage::Written);
        if (fd_ >= 0) {
            if (::fsync(fd_) != 0) throw failure(errno, "flushing the new file to the disk");
            if (::close(std::exchange(fd_, -1)) != 0) throw failure(errno);
        }
        stage(SaveStage::Flushed);
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw failure(errno, "renaming " + temporary_);
    } catch (...) {
        discard();
        throw;
    }
    live_ = false;  // renamed: nothing to remove any more
    discard();
    stage(SaveStage::Renamed);
    // The rename itself reaches the disk when the folder is flushed. File
    // systems that cannot flush a folder (EINVAL) keep their own order.
    const std::string folder = folderOf(target_);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        const int rc = ::fsync(dir);
        const int error = errno;
        ::close(dir);
        if (rc != 0 && error != EINVAL && error != ENOTSUP)
            throw failure(error, "flushing the folder " + folder + " after the rename");
    }
}

std::string saveAtomically(const std::string& path, const std::function<void(std::ostream&)>& write) {
    AtomicSave save(path);
    {
        FileOutputBuffer buffer(save.descriptor());
        std::ostream out(&buffer);
        try {
            write(out);
            out.flush();
        } catch (...) {
            if (buffer.error() != 0) throw save.failure(buffer.error());
            throw;
        }
        if (buffer.error() != 0) throw save.failure(buffer.error());
        if (!out) throw save.failure(EIO);
    }
    save.commit();
    return save.target();
}

std::string saveAtomicallyByName(const std::string& path, const std::function<void(const std::string&)>& write) {
    // The descriptor stays open for the flush: the writer opens, writes and
    // closes the file by its name, and the data reaches the same inode.
    AtomicSave save(path);
    write(save.temporaryPath());
    save.commit();
    return save.target();
}

}  // namespace gridmont
