// Bounds-checked little-endian reading over a borrowed byte range.
// Every read either succeeds inside the range or throws ReadPastEnd; no read
// ever touches memory outside it. Callers that prefer to test first use
// remaining()/canRead().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

namespace gridmont {

// Thrown when a field lies (partly) outside the data it is read from.
class ReadPastEnd : public std::runtime_error {
public:
    ReadPastEnd(std::size_t offset, std::size_t wanted, std::size_t size)
        : std::runtime_error("read of " + std::to_string(wanted) + " bytes at offset " + std::to_string(offset) +
                             " past end " + std::to_string(size)),
          offset_(offset) {}
    std::size_t offset() const { return offset_; }

private:
    std::size_t offset_;
};

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t size() const { return data_.size(); }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool canRead(std::size_t n) const { return n <= remaining(); }
    std::span<const std::uint8_t> data() const { return data_; }

    void seek(std::size_t offset) {
        if (offset > data_.size()) throw ReadPastEnd(offset, 0, data_.size());
        pos_ = offset;
    }
    void skip(std::size_t n) {
        require(n);
        pos_ += n;
    }

    std::uint8_t u8() {
        require(1);
        return data_[pos_++];
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(le(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(le(4)); }
    std::uint64_t u64() { return le(8); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    double f64() {
        std::uint64_t bits = u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::span<const std::uint8_t> bytes(std::size_t n) {
        require(n);
        auto s = data_.subspan(pos_, n);
        pos_ += n;
        return s;
    }

    // Peeks without moving; same bounds rule.
    std::uint16_t peekU16(std::size_t at) const {
        if (at > data_.size() || 2 > data_.size() - at) throw ReadPastEnd(at, 2, data_.size());
        return static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8));
    }

private:
    void require(std::size_t n) const {
        if (n > remaining()) throw ReadPastEnd(pos_, n, data_.size());
    }
    std::uint64_t le(int n) {
        require(static_cast<std::size_t>(n));
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | data_[pos_ + static_cast<std::size_t>(i)];
        pos_ += static_cast<std::size_t>(n);
        return v;
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

}  // namespace gridmont
