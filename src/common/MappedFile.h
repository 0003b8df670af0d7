// A whole file in memory: mapped read-only, or read into one buffer when the
// caller reads it all or it cannot be mapped. Readers parse the bytes in
// place, so opening a large workbook costs at most one copy of the file.
//
// Only regular files are read: a pipe, a FIFO or a device is refused before
// anything is read from it (a FIFO without a writer would block for ever, a
// pipe or /dev/zero could stream without end).
//
// A mapping follows the file: if another program truncates the file while it
// is mapped, reading the lost part would kill the process (SIGBUS). Every
// mapping is therefore guarded: the fault is caught, the lost part reads as
// zeros from then on, and changed() says so. Parsers are bounded whatever
// the bytes say, so the read ends normally; callers then call
// throwIfChanged() before trusting what they read.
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

    // Throws FileError with the operating system's message naming the file
    // ("Not a regular file" for pipes, FIFOs and devices).
    explicit MappedFile(const std::string& path, Access access = Access::Sparse);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    const std::string& path() const { return path_; }
    // Whether the bytes are a mapping of the file rather than a copy in
    // memory. Only copies are kept beyond the work at hand: a mapping's
    // bytes may turn to zeros under the reader (see above).
    bool mapped() const { return mapping_ != nullptr; }
    // True when the file was cut short under the mapping while it was read:
    // the bytes past the cut read as zeros, not as the file.
    bool changed() const;
    // Throws FileError "Cannot read file "PATH". The file changed while it
    // was read" when changed().
    void throwIfChanged() const;

private:
    int guard_ = -1;  // slot of the SIGBUS guard watching the mapping
    std::string path_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;
    std::vector<std::uint8_t> buffer_;  // files that cannot be mapped (empty ones, /proc files)
    LargeBlockPtr block_;               // Whole
};

}  // namespace gridmont
