#include "common/FileOutput.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace gridmont {

namespace {
// Write-out is started a window at a time, once that much more is written.
constexpr std::size_t kWritebackWindow = std::size_t{4} << 20;
}  // namespace

FileOutputBuffer::FileOutputBuffer(int fd, std::size_t bufferSize)
    : fd_(fd), size_(bufferSize > 0 ? bufferSize : 1), buffer_(new char[size_]) {
    setp(buffer_.get(), buffer_.get() + size_);
}

// Whatever is still buffered is written; a failure here has no one to tell,
// so callers pubsync() and check error() before relying on the file.
FileOutputBuffer::~FileOutputBuffer() { drain(); }

bool FileOutputBuffer::writeAll(const char* p, std::size_t n) {
    while (n > 0 && error_ == 0) {
        const ssize_t done = ::write(fd_, p, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            break;
        }
        if (done == 0) {
            error_ = EIO;
            break;
        }
        p += done;
        n -= static_cast<std::size_t>(done);
        written_ += static_cast<std::size_t>(done);
    }
    if (error_ == 0) startWriteback();
    return error_ == 0;
}

// Only a start: the call returns without waiting for the disk, and a file
// system that cannot do it changes nothing (the rename still writes the
// data out), so its result is not an error.
void FileOutputBuffer::startWriteback() {
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
    if (written_ - writtenBack_ < kWritebackWindow) return;
    const std::size_t end = written_ - written_ % kWritebackWindow;
    ::sync_file_range(fd_, static_cast<off_t>(writtenBack_), static_cast<off_t>(end - writtenBack_),
                      SYNC_FILE_RANGE_WRITE);
    writtenBack_ = end;
#endif
}

bool FileOutputBuffer::drain() {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_.get(), buffer_.get() + size_);
    return pending == 0 ? error_ == 0 : writeAll(buffer_.get(), pending);
}

FileOutputBuffer::int_type FileOutputBuffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize FileOutputBuffer::xsputn(const char* s, std::streamsize count) {
    if (error_ != 0 || count <= 0) return error_ != 0 ? 0 : count;
    auto n = static_cast<std::size_t>(count);
    const auto room = static_cast<std::size_t>(epptr() - pptr());
    if (n <= room) {
        std::memcpy(pptr(), s, n);
        pbump(static_cast<int>(n));
        return count;
    }
    // Fill the buffer, write it, then either keep the rest or, when the rest
    // is a buffer or more, write it directly.
    std::memcpy(pptr(), s, room);
    pbump(static_cast<int>(room));
    s += room;
    n -= room;
    if (!drain()) return 0;
    if (n >= size_) return writeAll(s, n) ? count : 0;
    std::memcpy(pptr(), s, n);
    pbump(static_cast<int>(n));
    return count;
}

int FileOutputBuffer::sync() { return drain() ? 0 : -1; }

}  // namespace gridmont
