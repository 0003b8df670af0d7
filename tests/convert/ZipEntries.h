// Reads the entries of a zip archive (an .xlsx file) into memory, for tests
// that look at the parts the writer produced.
#pragma once

#include <zlib.h>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace gridmont::test {

inline std::uint32_t zipU32(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s.at(at))) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s.at(at + 1))) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s.at(at + 2))) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s.at(at + 3))) << 24;
}
inline std::uint16_t zipU16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s.at(at)) | static_cast<unsigned char>(s.at(at + 1))
                                                                                 << 8);
}

inline std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Entry name -> content, through the central directory; checks each
// entry's CRC.
inline std::map<std::string, std::string> zipEntries(const std::string& path) {
    const std::string zip = readFileBytes(path);
    const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos) throw std::runtime_error("no end of central directory");
    std::size_t at = zipU32(zip, end + 16);
    const unsigned count = zipU16(zip, end + 10);
    std::map<std::string, std::string> entries;
    for (unsigned i = 0; i < count; ++i) {
        if (zipU32(zip, at) != 0x02014b50) throw std::runtime_error("bad central header");
        const std::uint16_t method = zipU16(zip, at + 10);
        const std::uint32_t crc = zipU32(zip, at + 16), packed = zipU32(zip, at + 20), size = zipU32(zip, at + 24);
        const std::size_t nameLength = zipU16(zip, at + 28), extra = zipU16(zip, at + 30),
                          comment = zipU16(zip, at + 32);
        const std::size_t local = zipU32(zip, at + 42);
        const std::string name = zip.substr(at + 46, nameLength);
        const std::size_t data = local + 30 + zipU16(zip, local + 26) + zipU16(zip, local + 28);
        std::string content(size, '\0');
        if (method == 0) {
            content = zip.substr(data, size);
        } else {
            z_stream z{};
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
            z.avail_in = packed;
            z.next_out = reinterpret_cast<Bytef*>(content.data());
            z.avail_out = size;
            const int status = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            if (status != Z_STREAM_END) throw std::runtime_error("cannot inflate " + name);
        }
        if (crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())) != crc)
            throw std::runtime_error("bad CRC of " + name);
        entries[name] = std::move(content);
        at += 46 + nameLength + extra + comment;
    }
    return entries;
}

}  // namespace gridmont::test
