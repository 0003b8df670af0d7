// Load → save → load over the corpus: every BIFF8 workbook the reader loads
// must come back with the same sheets, cells, styles, merged ranges and
// sizes. Skipped when ../shared is absent.
#include "biff/reader/ExcelFileReader.h"
#include "biff/writer/BookWriter.h"
#include "common/MappedFile.h"
#include "platform/book/formula/FormulaEngine.h"

#include "fixtures/OddityFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace gridmont;
namespace fs = std::filesystem;

namespace {

std::string fontText(const TcxSSFontRec* f) {
    if (!f) return "no font";
    std::ostringstream s;
    // Colours past the palette are all the automatic colour (57 is saved as
    // 0x7FFF and read back as 0x7FF7).
    s << f->Name << ' ' << int(f->Size) << "pt colour ";
    if (f->FontColor > 56) s << "auto";
    else s << f->FontColor;
    s << " style " << int(f->Style) << " charset " << int(f->Charset);
    return s.str();
    s << f->FontColor << " style " << int(f->Style) << " charset " << int(f->Charset);
    return s.str();
}

// The style record's contents, font included, as comparable text.
std::string styleText(const TcxSSCellStyleRec& s) {
    std::ostringstream o;
    o << "format " << s.Format << " align " << int(s.HorzTextAlign) << '/' << int(s.VertTextAlign) << " wrap "
      << s.WordBreak << " flags " << int(s.Flags);
    // A solid fill of white on the window colour is saved as no fill.
    const bool solid = s.FillStyle == TcxSSFillStyle::fsSolid;
    const bool noFill = solid && (s.FillBackground >= 56 || (s.FillBackground == 1 && s.FillForeground >= 56));
    if (noFill) o << " no fill";
    else o << " fill " << int(s.FillStyle) << ' ' << s.FillForeground << '/' << s.FillBackground;
    o << " borders";
    // A side without a line (none is saved as 0) shows no colour; colours
    // past the palette are the automatic colour (57 is saved as 64 and read
    // back as 56).
    for (const auto& b : s.Borders) {
        if (b.Style == TcxSSEdgeLineStyle::lsDefault || b.Style == TcxSSEdgeLineStyle::lsNone) {
            o << " 0";
            continue;
        }
        o << ' ' << int(b.Style);
        if (b.Color >= 56) o << ":auto";
        else o << ':' << b.Color;
    }
    o << " font " << fontText(s.Font);
    return o.str();
}

std::string cellText(const IcxBookSheet& sheet, const TcxSSCellRec& c) {
    std::ostringstream o;
    o.precision(17);
    switch (c.Kind) {
    case TcxSSCellKind::Text: o << "text \"" << c.Text << '"'; break;
    case TcxSSCellKind::Number: {
        std::uint64_t bits;
        std::memcpy(&bits, &c.Number, 8);
        o << "number " << c.Number << " (" << std::hex << bits << std::dec << ')';
        break;
    }
    case TcxSSCellKind::Boolean: o << "bool " << c.Boolean; break;
    case TcxSSCellKind::Error: o << "error " << int(c.Error); break;
    case TcxSSCellKind::Formula: o << "formula " << c.Text; break;
    }
    o << " | " << styleText(c.Style ? *c.Style : sheet.cellStyle(c.Col, c.Row));
    return o.str();
}

// The first difference between two books, or "" when they are the same.
std::string firstDifference(const IcxSpreadSheetBook& a, const IcxSpreadSheetBook& b) {
    if (a.sheetCount() != b.sheetCount())
        return "sheet count " + std::to_string(a.sheetCount()) + " vs " + std::to_string(b.sheetCount());
    if (a.date1904() != b.date1904()) return "date system";
    // Every number format code comes back with its own index.
    const auto& fa = a.numberFormats().defined();
    const auto& fb = b.numberFormats().defined();
    for (std::size_t i = 0; i < std::max(fa.size(), fb.size()); ++i)
        if (i >= fa.size() || i >= fb.size() || !(fa[i] == fb[i]))
            return "number format " + (i < fa.size() ? std::to_string(fa[i].index) + " \"" + fa[i].code + '"' : "-") +
                   " vs " + (i < fb.size() ? std::to_string(fb[i].index) + " \"" + fb[i].code + '"' : "-");
    // The saved default style (XF 15) carries its lock and font only.
    if (a.defaultStyle().locked() != b.defaultStyle().locked() ||
        fontText(a.defaultStyle().Font) != fontText(b.defaultStyle().Font))
        return "default style: " + styleText(a.defaultStyle()) + " vs " + styleText(b.defaultStyle());
    for (int i = 0; i < a.sheetCount(); ++i) {
        const IcxBookSheet& sa = a.sheet(i);
        const IcxBookSheet& sb = b.sheet(i);
        const std::string where = "sheet \"" + sa.name() + "\": ";
        if (sa.name() != sb.name()) return where + "name \"" + sb.name() + "\"";
        if (sa.visible() != sb.visible()) return where + "visibility";
        std::map<std::pair<int, int>, std::string> ca, cb;
        sa.forEachCell([&](const TcxSSCellRec& c) { ca[{c.Row, c.Col}] = cellText(sa, c); });
        sb.forEachCell([&](const TcxSSCellRec& c) { cb[{c.Row, c.Col}] = cellText(sb, c); });
        for (auto ia = ca.begin(), ib = cb.begin(); ia != ca.end() || ib != cb.end();) {
            if (ib == cb.end() || (ia != ca.end() && ia->first < ib->first))
                return where + cellName(ia->first.second, ia->first.first) + " lost: " + ia->second;
            if (ia == ca.end() || ib->first < ia->first)
                return where + cellName(ib->first.second, ib->first.first) + " appeared: " + ib->second;
            if (ia->second != ib->second)
                return where + cellName(ia->first.second, ia->first.first) + ": " + ia->second + "  became  " +
                       ib->second;
            ++ia, ++ib;
        }
        if (sa.mergedRanges() != sb.mergedRanges()) return where + "merged ranges";
        for (int c = 0; c < 255; ++c)
            if (sa.columnEntry(c) != sb.columnEntry(c) || sa.columnWidth(c) != sb.columnWidth(c))
                return where + "column " + std::to_string(c) + " width " + std::to_string(sa.columnWidth(c)) +
                       " flags " + std::to_string(sa.columnEntry(c).Flags) + " vs " +
                       std::to_string(sb.columnWidth(c)) + " flags " + std::to_string(sb.columnEntry(c).Flags);
        const int rows = std::min(65535, std::max(sa.rowEntryCount(), sb.rowEntryCount()));
        for (int r = 0; r < rows; ++r)
            if (sa.rowEntry(r) != sb.rowEntry(r) || sa.rowHeight(r) != sb.rowHeight(r))
                return where + "row " + std::to_string(r) + " height " + std::to_string(sa.rowHeight(r)) + " vs " +
                       std::to_string(sb.rowHeight(r));
        if (sa.showGridLines() != sb.showGridLines()) return where + "grid lines";
        if (sa.isProtected() != sb.isProtected()) return where + "protection";
    }
    return {};
}

// Files that come back with a known, intended difference.
struct KnownDifference {
    const char* file;
    const char* why;
};
constexpr KnownDifference kKnownDifferences[] = {
    {"ExcelDataReader__src_TestData_StringContinuationAfterCharacterData.xls",
     "AI26 shrinks to fit; XF records are written without the shrink-to-fit flag"},
    {"python-excel__tests_samples_formula_test_names.xls",
     "B2's formula names an unknown function: no BIFF8 tokens, saved as its text"},
    {"python-excel__tests_samples_invalid_formula.xls",
     "A1's formula cannot be parsed: no BIFF8 tokens, saved as its text"},
};

const char* knownDifference(const std::string& file) {
    for (const auto& k : kKnownDifferences)
        if (file == k.file) return k.why;
    return nullptr;
}

TEST(RoundTrip, CorpusWorkbooksComeBackTheSame) {
    // NOW() is recalculated at every load: one fixed clock keeps the loads
    // and saves compared here alike whatever the time between them.
    setDefaultFormulaClock([] { return LocalDateTime{2024, 3, 1, 12, 0, 0}; });
    struct RestoreClock {
        ~RestoreClock() { setDefaultFormulaClock(nullptr); }
    } restoreClock;
    const char* shared = std::getenv("GRIDMONT_SHARED_DIR");
    const fs::path corpus = fs::path(shared ? shared : GRIDMONT_SHARED_DIR) / "corpus";
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(corpus))
        if (e.path().extension() == ".xls") files.push_back(e.path());
    std::sort(files.begin(), files.end());

