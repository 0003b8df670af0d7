// The workbook version probe: the version table, the three messages, the
// system's text for files that cannot be opened, and what stays open.
#include "probe/XLSRead.h"
#include "support/ContainerBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace gridmont::probe;
using gridmont::test::ContainerBuilder;
using gridmont::test::patternBytes;

// Each test gets a temporary directory named by process id; TearDown removes it with all its
// files.
class ProbeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("gridmont_probe_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the bytes as a binary file in that directory and returns the full path, ready to use
    // as FileName.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Probes path; the version, or the exception's message.
    struct Outcome {
        std::optional<TXLSVersion> version;
        std::string message;
    };
    // A fresh TXLSRead per call keeps probes independent. When a probe throws, FileVersion must
    // also read xvUnknown.
    Outcome probe(const std::string& path) {
        TXLSRead r;
        r.FileName = path;
        try {
            r.ProbeFile();
            return {r.FileVersion(), {}};
        } catch (const gridmont::Error& e) {
            EXPECT_EQ(r.FileVersion(), xvUnknown) << path;
            return {std::nullopt, e.what()};
        }
    }

    fs::path dir_;
};

TEST(VersionText, EveryVersionHasTheOpenCommandsText) {
    const std::pair<int, const char*> table[] = {
        {xvUnknown, "Version: ???"},       {xvExcel21, "Excel 2.1"}, {xvExcel30, "Excel 3.0"},
        {xvExcel40, "Excel 4.0"},          {xvExcel50, "Excel 5.0"}, {xvExcel95, "Excel 95"},
        {xvExcel97, "Excel 97 or higher"}, {7, "Version: ???"},      {255, "Version: ???"},
    };
    for (const auto& [v, text] : table) EXPECT_EQ(versionText(static_cast<TXLSVersion>(v)), text) << v;
}

