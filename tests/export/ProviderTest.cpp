// The export provider's contract and the .xls provider's cell-level
// behaviour: styles and their checksum, the registry, the sheet's range,
// values, texts, dates, merges and the sheet name.
#include "ExportFixture.h"

#include "common/Error.h"
#include "export/ExportErrors.h"
#include "export/ExportProvider.h"

#include <cmath>
#include <cstring>

using namespace gridmont;
using namespace gridmont::gridexport;
using namespace gridmont::gridexport::test;

// Fields of the packed style records are compared by value (+field): the
// assertions take references, and a reference to such a field is misaligned.
namespace {

double numberAt(const TcxXLSExportProvider& p, int col, int row) {
    const std::uint64_t bits = p.Cells().value(col, row);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

TcxExportCellStyle redFill() {
    TcxExportCellStyle s = defaultExportCellStyle();
    s.BrushBkColor = rgb(255, 0, 0);
    return s;
}

}  // namespace

TEST(ExportStyle, ChecksumRotatesAndXors) {
    const std::uint8_t bytes[] = {1, 2, 3};
    // ((1 rol 5) ^ 2) rol 5 ^ 3 = ((32 ^ 2) << 5) ^ 3
    EXPECT_EQ(StyleChecksum(bytes, 3), ((32u ^ 2u) << 5) ^ 3u);
    std::uint8_t high[7] = {0x80, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(StyleChecksum(high, 7), 0x80u << 30 | 0x80u >> 2);  // bits wrap around
}

TEST(ExportStyle, DefaultStyle) {
    const TcxExportCellStyle& s = defaultExportCellStyle();
    EXPECT_EQ(s.AlignText, TcxAlignText::Center);
    EXPECT_EQ(s.fontName(), "Tahoma");
    EXPECT_EQ(+s.FontSize, 8);
    EXPECT_EQ(+s.FontColor, kSystemColors.buttonText);
    for (const auto& b : s.Borders) {
        EXPECT_EQ(b.IsDefault, 0);
        EXPECT_EQ(+b.Width, 1);
        EXPECT_EQ(+b.Color, kSystemColors.buttonShadow);
    }
    EXPECT_EQ(s.BrushStyle, TcxBrushStyle::Solid);
    EXPECT_EQ(+s.BrushBkColor, kSystemColors.window);
}

TEST(ExportStyle, FontNameIsCutAtACharacter) {
    TcxExportCellStyle s;
    s.setFontName(std::string(31, 'a') + "\xC3\xA9");  // 33 bytes, the last character two bytes
    EXPECT_EQ(s.fontName(), std::string(31, 'a'));
}

TEST(ExportStyle, EqualStylesShareAnIndexAndEveryFieldCounts) {
    TcxExportStyleManager* m = TcxExportStyleManager::AcquireStyleManager(u"uniqueness");
    const int a = m->AddStyle(defaultExportCellStyle());
    EXPECT_EQ(m->AddStyle(defaultExportCellStyle()), a);
    TcxExportCellStyle fg = defaultExportCellStyle();
    fg.BrushFgColor = 1;  // never written, still a different style
    EXPECT_NE(m->AddStyle(fg), a);
    EXPECT_EQ(m->AddStyle(redFill()), 2);
    EXPECT_EQ(m->Count(), 3);
    EXPECT_EQ(+m->StyleByIndex(2)->StyleChecksum, StyleChecksum(redFill()));
    EXPECT_FALSE(m->StyleByIndex(3));
    TcxExportStyleManager::ReleaseStyleManager(m);
}

TEST(ExportStyle, ManagersAreSharedByName) {
    TcxExportStyleManager* a = TcxExportStyleManager::AcquireStyleManager(u"shared.xls");
    a->AddStyle(redFill());
    TcxExportStyleManager* b = TcxExportStyleManager::AcquireStyleManager(u"shared.xls");
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->RefCount(), 2);
    EXPECT_EQ(b->Count(), 2);  // a second acquire adds the default style
    TcxExportStyleManager::ReleaseStyleManager(b);
    EXPECT_EQ(a->RefCount(), 1);
    TcxExportStyleManager::ReleaseStyleManager(a);
    TcxExportStyleManager* c = TcxExportStyleManager::AcquireStyleManager(u"shared.xls");
    EXPECT_EQ(c->Count(), 0);  // the last release freed the list
    TcxExportStyleManager::ReleaseStyleManager(c);
}

TEST(ExportRegistry, XlsProviderIsRegisteredAndOthersAreRefused) {
    const auto providers = TcxExport::Providers();
    ASSERT_FALSE(providers.empty());
    EXPECT_EQ(providers[0].ExportTypeId(), 1);
    EXPECT_EQ(providers[0].ExportTypeCaption(), "Export to MS Excel (*.xls)");
    TcxExport::RegisterProvider(providers[0]);  // same class: ignored
    EXPECT_EQ(TcxExport::Providers().size(), providers.size());
    TempDir dir;
    try {
        TcxExport::CreateProvider(7, dir.file("x.xls"));
        FAIL() << "no provider of type 7";
    } catch (const EcxExportData& e) {
        EXPECT_STREQ(e.what(), "Unsupported export type: 7");
    }
    EXPECT_NE(TcxExport::CreateProvider(1, dir.file("x.xls")), nullptr);
}

TEST(XlsProvider, CellOperationsBeforeTheSheetSizeFail) {
    TempDir dir;
    TcxXLSExportProvider p(dir.file("early.xls"));
    const std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"CellStyleAt", [&] { p.CellStyleAt(0, 0); }},
        {"PutFloat", [&] { p.PutFloat(0, 0, 1); }},
        {"PutText", [&] { p.PutText(0, 0, "a"); }},
        {"ApplyStyle", [&] { p.ApplyStyle(0, 0, 0); }},
        {"CopyStyle", [&] { p.CopyStyle(0, 0, 1, 1); }},
        {"ApplyStyleSpan", [&] { p.ApplyStyleSpan(0, 0, 2, 2, 0); }},
        {"PutValue", [&] { p.PutValue(0, 0, TcxVariant::ofDouble(1)); }},
    };
    for (const auto& [name, op] : ops) {
        try {
            op();
            ADD_FAILURE() << name << " did not fail";
        } catch (const EcxExportData& e) {
            EXPECT_STREQ(e.what(), "Invalid cell dimension") << name;
        }
    }
    // Widths, heights and merged ranges need no sheet.
    p.SetColumnWidthPx(0, 10);
    p.AddMergedRange(0, 0, 1, 2);
    EXPECT_EQ(p.MergedRanges().size(), 1u);
}