    int loaded = 0, same = 0, known = 0, kept = 0;
    std::vector<std::string> failures;
    for (const fs::path& path : files) {
        biff::TcxExcelFileFormat reader;
        biff::TcxExcelWriterFormat format(&reader);
        TcxSpreadSheetBook first;
        try {
            first.loadFromFile(path.string(), format);
        } catch (const std::exception&) {
            continue;  // not a BIFF8 workbook the reader loads
        }
        ++loaded;
        std::string problem;
        try {
            std::ostringstream saved;
            first.saveToStream(saved, format);
            const std::string bytes = saved.str();
            TcxSpreadSheetBook second;
            second.loadFromBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, format);
            problem = firstDifference(first, second);
            // A book that kept its file's shared strings undecoded saves
            // exactly as one that decoded them at load.
            if (problem.empty() && first.sourceTexts()) {
                ++kept;
                const MappedFile file(path.string(), MappedFile::Access::Whole);
                TcxSpreadSheetBook decoded;
                decoded.loadFromBytes(file.bytes(), format);
                std::ostringstream again;
                decoded.saveToStream(again, format);
                if (again.str() != bytes) problem = "saved differently when its strings were decoded at load";
            }
        } catch (const std::exception& e) {
            problem = std::string("save or reload failed: ") + e.what();
        }
        if (problem.empty()) {
            ++same;
        } else if (const char* why = knownDifference(path.filename().string())) {
            ++known;
            std::cout << "known difference, " << path.filename().string() << ": " << why << "\n    " << problem << '\n';
        } else {
            failures.push_back(path.filename().string() + ": " + problem);
        }
    }
    std::cout << "round trip: " << files.size() << " .xls files, " << loaded << " loaded, " << same
              << " came back the same, " << known << " with a known difference; " << kept
              << " kept their shared strings undecoded\n";
    for (const auto& f : failures) ADD_FAILURE() << f;
}