// A rejected flat file gets the "Excel file" message, not the "Workbook" one that compound
// documents get.
TEST_F(ProbeFiles, FlatFilesByTheirFirstRecord) {
    const std::string notExcel = "File is not a Excel file";
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<TXLSVersion> version;
    } cases[] = {
        {"biff2", {0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00}, xvExcel21},
        {"biff2AnyTail", {0x09, 0x00, 0xFF, 0xFF}, xvExcel21},
        {"biff3", {0x09, 0x02, 0x06, 0x00}, xvExcel30},
        {"biff4", {0x09, 0x04, 0x06, 0x00}, xvExcel40},
        {"biff5", {0x09, 0x08, 0x08, 0x00, 0x00, 0x05, 0x05, 0x00}, xvExcel50},
        // A BIFF8 stream saved flat: only the identifier counts.
        {"biff8Flat", {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x05, 0x00}, xvExcel50},
        {"highByte01", {0x09, 0x01, 0x04, 0x00}, std::nullopt},
        {"highByte06", {0x09, 0x06, 0x04, 0x00}, std::nullopt},
        {"lowByteNotBof", {0x08, 0x08, 0x04, 0x00}, std::nullopt},
        {"threeBytes", {0x09, 0x00, 0x04}, std::nullopt},
        {"empty", {}, std::nullopt},
        {"text", {'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, std::nullopt},
        // The signature alone is not a compound document but a flat file.
        {"signatureOnly", {0xD0, 0xCF, 0x11, 0xE0}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto path = write(c.name, c.bytes);
        const auto out = probe(path);
        EXPECT_EQ(out.version, c.version) << c.name;
        if (!c.version) {
            EXPECT_EQ(out.message, notExcel) << c.name;
        }
    }
    TXLSRead r;
    r.FileName = write("sizes", {0x09, 0x08, 0x08, 0x00, 0, 0, 0, 0, 1, 2, 3});
    r.ProbeFile();
    // For a flat file, DataSize is the whole file's length, 11 bytes here.
    EXPECT_EQ(r.DataSize(), 11);
    EXPECT_EQ(r.MaxRecordDataLength(), 2080);
}

TEST_F(ProbeFiles, CompoundDocumentsByTheirWorkbookStream) {
    const struct {
        const char* name;
        std::vector<const char*> streams;
        bool sorted;
        std::optional<TXLSVersion> version;
    } cases[] = {
        {"excel97", {"\x05SummaryInformation", "Workbook"}, true, xvExcel97},
        {"excel95", {"Book", "\x01CompObj"}, true, xvExcel95},
        // Both: whichever the enumeration lists first.
        {"bothSorted", {"Workbook", "Book"}, true, xvExcel95},
        {"bothWorkbookFirst", {"Workbook", "Book"}, false, xvExcel97},
        // Element names compare without regard to case, as in the container.
        {"lowerCase", {"workbook"}, true, xvExcel97},
        {"capitals", {"WORKBOOK"}, true, xvExcel97},
        {"excel95Capitals", {"BOOK"}, true, xvExcel95},
        {"longerName", {"Workbook1", "Books"}, true, std::nullopt},
        {"wordDocument", {"WordDocument", "1Table", "\x05SummaryInformation"}, true, std::nullopt},
        {"noStreams", {}, true, std::nullopt},
    };
    for (const auto& c : cases) {
        ContainerBuilder b;
        // With sorted set, the builder orders the entries itself, and the probe takes whichever
        // stream the enumeration lists first.
        b.keepInsertionOrder(!c.sorted);
        // Each stream is filled with 600 bytes from patternBytes.
        for (const char* s : c.streams) b.addStream(s, patternBytes(600));
        const auto out = probe(write(c.name, b.build()));
        EXPECT_EQ(out.version, c.version) << c.name;
        if (!c.version) {
            EXPECT_EQ(out.message, "File is not a Excel Workbook") << c.name;
        }
    }

    ContainerBuilder b(12);
    b.addStream("Workbook", patternBytes(100000));
    TXLSRead r;
    r.FileName = write("sizes4096", b.build());
    r.ProbeFile();
    EXPECT_EQ(r.FileVersion(), xvExcel97);
    // For a compound document, DataSize is the Workbook stream's length, 100000, not the file's
    // size.
    EXPECT_EQ(r.DataSize(), 100000);
    EXPECT_EQ(r.MaxRecordDataLength(), 8224);
}

TEST_F(ProbeFiles, FailuresOfTheFileItself) {
    // A name that is empty or only whitespace fails before any attempt to open it.
    for (const char* blank : {"", "   ", " \t "}) EXPECT_EQ(probe(blank).message, "Filename is missing");

    const auto missing = (dir_ / "missing.xls").string();
    // The message quotes the path and appends the system's text for the failure.
    EXPECT_EQ(probe(missing).message, "Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_EQ(probe(dir_.string()).message, "Cannot open file \"" + dir_.string() + "\". Is a directory");
    // A device would never end.
    EXPECT_EQ(probe("/dev/zero").message, "Cannot open file \"/dev/zero\". Not a regular file");

    // A compound document the storage layer refuses: the message names it.
    auto bad = ContainerBuilder().build();
    // Patches the built container so that the storage layer rejects it; the test checks only that
    // the message names the file.
    gridmont::test::putU16(bad, 30, 11);
    const auto badPath = write("badSectorSize", bad);
    const auto out = probe(badPath);
    EXPECT_FALSE(out.version);
    EXPECT_NE(out.message.find(badPath), std::string::npos) << out.message;

    // A "Workbook" storage cannot be opened as a stream.
    ContainerBuilder s;
    // Workbook is added as a storage rather than a stream.
    s.addStorage("Workbook");
    const auto storagePath = write("storage", s.build());
    const auto st = probe(storagePath);
    EXPECT_FALSE(st.version);
    EXPECT_NE(st.message.find(storagePath), std::string::npos) << st.message;
}

// How many of this process's memory mappings show the file.
int mappings(const std::string& path) {
    // Reads this process's memory mapping list from /proc, which Linux provides. A line counts
    // when it ends with the path.
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) ++n;
    return n;
}

TEST_F(ProbeFiles, ANewProbeReleasesTheLastFile) {
    ContainerBuilder b;
    b.addStream("Workbook", patternBytes(5000));
    const auto first = write("first.xls", b.build());
    const auto second = write("second.xls", std::vector<std::uint8_t>{0x09, 0x04, 0x06, 0x00, 0, 0});
    TXLSRead r;
    r.FileName = first;
    r.ProbeFile();
    EXPECT_TRUE(r.IsOpen());
    EXPECT_EQ(mappings(first), 1);
    r.FileName = second;
    // Probing again without CloseFile must unmap the first file and map the second.
    r.ProbeFile();  // no CloseFile in between
    EXPECT_EQ(r.FileVersion(), xvExcel40);
    EXPECT_EQ(mappings(first), 0);
    EXPECT_EQ(mappings(second), 1);
    // Calling CloseFile twice in a row is allowed, and afterwards nothing stays mapped.
    r.CloseFile();
    r.CloseFile();
    EXPECT_FALSE(r.IsOpen());
    EXPECT_EQ(mappings(second), 0);

    // A failed probe holds nothing and forgets the earlier version.
    r.FileName = first;
    r.ProbeFile();
    r.FileName = write("text.txt", {'a', 'b', 'c', 'd', 'e'});
    // The text file fails as EXLSReadError, which also clears the version held from the earlier
    // probe of the first file.
    EXPECT_THROW(r.ProbeFile(), EXLSReadError);
    EXPECT_EQ(r.FileVersion(), xvUnknown);
    EXPECT_FALSE(r.IsOpen());
    EXPECT_EQ(mappings(first), 0);
}

TEST(ProbeErrors, CarryTheirCodeAndText) {
    const std::pair<ProbeError, const char*> table[] = {
        {ProbeError::FilenameMissing, "Filename is missing"},
        {ProbeError::NotExcelFile, "File is not a Excel file"},
        {ProbeError::NotExcelWorkbook, "File is not a Excel Workbook"},
    };
    for (const auto& [code, text] : table) {
        // An EXLSReadError built from a code returns that code and its fixed text.
        const EXLSReadError e(code);
        EXPECT_STREQ(e.what(), text);
        EXPECT_EQ(e.code(), code);
    }
}

}  // namespace