TEST(XlsProvider, SheetSizeIsClampedToTheFormat) {
    struct Case {
        int cols, rows, wantCols, wantRows;
    };
    const Case cases[] = {{3, 10, 3, 10}, {300, 70000, 256, 65536}, {1, 65535, 1, 65535}, {1, 65536, 1, 65536}};
    TempDir dir;
    for (const Case& c : cases) {
        TcxXLSExportProvider p(dir.file("size.xls"));
        p.SetSheetSize(c.cols, c.rows, false);
        EXPECT_EQ(p.ColumnCount(), c.wantCols);
        EXPECT_EQ(p.RowCount(), c.wantRows);
    }
}

TEST(XlsProvider, CellsOutsideTheSheetAreIgnored) {
    TempDir dir;
    TcxXLSExportProvider p(dir.file("outside.xls"));
    p.SetSheetSize(2, 2, false);
    for (auto [c, r] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        p.PutFloat(c, r, 1);
        p.PutText(c, r, "x");
        p.ApplyStyle(c, r, p.AddStyle(redFill()));
        EXPECT_FALSE(p.CellStyleAt(c, r));
    }
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r) EXPECT_EQ(p.Cells().kind(c, r), TcxCellKind::Blank);
}

TEST(XlsProvider, TextsKeepEveryCharacter) {
    struct Case {
        const char* name;
        std::string text;
        TcxCellKind kind;
        std::u16string stored;  // for a LABEL
    };
    const std::string accent127 = "\xC3\xA9" + std::string(126, 'a');
    const Case cases[] = {
        {"empty stays blank", "", TcxCellKind::Blank, u""},
        {"7-bit 255 inline", std::string(255, 'x'), TcxCellKind::Label, std::u16string(255, u'x')},
        {"7-bit 256 shared", std::string(256, 'x'), TcxCellKind::LabelSst, u""},
        {"accent 127 inline", accent127, TcxCellKind::Label, u"\u00e9" + std::u16string(126, u'a')},
        {"accent 128 shared", accent127 + "a", TcxCellKind::LabelSst, u""},
        {"CR LF becomes LF", "a\r\nb", TcxCellKind::Label, u"a\nb"},
        {"CJK and emoji", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", TcxCellKind::Label, u"\u65e5\u672c \U0001F600"},
    };
    TempDir dir;
    TcxXLSExportProvider p(dir.file("texts.xls"));
    p.SetSheetSize(1, 10, false);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        p.PutText(0, i, c.text);
        EXPECT_EQ(p.Cells().kind(0, i), c.kind) << c.name;
        if (c.kind == TcxCellKind::Label) {
            EXPECT_EQ(p.LabelText(0, i), c.stored) << c.name;
        }
    }
    p.PutWideText(0, 8, u"\u0416\r\n");
    EXPECT_EQ(p.LabelText(0, 8), u"\u0416\n");
    p.PutWideText(0, 9, std::u16string(128, u'w'));
    EXPECT_EQ(p.Cells().kind(0, 9), TcxCellKind::LabelSst);
}

