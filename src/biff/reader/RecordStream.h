// The BIFF8 record stream: 16-bit id, 16-bit length, data, little-endian.
// A record and the CONTINUE records that follow it form one effective record
// whose data is parsed in place (the CONTINUE headers stay inside it; only
// the SST reader interprets them). Nothing here reads outside the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace gridmont::biff {

struct Record {
    std::uint16_t id = 0;
    std::size_t offset = 0;                // stream position of the record header
    std::size_t ownLength = 0;             // data length of the first piece
    std::span<const std::uint8_t> data;    // effective data, CONTINUE headers included
};

class RecordStream {
public:
    // `stream` is the workbook stream, exactly its stream size long.
    explicit RecordStream(std::span<const std::uint8_t> stream) : stream_(stream) {}

    // Takes the effective record at the read offset. When fewer than 4 bytes
    // remain there is no record: the offset moves past the end and false is
    // returned. A record or CONTINUE whose length runs past the end of the
    // stream is cut at the end; its handler then meets a short record.
    bool next(Record& record);

    // True while another record header fits before the end.
    bool hasMore() const { return offset_ + 4 < stream_.size(); }
    std::size_t offset() const { return offset_; }
    std::size_t size() const { return stream_.size(); }
    std::span<const std::uint8_t> bytes() const { return stream_; }
    void seek(std::size_t offset) { offset_ = offset; }

private:
    std::span<const std::uint8_t> stream_;
    std::size_t offset_ = 0;
};

}  // namespace gridmont::biff
