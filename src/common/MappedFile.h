// A whole file mapped read-only into memory (or read into a buffer when it
// cannot be mapped). Readers parse the bytes in place, so opening a large
// workbook costs no copy of the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gridmont {

class MappedFile {
public:
    // Sparse: pages are mapped as they are first read (a probe reads a few).
    // Whole: the caller reads the file through, so every page is mapped up
    // front in one call instead of one fault per few pages.
    enum class Access : std::uint8_t { Sparse, Whole };

    // Throws FileError with the operating system's message naming the file.
    explicit MappedFile(const std::string& path, Access access = Access::Sparse);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;
    std::vector<std::uint8_t> buffer_;  // for files that cannot be mapped (pipes, empty files)
};

}  // namespace gridmont
