// An output stream buffer over an open file descriptor. Writes of any size
// are gathered into one large buffer and handed to the kernel a whole buffer
// at a time; std::filebuf instead passes every write of a kilobyte or more
// straight to a system call, which for a workbook written record by record
// is thousands of calls.
//
// Every few megabytes it also asks the kernel to start writing the data
// already handed over to the disk. Replacing a file by renaming a new one
// over it makes the file system write the new file's data out at the rename
// (so a crash cannot leave an empty file behind); writing it out while the
// rest is still being produced leaves less to do then.
#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>

namespace gridmont {

class FileOutputBuffer final : public std::streambuf {
public:
    static constexpr std::size_t kDefaultSize = 256 * 1024;

    // Borrows fd: the caller closes it after the last pubsync().
    explicit FileOutputBuffer(int fd, std::size_t bufferSize = kDefaultSize);
    ~FileOutputBuffer() override;
    FileOutputBuffer(const FileOutputBuffer&) = delete;
    FileOutputBuffer& operator=(const FileOutputBuffer&) = delete;

    // The errno of the first write that failed, 0 when none did.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool drain();
    bool writeAll(const char* p, std::size_t n);

    void startWriteback();

    int fd_;
    std::size_t size_;
    std::size_t written_ = 0;      // bytes handed to the kernel
    std::size_t writtenBack_ = 0;  // bytes whose write-out was started
    std::unique_ptr<char[]> buffer_;
    int error_ = 0;
};

}  // namespace gridmont
