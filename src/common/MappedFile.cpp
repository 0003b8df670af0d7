#include "common/MappedFile.h"

#include "common/Error.h"
#include "common/LargeBlocks.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gridmont {

namespace {
constexpr std::size_t kMaxUnmappedSize = std::size_t{1} << 31;
}  // namespace

FileError fileErrorFromErrno(const std::string& action, const std::string& path) {
    const int code = errno;
    return FileError(action + " \"" + path + "\". " + std::strerror(code));
}

MappedFile::MappedFile(const std::string& path, Access access) : path_(path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
    // Devices never end (/dev/zero) or hold no workbook: refuse them before
    // reading, as the probe does.
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        ::close(fd);
        throw FileError("Cannot open file \"" + path + "\". Not a regular file");
    }
    // A file read through is read into memory backed by huge pages: walking
    // a large mapping costs a TLB miss every 4 KiB, more than the copy.
    if (access == Access::Whole && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) <= kMaxUnmappedSize) {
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
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            mapping_ = p;
            data_ = static_cast<const std::uint8_t*>(p);
            size_ = static_cast<std::size_t>(st.st_size);
            ::close(fd);
            return;
        }
    }
    // Not mappable: read it.
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            auto err = fileErrorFromErrno("Cannot read file", path);
            ::close(fd);
            throw err;
        }
        if (n == 0) break;
        // A pipe may stream without end; nothing we read is larger than a
        // 32-bit BIFF stream, so stop there instead of filling memory.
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
    if (mapping_) ::munmap(mapping_, size_);
}

}  // namespace gridmont
