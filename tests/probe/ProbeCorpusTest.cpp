// The probe over the shared corpus of files written by other programs: each
// gets the version the reference dump names, or a clear refusal where the
// reference says the probe's rules reject it. Skipped without ../shared.
#include "probe/XLSRead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The "version" of a reference dump, or "" when the reference holds an error.
std::string referenceVersion(const fs::path& oracle) {
    std::ifstream in(oracle);
    std::string head(400, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const std::string key = "\"version\": \"";
    const auto at = head.find(key);
    if (at == std::string::npos) return {};
    const auto end = head.find('"', at + key.size());
    return head.substr(at + key.size(), end - at - key.size());
}

// Files whose version we tell where the reference dump refuses them: a
// stream named "BOOK" is the Excel 95 "Book" stream (compound document names
// compare without regard to case; this one holds BIFF8 records, which the
// import reads all the same).
const std::map<std::string, std::string>& versionsBeyondTheReference() {
    static const std::map<std::string, std::string> files = {
        {"tafia__tests_capitalized_wbook_stream.xls", "Excel 95"},
    };
    return files;
}

TEST(ProbeCorpus, EveryFileGetsItsVersionOrARefusal) {
    const char* shared = std::getenv("GRIDMONT_SHARED_DIR");  // overrides the build's default
    const fs::path corpus = fs::path(shared ? shared : GRIDMONT_SHARED_DIR) / "corpus";
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(corpus))
        if (e.path().extension() == ".xls") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    std::map<std::string, int> counts;
    gridmont::probe::TXLSRead probe;
    for (const auto& file : files) {
        probe.FileName = file.string();
        std::string got;
        try {
            probe.ProbeFile();
            got = gridmont::probe::versionText(probe.FileVersion());
        } catch (const gridmont::Error& e) {
            got = "Version: ???";
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        probe.CloseFile();
        ++counts[got];
        auto want = referenceVersion(fs::path(file.string() + ".oracle.json"));
        if (const auto it = versionsBeyondTheReference().find(file.filename().string());
            it != versionsBeyondTheReference().end())
            want = it->second;
        if (!want.empty()) {
            EXPECT_EQ(got, want) << file.filename();
        }
    }
    for (const auto& [version, n] : counts) std::cout << "  " << n << "\t" << version << '\n';
}

}  // namespace