// The same round trip over the oddity fixtures, so that it runs without
// the corpus too: each loads, saves and reloads to the same book.
TEST(RoundTrip, OddityWorkbooksComeBackTheSame) {
    using namespace fixtures;
    const std::pair<const char*, Bytes> cases[] = {
        {"workbook stream in capitals", workbookStreamInCapitals()},
        {"SST string across an empty CONTINUE", sstEmptyContinueInsideAString()},
        {"1904 date system", dateSystem1904()},
        {"stale cached formula value", staleCachedFormulaValue()},
        {"merged ranges in two records", mergedRangesInTwoRecords()},
        {"sheet names in 16-bit characters", sheetNamesIn16BitCharacters()},
    };
    for (const auto& [what, bytes] : cases) {
        biff::TcxExcelFileFormat reader;
        biff::TcxExcelWriterFormat format(&reader);
        TcxSpreadSheetBook first;
        first.loadFromBytes(bytes, format);
        std::ostringstream saved;
        first.saveToStream(saved, format);
        const std::string out = saved.str();
        TcxSpreadSheetBook second;
        second.loadFromBytes({reinterpret_cast<const std::uint8_t*>(out.data()), out.size()}, format);
        EXPECT_EQ(firstDifference(first, second), "") << what;
        EXPECT_GT(first.sheetCount(), 0) << what;
    }
}

}  // namespace
