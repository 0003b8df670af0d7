// Source texts made of pieces given by a test: each text a list of runs of
// 8-bit or 16-bit characters, as a file's shared string table splits them.
#pragma once

#include "common/SourceTexts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gridmont::test {

class FakeSourceTexts final : public SourceTexts {
public:
    struct Run {
        std::u16string units;  // the code units, kept below 0x100 when !wide
        bool wide = true;
    };
    // Appends a text; returns its index.
    std::uint32_t add(std::vector<Run> runs) {
        Text t;
        for (const Run& r : runs) {
            std::vector<std::uint8_t> bytes;
            for (char16_t c : r.units) {
                bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
                if (r.wide) bytes.push_back(static_cast<std::uint8_t>(c >> 8));
            }
            t.runs.push_back({std::move(bytes), r.units.size(), r.wide});
        }
        texts_.push_back(std::move(t));
        return static_cast<std::uint32_t>(texts_.size() - 1);
    }
    std::uint32_t addWide(std::u16string units) { return add({{std::move(units), true}}); }

    std::uint32_t size() const override { return static_cast<std::uint32_t>(texts_.size()); }
    std::size_t length(std::uint32_t index) const override {
        std::size_t n = 0;
        for (const auto& r : texts_[index].runs) n += r.units;
        return n;
    }
    void pieces(std::uint32_t index, std::vector<Piece>& out) const override {
        out.clear();
        for (const auto& r : texts_[index].runs)
            if (r.units > 0) out.push_back({r.bytes.data(), r.units, r.wide});
    }

private:
    struct StoredRun {
        std::vector<std::uint8_t> bytes;
        std::size_t units;
        bool wide;
    };
    struct Text {
        std::vector<StoredRun> runs;
    };
    std::vector<Text> texts_;
};

}  // namespace gridmont::test