TEST(XlsProvider, DateKinds) {
    struct Case {
        double in;
        double stored;
        TcxCellKind kind;
    };
    const Case cases[] = {
        {1.5, 0.5, TcxCellKind::Time},    // 31 December 1899, noon
        {61.0, 61.0, TcxCellKind::Date},  // 1 March 1900
        {60.0, 59.0, TcxCellKind::Date},  // 28 February 1900
        {45352.75, 45352.75, TcxCellKind::DateTime},
        {0.25, 0.25, TcxCellKind::Time},
        {2.0, 1.0, TcxCellKind::Date},  // 1 January 1900
    };
    TempDir dir;
    TcxXLSExportProvider p(dir.file("dates.xls"));
    p.SetSheetSize(1, 6, false);
    for (int i = 0; i < 6; ++i) {
        p.PutValue(0, i, TcxVariant::ofDate(cases[i].in));
        EXPECT_EQ(p.Cells().kind(0, i), cases[i].kind) << cases[i].in;
        EXPECT_DOUBLE_EQ(numberAt(p, 0, i), cases[i].stored) << cases[i].in;
    }
}

TEST(XlsProvider, PutValueDispatchesByType) {
    struct Case {
        TcxVariant v;
        TcxCellKind kind;
        double number;
    };
    TcxVariant word = TcxVariant::ofInteger(0);
    word.type = TcxVarType::LongWord;
    word.integer = 4000000000;  // above a 32-bit integer
    TcxVariant single = TcxVariant::ofDouble(0.5);
    single.type = TcxVarType::Single;
    const Case cases[] = {
        {TcxVariant::ofInteger(-7), TcxCellKind::Number, -7},
        {word, TcxCellKind::Number, 4000000000.0},
        {single, TcxCellKind::Number, 0.5},
        {TcxVariant::ofCurrency(123456), TcxCellKind::Currency, 12.3456},
        {TcxVariant::ofBoolean(true), TcxCellKind::BoolErr, 0},
        {TcxVariant::ofString("r\rs"), TcxCellKind::Label, 0},
        {TcxVariant::ofWide(u"w"), TcxCellKind::Label, 0},
        {TcxVariant::null(), TcxCellKind::Number, 42},  // keeps what it had
    };
    TempDir dir;
    TcxXLSExportProvider p(dir.file("values.xls"));
    p.SetSheetSize(1, static_cast<int>(std::size(cases)), false);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        p.PutFloat(0, i, 42);
        p.PutValue(0, i, cases[i].v);
        EXPECT_EQ(p.Cells().kind(0, i), cases[i].kind) << i;
        if (holdsNumber(cases[i].kind)) {
            EXPECT_DOUBLE_EQ(numberAt(p, 0, i), cases[i].number) << i;
        }
    }
    EXPECT_EQ(p.Cells().value(0, 4), 1u);
    EXPECT_EQ(p.LabelText(0, 5), u"rs");
}

TEST(XlsProvider, SpanRefusesTheLastColumnAndRowButApplyStyleDoesNot) {
    TempDir dir;
    TcxXLSExportProvider p(dir.file("edges.xls"));
    p.SetSheetSize(256, 65536, false);
    const int red = p.AddStyle(redFill());
    p.ApplyStyleSpan(255, 0, 1, 1, red);
    p.ApplyStyleSpan(0, 65535, 1, 1, red);
    EXPECT_EQ(p.Cells().style(255, 0), kFirstStyleField);
    EXPECT_EQ(p.Cells().style(0, 65535), kFirstStyleField);
    p.ApplyStyle(255, 0, red);
    p.PutFloat(0, 65535, 3);
    EXPECT_EQ(p.Cells().style(255, 0), kFirstStyleField + red);
    EXPECT_EQ(p.Cells().kind(0, 65535), TcxCellKind::Number);
    EXPECT_TRUE(p.MergedRanges().empty());
}

