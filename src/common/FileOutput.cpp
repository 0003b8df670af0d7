#include "common/FileOutput.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace gridmont {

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
    }
    return error_ == 0;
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
