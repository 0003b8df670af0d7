// Writes the container part of a saved workbook: the compound document
// header, FAT, DIFAT, directory and (for a small stream) mini FAT for one root
// storage holding one stream "Workbook" whose sectors follow the container in
// ascending order.
//
// Contract with the caller: right after WriteDocument the caller writes
// exactly streamSize bytes of workbook stream, then, when streamSize is not a
// multiple of 512, 512 - streamSize % 512 zero bytes (PaddingSize). The file
// then ends on a sector boundary.
//
// Layouts (sector n at file offset (n + 1) * 512, S = ceil(streamSize / 512)):
//   small (streamSize < 4096): header, FAT at 0, directory at 1, mini FAT at
//     2, mini stream (the workbook stream in mini sectors 0, 1, ...) from 3.
//   large: F FAT sectors, D DIFAT sectors; FAT sector 0 at 0, directory at 1,
//     FAT sectors 1..108 at 2..109, DIFAT sector j at 111 + 128 j, the other
//     FAT sectors in ascending order from 110 between them; the stream from
//     sector F + D + 1.
#pragma once

#include "common/Error.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace gridmont::storage {

// "Error store workbook stream": a non-positive stream size, an output
// stream that is already failing, or a write the stream did not take.
class EcxExcelDataWriter : public gridmont::Error {
public:
    explicit EcxExcelDataWriter(std::string detail = {});
    static constexpr const char* kMessage = "Error store workbook stream";
};

class TcxWorkBookWriter {
public:
    TcxWorkBookWriter() = default;
    virtual ~TcxWorkBookWriter() = default;
    TcxWorkBookWriter(const TcxWorkBookWriter&) = delete;
    TcxWorkBookWriter& operator=(const TcxWorkBookWriter&) = delete;

    // Writes the container block (BlockSize(streamSize) bytes) and nothing
    // else. Throws EcxExcelDataWriter when streamSize <= 0 or out is failing
    // (nothing written) or when out fails during the write.
    void WriteDocument(std::int32_t streamSize, std::ostream& out);
    // The same block appended to an in-memory file; reserves room for the
    // padded stream too, so the buffer grows once.
    void WriteDocument(std::int32_t streamSize, std::vector<std::uint8_t>& out);

    // Bytes WriteDocument writes for that stream size: 2048 for a small
    // stream, (F + D + 2) * 512 otherwise; 0 for a non-positive size.
    static std::int64_t BlockSize(std::int32_t streamSize);
    // Zero bytes the caller writes after the stream to end on a sector.
    static std::int32_t PaddingSize(std::int32_t streamSize);
    // Number of FAT sectors F and DIFAT sectors D of the large layout.
    // F = ceil((S + 3) / 127), grown until every sector has a FAT entry
    // (128 F >= F + D + 1 + S), which matters from 46,225 sectors on.
    static void FatGeometry(std::int32_t sectorCount, std::int32_t& fatSectors, std::int32_t& difatSectors);

protected:
    virtual void BuildDIFAT();
    virtual void BuildDirectory();
    virtual void BuildAllocation();
    virtual void BuildHeader();
    virtual void BuildSmallAllocation();

private:
    void build(std::int32_t streamSize);
    std::uint8_t* sector(std::int64_t n) { return block_.data() + (n + 1) * 512; }
    // File sector holding FAT sector k of the large layout.
    std::uint32_t fatSectorLocation(std::int32_t k) const;

    std::vector<std::uint8_t> block_;
    bool small_ = false;
    std::int32_t sectorCount_ = 0;  // S
    std::int32_t streamSize_ = 0;
    std::int32_t fatSectors_ = 0;    // F
    std::int32_t difatSectors_ = 0;  // D
};

}  // namespace gridmont::storage
