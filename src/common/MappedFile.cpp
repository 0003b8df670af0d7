#include "common/MappedFile.h"

#include "common/Error.h"
#include "common/LargeBlocks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace gridmont {

namespace {

constexpr std::size_t kMaxUnmappedSize = std::size_t{1} << 31;

// --- the SIGBUS guard ---------------------------------------------------------------
//
// Live mappings are listed in a fixed table the signal handler can read
// without locks. A fault inside one of them means its file was truncated:
// the handler maps zero pages over the rest of the mapping (the faulting
// read then repeats and finds zeros) and marks the mapping cut. A fault
// anywhere else goes to whoever handled SIGBUS before, or kills the process
// as it would have without us.

struct GuardSlot {
    std::atomic<std::uintptr_t> begin{0};  // 0: free
    std::atomic<std::uintptr_t> end{0};    // 0 while the slot is being taken or given back
    std::atomic<bool> cut{false};
};
constexpr int kGuardSlots = 64;
GuardSlot gGuards[kGuardSlots];
struct sigaction gPreviousBus {};
std::uintptr_t gPageSize = 4096;
std::once_flag gInstallOnce;

extern "C" void onBusError(int sig, siginfo_t* info, void* context) {
    const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot& slot : gGuards) {
        const std::uintptr_t begin = slot.begin.load(), end = slot.end.load();
        if (begin == 0 || addr < begin || addr >= end) continue;
        const std::uintptr_t page = addr & ~(gPageSize - 1);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a page of the mapping, from the fault address
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) break;
        slot.cut.store(true);
        return;
    }
    if ((gPreviousBus.sa_flags & SA_SIGINFO) && gPreviousBus.sa_sigaction) {
        gPreviousBus.sa_sigaction(sig, info, context);
    } else if (gPreviousBus.sa_handler != SIG_DFL && gPreviousBus.sa_handler != SIG_IGN) {
        gPreviousBus.sa_handler(sig);
    } else {
        // The default action, once this handler returns.
        ::signal(SIGBUS, SIG_DFL);
        ::raise(SIGBUS);
    }
}

void installGuard() {
    gPageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &gPreviousBus);
}

// A free slot watching [begin, begin + size), or -1 when all are taken.
int guardMapping(const void* begin, std::size_t size) {
    std::call_once(gInstallOnce, installGuard);
    const auto b = reinterpret_cast<std::uintptr_t>(begin);
    for (int i = 0; i < kGuardSlots; ++i) {
        GuardSlot& slot = gGuards[i];
        std::uintptr_t expected = 0;
        if (!slot.begin.compare_exchange_strong(expected, b)) continue;
        slot.cut.store(false);
        slot.end.store(b + size);
        return i;
    }
    return -1;
}

void releaseGuard(int i) {
    gGuards[i].end.store(0);
    gGuards[i].begin.store(0);
}

}  // namespace

FileError fileErrorFromErrno(const std::string& action, const std::string& path) {
    const int code = errno;
    return FileError(action + " \"" + path + "\". " + std::strerror(code));
}

MappedFile::MappedFile(const std::string& path, Access access) : path_(path) {
    // Not blocking: opening a FIFO without a writer would wait for one. For
    // the regular files read here the flag changes nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw fileErrorFromErrno("Cannot open file", path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        auto err = fileErrorFromErrno("Cannot read file", path);
        ::close(fd);
        throw err;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        throw fileErrorFromErrno("Cannot open file", path);
    }
    // Pipes, FIFOs, sockets and devices may never end (/dev/zero, an endless
    // pipe) or hold no workbook: refuse them before reading.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError("Cannot open file \"" + path + "\". Not a regular file");
    }
    // A file read through is read into memory backed by huge pages: walking
    // a large mapping costs a TLB miss every 4 KiB, more than the copy.
    if (access == Access::Whole && st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) <= kMaxUnmappedSize) {
        const std::size_t size = static_cast<std::size_t>(st.st_size);
        block_ = allocateBlock(size);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, block_.get() + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                auto err = fileErrorFromErrno("Cannot read file", path);
                ::close(fd);
                throw err;
            }
            if (n == 0) break;  // the file shrank since fstat
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        data_ = block_.get();
        size_ = done;
        return;
    }
    if (st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            guard_ = guardMapping(p, size);
            if (guard_ >= 0) {
                mapping_ = p;
                data_ = static_cast<const std::uint8_t*>(p);
                size_ = size;
                ::close(fd);
                return;
            }
            ::munmap(p, size);  // no guard free: read the file instead
        }
    }
    // Empty by its size (or /proc's files, whose size says 0), or not
    // mappable: read it, up to the largest size anything here reads.
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            auto err = fileErrorFromErrno("Cannot read file", path);
            ::close(fd);
            throw err;
        }
        if (n == 0) break;
        if (buffer_.size() + static_cast<std::size_t>(n) > kMaxUnmappedSize) {
            ::close(fd);
            throw FileError("Cannot read file \"" + path + "\". File is too large");
        }
        buffer_.insert(buffer_.end(), chunk, chunk + n);
    }
    ::close(fd);
    data_ = buffer_.data();
    size_ = buffer_.size();
}

MappedFile::~MappedFile() {
    if (!mapping_) return;
    releaseGuard(guard_);
    ::munmap(mapping_, size_);
}

bool MappedFile::changed() const { return guard_ >= 0 && gGuards[guard_].cut.load(); }

void MappedFile::throwIfChanged() const {
    if (changed()) throw FileError("Cannot read file \"" + path_ + "\". The file changed while it was read");
}

}  // namespace gridmont
