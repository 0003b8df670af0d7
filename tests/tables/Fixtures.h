// Small workbooks for the table tests: one sheet of cells written in any BIFF
// version, with three number formats (XF 0 general, 1 date, 2 currency).
#pragma once

#include "BiffBuilder.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gridmont::tables::test {

enum Xf : std::uint16_t { kGeneral = 0, kDate = 1, kCurrency = 2 };

struct Cell {
    Cell(int r, int c, double v, std::uint16_t format = kGeneral)
        : row(static_cast<std::uint16_t>(r)), col(static_cast<std::uint16_t>(c)), number(v), xf(format) {}
    Cell(int r, int c, std::string v, std::uint16_t format = kGeneral)
        : row(static_cast<std::uint16_t>(r)),
          col(static_cast<std::uint16_t>(c)),
          isText(true),
          text(std::move(v)),
          xf(format) {}
    std::uint16_t row, col;
    bool isText = false;
    double number = 0;
    std::string text;
    std::uint16_t xf;
};

// FORMAT and XF records giving XF 0/1/2 the general, date and currency formats.
inline void writeStyles(BiffBuilder& b) {
    if (b.version() <= 4) {
        b.format(0, "General");
        b.format(0, "yyyy-mm-dd");
        b.format(0, "\"$\"#,##0.00");
        for (std::uint16_t i = 0; i < 3; ++i) b.xf(i);
    } else {
        b.format(164, "yyyy-mm-dd");
        b.format(165, "\"$\"#,##0.00");
        b.xf(0);
        b.xf(164);
        b.xf(165);
    }
}

inline void writeCells(BiffBuilder& b, const std::vector<Cell>& cells, std::uint16_t dr = 0, std::uint16_t dc = 0) {
    for (const auto& c : cells) {
        const auto row = static_cast<std::uint16_t>(c.row + dr), col = static_cast<std::uint16_t>(c.col + dc);
        if (c.isText) b.label(row, col, c.text, c.xf);
        else b.number(row, col, c.number, c.xf);
    }
}

// One sheet named "Data" (BIFF5/8; BIFF2-4 files name it after the file).
inline Bytes sheetFile(int version, const std::vector<Cell>& cells, std::uint16_t dr = 0, std::uint16_t dc = 0,
                       const BiffBuilder::SheetFn& extra = {}) {
    BiffBuilder b(version);
    if (version <= 4) {
        b.worksheet([&](BiffBuilder& s) {
            if (extra) extra(s);
            writeStyles(s);
            writeCells(s, cells, dr, dc);
        });
    } else {
        b.workbook({{"Data", [&](BiffBuilder& s) { writeCells(s, cells, dr, dc); }}}, [&](BiffBuilder& g) {
            if (extra) extra(g);
            writeStyles(g);
        });
    }
    return b.bytes();
}

// Writes the bytes to a file in the test's temporary folder; returns its path.
// A folder of this process's own in the temporary folder, removed at exit:
// ctest runs each test in a process of its own, several at once, and two
// tests writing the same fixture must not share its file.
inline const std::filesystem::path& processTempDir() {
    struct Dir {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("gridmont_tables_" + std::to_string(::getpid()));
        Dir() { std::filesystem::create_directories(path); }
        ~Dir() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Dir dir;
    return dir.path;
}

// Writes `bytes` as "gridmont_tables_NAME" in this process's folder (the
// file name is what some tests read back, as a sheet's caption).
inline std::string writeTemp(const Bytes& bytes, const std::string& name) {
    const auto path = processTempDir() / ("gridmont_tables_" + name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

}  // namespace gridmont::tables::test
