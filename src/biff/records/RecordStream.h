// The BIFF record stream of every version: 16-bit id, 16-bit length, data,
// little-endian. A record and the CONTINUE records that follow it form one
// effective record whose data is parsed in place (the CONTINUE headers stay
// inside it; only the SST reader interprets them, and joined() takes them
// out for the handlers that read a continued record as one piece of data).
// Nothing here reads outside the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gridmont::biff {

struct Record {
    std::uint16_t id = 0;
    std::size_t offset = 0;              // stream position of the record header
    std::size_t ownLength = 0;           // data length of the first piece
    std::span<const std::uint8_t> data;  // effective data, CONTINUE headers included
    bool cut = false;                    // a length field ran past the end of the stream
};

class RecordStream {
public:
    // `stream` is the workbook stream, exactly its stream size long.
    explicit RecordStream(std::span<const std::uint8_t> stream) : stream_(stream) {}

    // Takes the effective record at the read offset. When fewer than 4 bytes
    // remain there is no record: the offset moves past the end and false is
    // returned. A record or CONTINUE whose length runs past the end of the
    // stream is cut at the end and marked `cut`; its handler then meets a
    // short record, or the caller refuses it.
    bool next(Record& record);

    // True while another record header fits before the end with at least
    // one byte after it (the workbook reader's loop condition).
    bool hasMore() const { return offset_ + 4 < stream_.size(); }
    // True when no record header fits before the end.
    bool atEnd() const { return offset_ > stream_.size() || stream_.size() - offset_ < 4; }
    // The id of the record at the read offset; 0xFFFF at the end.
    std::uint16_t peekId() const;
    std::size_t offset() const { return offset_; }
    std::size_t remaining() const { return atEnd() ? 0 : stream_.size() - offset_; }
    std::size_t size() const { return stream_.size(); }
    std::span<const std::uint8_t> bytes() const { return stream_; }
    void seek(std::size_t offset) { offset_ = offset; }

private:
    std::span<const std::uint8_t> stream_;
    std::size_t offset_ = 0;
};

// The effective data of `record` without the CONTINUE headers inside it: the
// record's own data when nothing was folded, else its pieces joined in
// `scratch`.
std::span<const std::uint8_t> joined(const Record& record, std::vector<std::uint8_t>& scratch);

}  // namespace gridmont::biff