TEST(XlsProvider, SpansMergeClipAndStyleTheArea) {
    TempDir dir;
    TcxXLSExportProvider p(dir.file("spans.xls"));
    p.SetSheetSize(4, 3, false);
    const int red = p.AddStyle(redFill());
    p.ApplyStyleSpan(1, 1, 5, 9, red);  // beyond the sheet: the merge is clipped to the format, cells to the sheet
    ASSERT_EQ(p.MergedRanges().size(), 1u);
    const TcxXLSMergedRange m = p.MergedRanges()[0];
    EXPECT_EQ(m.firstRow, 1);
    EXPECT_EQ(m.lastRow, 5);
    EXPECT_EQ(m.firstCol, 1);
    EXPECT_EQ(m.lastCol, 9);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_EQ(p.Cells().merged(c, r), c >= 1 && r >= 1) << c << ',' << r;
    // A merged cell answers with the style its area was made from.
    EXPECT_EQ(+p.CellStyleAt(3, 2)->BrushBkColor, rgb(255, 0, 0));
    p.ApplyStyleSpan(0, 0, 0, 3, red);  // an empty span changes nothing
    p.AddMergedRange(250, 65530, 100, 100);
    EXPECT_EQ(p.MergedRanges().back().lastRow, 65535);
    EXPECT_EQ(p.MergedRanges().back().lastCol, 255);
}

TEST(XlsProvider, CopyStyleTakesTheSourceCellsStyle) {
    TempDir dir;
    TcxXLSExportProvider p(dir.file("copy.xls"));
    p.SetSheetSize(2, 2, false);
    p.ApplyStyle(0, 0, p.AddStyle(redFill()));
    p.CopyStyle(1, 1, 0, 0);
    EXPECT_EQ(+p.CellStyleAt(1, 1)->BrushBkColor, rgb(255, 0, 0));
    p.CopyStyle(1, 0, 5, 5);  // a source outside the sheet: nothing
    EXPECT_EQ(p.Cells().style(1, 0), kFirstStyleField);
}

TEST(XlsProvider, SheetNameFromTheFileName) {
    struct Case {
        const char* file;
        std::u16string name;
    };
    const Case cases[] = {
        {"/some/folder/Sales.xls", u"Sales"},
        {"Sales", u"Sales"},
        {"/a.b/report.txt.xls", u"report.txt"},
        {"/t/Q1[draft]:v2?.xls", u"Q1_draft__v2_"},
        {"/t/'quoted'.xls", u"_quoted_"},
        {"/t/Umsätze.xls", u"Ums\u00e4tze"},
        {"/t/a-very-long-file-name-for-one-sheet.xls", u"a-very-long-file-name-for-one-s"},
        {"/t/.xls", u".xls"},
    };
    for (const Case& c : cases) EXPECT_EQ(TcxXLSExportProvider::SheetNameFor(c.file), c.name) << c.file;
}

TEST(XlsProvider, ExistingFileIsReplacedOnlyBySaveAndClose) {
    TempDir dir;
    const std::string path = dir.file("keep.xls");
    writeFile(path, "previous");
    {
        TcxXLSExportProvider p(path);
        p.SetSheetSize(1, 1, false);
        p.PutFloat(0, 0, 1);
        // Dropped without SaveAndClose, as when an export fails.
    }
    EXPECT_EQ(readFile(path), std::vector<std::uint8_t>({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "a temporary file was left";
    {
        TcxXLSExportProvider p(path);
        p.SetSheetSize(1, 1, false);
        p.SaveAndClose();
        EXPECT_TRUE(p.Saved());
    }
    EXPECT_EQ(readFile(path)[0], 0xD0);
    EXPECT_THROW(TcxXLSExportProvider(dir.file("no/such/folder/x.xls")), FileError);
}

TEST(XlsProvider, BlankCellsCostNothing) {
    TempDir dir;
    TcxXLSExportProvider p(dir.file("sparse.xls"));
    p.SetSheetSize(256, 65536, false);
    const std::size_t empty = p.MemoryBytes();
    EXPECT_LT(empty, 1u << 20);  // no cell records for 16.7 million blank cells
    p.PutFloat(100, 30000, 1);
    EXPECT_LT(p.MemoryBytes() - empty, 4096u);
    EXPECT_EQ(p.Cells().kind(100, 30001), TcxCellKind::Blank);
    EXPECT_EQ(p.Cells().style(101, 30000), kFirstStyleField);
}
