// A whole file in memory: mapped read-only, or read into one buffer when the
// caller reads it all or it cannot be mapped. Readers parse the bytes in
// place, so opening a large workbook costs at most one copy of the file.
#pragma once

#include "common/LargeBlocks.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gridmont {

class MappedFile {
public:
    // Sparse: the file is mapped and pages come in as they are first read
    // (a probe reads a few). Whole: the caller reads the file through, so it
    // is read in one go into memory backed by huge pages (files up to 2 GiB;
    // larger ones are mapped).
    enum class Access : std::uint8_t { Sparse, Whole };

    // Throws FileError with the operating system's message naming the file.
    explicit MappedFile(const std::string& path, Access access = Access::Sparse);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    const std::string& path() const { return path_; }
    // Whether the bytes are a mapping of the file rather than a copy in
    // memory. A mapping follows the file: if another program truncates it,
    // reading the lost part kills the process (SIGBUS), so only copies are
    // kept beyond the work at hand.
    bool mapped() const { return mapping_ != nullptr; }

private:
    std::string path_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;
    std::vector<std::uint8_t> buffer_;  // files that cannot be mapped (pipes, empty files)
    LargeBlockPtr block_;               // Whole
};

}  // namespace gridmont
