// Export to Excel from the grid view model: the calls the table view makes
// and the file they give (columns, merges, group footer order, styles,
// values), file names, the 65,536-row limit, errors, and every exported
// line read back by our own reader.
#include "ExportFixture.h"

#include "export/ExportErrors.h"
#include "export/GridExport.h"
#include "grid/GridFixture.h"
#include "platform/grid/GridView.h"

#include <cmath>
#include <sstream>

using namespace gridmont;
using namespace gridmont::gridexport;
using namespace gridmont::gridexport::test;
namespace g = gridmont::grid;

// Fields of the packed style records are compared by value (+field): the
// assertions take references, and a reference to such a field is misaligned.
namespace {

// Region and City to group by, a quantity, a date and a price.
g::GridData cities() {
    g::GridData data({{"Region", g::ColumnType::Text},
                      {"City", g::ColumnType::Text},
                      {"Qty", g::ColumnType::Numeric},
                      {"When", g::ColumnType::DateTime},
                      {"Price", g::ColumnType::Currency}});
    auto row = [&](const char* region, const char* city, double qty, const char* when, std::optional<double> price) {
        data.appendRow({g::GridValue::ofText(region), g::GridValue::ofText(city), g::GridValue::ofNumber(qty),
                        g::GridValue::ofDate(g::test::serial(when)),
                        price ? g::GridValue::ofCurrency(*price) : g::GridValue{}});
    };
    row("East", "Alton", 1, "2024-03-01", 1.5);
    row("East", "Bury", 2, "2024-03-02 12:00:00", 2.25);
    row("West", "Alton", 3, "1900-01-05", std::nullopt);
    return data;
}

// Grouped by Region, then City, with sums of Qty in the footers.
std::unique_ptr<g::GridView> groupedView() {
    auto v = std::make_unique<g::GridView>(cities());
    v->groupBy(0);
    v->groupBy(1);
    v->setFooterSummary(2, g::SummaryKind::Sum);
    v->setGroupSummary(2, g::SummaryKind::Sum);
    v->setFooterSummary(3, g::SummaryKind::Max);
    v->setFooterSummary(4, g::SummaryKind::Sum);
    v->setColumnWidth(2, 50);
    return v;
}

// A provider that writes the calls down.
class Recorder final : public IcxExportProvider {
public:
    std::vector<std::string> calls;
    std::vector<TcxExportCellStyle> styles;
    std::map<std::pair<int, int>, int> cellStyle;

    void SaveAndClose() override { log("SaveAndClose"); }
    std::optional<TcxExportCellStyle> CellStyleAt(int c, int r) override {
        log("CellStyleAt", c, r);
        const auto it = cellStyle.find({c, r});
        return it == cellStyle.end() ? styles[0] : styles[static_cast<std::size_t>(it->second)];
    }
    std::optional<TcxExportCellStyle> StyleByIndex(int i) override { return styles[static_cast<std::size_t>(i)]; }
    int AddStyle(const TcxExportCellStyle& s) override {
        for (std::size_t i = 0; i < styles.size(); ++i)
            if (sameStyle(styles[i], s)) return static_cast<int>(i);
        styles.push_back(s);
        return static_cast<int>(styles.size() - 1);
    }
    void PutFloat(int c, int r, double v) override { log("PutFloat", c, r, v); }
    void PutInteger(int c, int r, std::int32_t v) override { log("PutInteger", c, r, v); }
    void PutText(int c, int r, std::string_view t) override { log("PutText", c, r, std::string(t)); }
    void PutWideText(int c, int r, std::u16string_view) override { log("PutWideText", c, r); }
    void ApplyStyle(int c, int r, int s) override {
        cellStyle[{c, r}] = s;
        log("ApplyStyle", c, r);
    }
    void CopyStyle(int c, int r, int, int) override { log("CopyStyle", c, r); }
    void ApplyStyleRecord(int c, int r, const TcxExportCellStyle&) override { log("ApplyStyleRecord", c, r); }
    void ApplyStyleSpan(int c, int r, int rs, int cs, int s) override {
        cellStyle[{c, r}] = s;
        log("ApplyStyleSpan", c, r, rs, cs);
    }
    void AddMergedRange(int c, int r, int rs, int cs) override { log("AddMergedRange", c, r, rs, cs); }
    void PutValue(int c, int r, const TcxVariant& v) override {
        std::ostringstream s;
        s << static_cast<int>(v.type) << ':';
        if (v.type == TcxVarType::String) s << v.text;
        else if (v.type == TcxVarType::Currency || v.type == TcxVarType::Integer) s << v.integer;
        else s << v.real;
        log("PutValue", c, r, s.str());
    }
    void SetColumnWidthPx(int c, int w) override { log("SetColumnWidthPx", c, w); }
    int SetBaseStyle(const TcxExportCellStyle& s) override {
        log("SetBaseStyle");
        return AddStyle(s);
    }
    void SetSheetSize(int c, int r, bool grid) override { log("SetSheetSize", c, r, grid); }
    void SetRowHeightPx(int r, int h) override { log("SetRowHeightPx", r, h); }
    void PutPicture(int, int, const TcxExportPicture*) override {}
    bool CanPutPictures() override { return false; }

private:
    template <typename... A>
    void log(const char* name, const A&... args) {
        std::ostringstream s;
        s << name;
        ((s << ' ' << args), ...);
        calls.push_back(s.str());
    }
};

std::size_t indexOf(const std::vector<std::string>& calls, const std::string& call) {
    const auto it = std::find(calls.begin(), calls.end(), call);
    return it == calls.end() ? SIZE_MAX : static_cast<std::size_t>(it - calls.begin());
}

}  // namespace

TEST(GridExport, CallsInTheTableViewsOrder) {
    auto view = groupedView();
    view->expandAll();
    Recorder rec;
    // Lines: header; East, Alton, data, footer Alton, Bury, data, footer Bury,
    // footer East; West, Alton, data, footer Alton, footer West; footer.
    EXPECT_EQ(ExportTableView(*view, rec), 15u);
    const std::vector<std::string> start = {
        "SetBaseStyle",
        "SetSheetSize 5 15 0",  // two indent columns and Qty, When, Price
        "SetColumnWidthPx 0 16",
        "SetColumnWidthPx 1 16",
        "SetColumnWidthPx 2 50",
        "SetColumnWidthPx 3 64",
        "SetColumnWidthPx 4 64",
        "ApplyStyleSpan 0 0 1 3",  // the first header spans the indent
        "PutText 0 0 Qty",
        "ApplyStyleSpan 3 0 1 1",
        "PutText 3 0 When",
        "ApplyStyleSpan 4 0 1 1",
        "PutText 4 0 Price",
        // Group row of level 0: expand sign, its column width again, the text merged to the end.
        "ApplyStyle 0 1",
        "PutText 0 1 -",
        "SetColumnWidthPx 0 17",
        "ApplyStyleSpan 1 1 1 4",
        "PutText 1 1 Region : East (2 records)",
        // Level 1: one indent cell.
        "ApplyStyle 0 2",
        "ApplyStyle 1 2",
        "PutText 1 2 -",
        "SetColumnWidthPx 1 17",
        "ApplyStyleSpan 2 2 1 3",
        "PutText 2 2 City : Alton (1 record)",
        // Data row: the indent, then the values from column 2 in their types.
        "ApplyStyle 0 3",
        "ApplyStyle 1 3",
        "ApplyStyleSpan 2 3 1 1",
        "PutValue 2 3 5:1",
        "ApplyStyleSpan 3 3 1 1",
        "PutValue 3 3 7:45352",  // 2024-03-01
        "ApplyStyleSpan 4 3 1 1",
        "PutValue 4 3 6:15000",  // $1.50 as currency
        // Group footer of Alton (level 1): its first cell spans columns 1 and 2.
        "ApplyStyle 0 4",
        "ApplyStyleSpan 1 4 1 2",
        "PutValue 1 4 5:1",
        "ApplyStyleSpan 3 4 1 1",
        "PutValue 3 4 1:0",
        "ApplyStyleSpan 4 4 1 1",
        "PutValue 4 4 1:0",
    };
    ASSERT_GE(rec.calls.size(), start.size());
    for (std::size_t i = 0; i < start.size(); ++i) ASSERT_EQ(rec.calls[i], start[i]) << "call " << i;
    // Group footers innermost first: Bury's (row 7) before East's (row 8), whose first cell spans 0..2.
    EXPECT_LT(indexOf(rec.calls, "PutValue 1 7 5:2"), indexOf(rec.calls, "ApplyStyleSpan 0 8 1 3"));
    EXPECT_NE(indexOf(rec.calls, "PutValue 0 8 5:3"), SIZE_MAX);
    // The footer: sums and the latest date.
    EXPECT_NE(indexOf(rec.calls, "PutValue 0 14 5:6"), SIZE_MAX);
    EXPECT_NE(indexOf(rec.calls, "PutValue 3 14 7:45353.5"), SIZE_MAX);
    EXPECT_NE(indexOf(rec.calls, "PutValue 4 14 6:37500"), SIZE_MAX);
    // The 1900 date in the West data row: serial 5 is day 6 since 30 December 1899.
    EXPECT_NE(indexOf(rec.calls, "PutValue 3 11 7:6"), SIZE_MAX);
    // Then the last column of every line gets a right border; SaveAndClose ends it.
    const std::size_t borders = indexOf(rec.calls, "CellStyleAt 4 0");
    ASSERT_NE(borders, SIZE_MAX);
    for (int row = 0; row < 15; ++row) {
        EXPECT_EQ(rec.calls[borders + 2 * static_cast<std::size_t>(row)], "CellStyleAt 4 " + std::to_string(row));
        EXPECT_EQ(rec.calls[borders + 2 * static_cast<std::size_t>(row) + 1], "ApplyStyle 4 " + std::to_string(row));
        const TcxExportCellStyle& s = rec.styles[static_cast<std::size_t>(rec.cellStyle[{4, row}])];
        EXPECT_EQ(+s.Borders[kBorderRight].Width, 1);
    }
    EXPECT_EQ(rec.calls.back(), "SaveAndClose");
    EXPECT_EQ(indexOf(rec.calls, "SetRowHeightPx"), SIZE_MAX);
}

TEST(GridExport, StylesComeFromTheStyleSheet) {
    auto view = groupedView();
    view->expandAll();
    Recorder rec;
    ExportTableView(*view, rec);
    auto styleOf = [&](int c, int r) { return rec.styles[static_cast<std::size_t>(rec.cellStyle[{c, r}])]; };
    const TcxExportCellStyle header = styleOf(0, 0);
    EXPECT_EQ(+header.BrushBkColor, rgb(219, 219, 219));
    EXPECT_EQ(header.fontName(), "Tahoma");
    EXPECT_EQ(header.AlignText, TcxAlignText::Left);          // as the grid draws captions
    EXPECT_EQ(styleOf(2, 3).AlignText, TcxAlignText::Right);  // Qty's values, a number column
    const TcxExportCellStyle sign = styleOf(0, 1);
    EXPECT_EQ(+sign.BrushBkColor, kSystemColors.buttonFace);
    EXPECT_EQ(sign.AlignText, TcxAlignText::Center);
    const TcxExportCellStyle group = styleOf(1, 1);
    EXPECT_EQ(+group.BrushBkColor, rgb(241, 239, 226));
    EXPECT_EQ(group.AlignText, TcxAlignText::Left);
    const TcxExportCellStyle indent = styleOf(0, 2);
    EXPECT_EQ(+indent.BrushBkColor, rgb(241, 239, 226));
    EXPECT_EQ(+indent.Borders[kBorderUp].Width, 0);
    EXPECT_EQ(+indent.Borders[kBorderDown].Width, 0);
    const TcxExportCellStyle content = styleOf(3, 3);
    EXPECT_EQ(content.fontName(), "MS Sans Serif");
    EXPECT_EQ(+content.BrushBkColor, rgb(255, 255, 255));
    const TcxExportCellStyle footer = styleOf(1, 4);
    EXPECT_EQ(+footer.BrushBkColor, rgb(255, 255, 225));
    EXPECT_EQ(footer.FontStyle & gridexport::kFontBold, gridexport::kFontBold);
}

TEST(GridExport, GroupedByTwoColumnsInTheFile) {
    TempDir dir;
    auto view = groupedView();
    view->collapseAll();
    const auto result = ExportGridToWorkbook(dir.file("Cities"), view.get());
    EXPECT_EQ(result.fileName, dir.file("Cities.xls"));
    EXPECT_EQ(result.lines, 15u);
    EXPECT_EQ(result.linesLeftOut(), 0u);
    EXPECT_TRUE(leftOutMessage(result).empty());
    for (std::uint32_t g = 0; g < view->groupCount(); ++g) EXPECT_TRUE(view->group(g).expanded) << g;

    const auto recs = fileRecords(result.fileName);
    const auto sheet = biff::test::only(recs, 0x0085)[0];
    EXPECT_EQ(sheet.data[6], 6);  // "Cities"
    // Indent columns of 16 pixels, then the second group level's sign column made 17 again by each group row.
    const auto cols = biff::test::only(recs, 0x007D);
    ASSERT_GE(cols.size(), 5u);
    EXPECT_EQ(cols[0].u16(4), 586);  // 16 x 36.6
    EXPECT_EQ(cols[1].u16(4), 586);
    EXPECT_EQ(cols[2].u16(4), 1830);     // 50 x 36.6
    EXPECT_EQ(cols.back().u16(4), 622);  // 17 x 36.6
    EXPECT_EQ(cols.size(), 5u + 5);      // and one per group row
    // Merged ranges: the header over 0..2, group texts to the last column,
    // group footers from their level over the indent, the footer over 0..2.
    std::vector<std::array<int, 4>> merges;
    for (const Rec& m : biff::test::only(recs, 0x00E5))
        for (unsigned i = 0; i < m.u16(0); ++i)
            merges.push_back({m.u16(2 + 8 * i), m.u16(4 + 8 * i), m.u16(6 + 8 * i), m.u16(8 + 8 * i)});
    const std::vector<std::array<int, 4>> want = {
        {0, 0, 0, 2},                                                    // header
        {1, 1, 1, 4},   {2, 2, 2, 4},   {4, 4, 1, 2},                    // East, Alton, Alton's footer
        {5, 5, 2, 4},   {7, 7, 1, 2},   {8, 8, 0, 2},                    // Bury, Bury's footer, East's footer
        {9, 9, 1, 4},   {10, 10, 2, 4}, {12, 12, 1, 2}, {13, 13, 0, 2},  // West ...
        {14, 14, 0, 2},                                                  // footer
    };
    EXPECT_EQ(merges, want);
    // Data values start in column 2; the grid shows no grid lines of Excel's own.
    EXPECT_EQ(cellRecord(recs, 2, 3)->id, 0x0203);
    EXPECT_EQ(cellRecord(recs, 1, 3)->id, 0x0201);
    EXPECT_EQ(biff::test::only(recs, 0x023E)[0].u16(0), 0x06B4);
}

TEST(GridExport, EveryColumnGroupedKeepsTheGroupTexts) {
    g::GridData data({{"Region", g::ColumnType::Text}});
    data.appendRow({g::GridValue::ofText("East")});
    g::GridView view(std::move(data));
    view.groupBy(0);
    view.expandAll();
    Recorder rec;
    EXPECT_EQ(ExportTableView(view, rec), 5u);  // header, group row, data row (nothing to show), group footer, footer
    EXPECT_EQ(rec.calls[1], "SetSheetSize 2 5 0");
    EXPECT_NE(indexOf(rec.calls, "PutText 1 1 Region : East (1 record)"), SIZE_MAX);
}

TEST(GridExport, HiddenFootersAreLeftOut) {
    auto view = groupedView();
    view->setGroupFootersVisible(false);
    view->setFooterVisible(false);
    TempDir dir;
    const auto result = ExportGridToWorkbook(dir.file("bare.xls"), view.get());
    // Header; East, Alton, data, Bury, data; West, Alton, data.
    EXPECT_EQ(result.lines, 9u);
    const auto book = loadBook(result.fileName);
    EXPECT_EQ(book->cellValue(0, 2, 4).text(), "City : Bury (1 record)");
    EXPECT_EQ(book->cellValue(0, 2, 8).number(), 3.0);  // the last line is West's data row
    const auto dims = biff::test::only(fileRecords(result.fileName), 0x0200)[0];
    EXPECT_EQ(dims.u32(4), 9u);
}

TEST(GridExport, NullSummaryIsBlankButStyled) {
    TempDir dir;
    g::GridView view(cities());
    view.setFooterSummary(4, g::SummaryKind::Min);
    g::ColumnFilter west;
    west.byValues = true;
    west.values.push_back(g::OwnedValue(g::GridValue::ofText("West")));
    view.setFilter(0, west);  // West has no price
    const auto result = ExportGridToWorkbook(dir.file("nulls.xls"), &view);
    const auto recs = fileRecords(result.fileName);
    const Rec& cell = *cellRecord(recs, 4, 2);  // header, one data row, footer
    EXPECT_EQ(cell.id, 0x0201);
    const Rec& xf = *xfRecord(recs, cell.u16(4));
    EXPECT_EQ(paletteColour(recs, xf.u16(18) & 0x7F), rgb(255, 255, 225));  // the footer's fill
    EXPECT_EQ(xf.u32(10) >> 4 & 0xF, 1u);                                   // and the closing right border
}

TEST(GridExport, FileNamesGetTheXlsExtension) {
    struct Case {
        const char* given;
        const char* written;
    };
    const Case cases[] = {{"Report", "Report.xls"},
                          {"Report.txt", "Report.xls"},
                          {"Report.XLS", "Report.xls"},
                          {"v1.2/Report", "v1.2/Report.xls"},
                          {".hidden", ".hidden.xls"}};
    for (const Case& c : cases) EXPECT_EQ(withExtension(c.given, "xls"), c.written) << c.given;

    TempDir dir;
    g::GridView view(cities());
    writeFile(dir.file("old.xls"), "previous contents");
    const auto result = ExportGridToWorkbook(dir.file("old.txt"), &view);
    EXPECT_EQ(result.fileName, dir.file("old.xls"));
    EXPECT_EQ(readFile(result.fileName)[0], 0xD0);  // replaced by a new workbook
    EXPECT_FALSE(fs::exists(dir.file("old.txt")));
    TcxGridExportOptions keep;
    keep.fileExtension.clear();
    EXPECT_EQ(ExportGridToWorkbook(dir.file("plain.dat"), &view, keep).fileName, dir.file("plain.dat"));
}

TEST(GridExport, Errors) {
    TempDir dir;
    try {
        ExportGridToWorkbook(dir.file("x.xls"), nullptr);
        FAIL();
    } catch (const EcxGridExport& e) {
        EXPECT_STREQ(e.what(), "Grid view does not exist");
    }
    g::GridView view(cities());
    try {
        ExportGridToWorkbook(dir.file("missing/x.xls"), &view);
        FAIL();
    } catch (const EcxGridExport& e) {
        EXPECT_STREQ(e.what(), "Can't create the export output file");
        EXPECT_NE(e.detail().find("missing/x.xls"), std::string::npos);
    }
    // A read-only file is not replaced; nothing is written.
    writeFile(dir.file("locked.xls"), "locked");
    fs::permissions(dir.file("locked.xls"), fs::perms::owner_read);
    try {
        ExportGridToWorkbook(dir.file("locked.xls"), &view);
        FAIL();
    } catch (const EcxGridExport& e) {
        EXPECT_STREQ(e.what(), "Can't create the export output file");
        EXPECT_EQ(e.detail(), dir.file("locked.xls") + " is read-only");
    }
    EXPECT_EQ(readFile(dir.file("locked.xls")).size(), 6u);
    EXPECT_EQ(gridExportText(GridExportErrc::NoActiveLevel), "Active grid level does not exist");
}

TEST(GridExport, LinesBeyondASheetAreCounted) {
    TempDir dir;
    g::GridData data({{"N", g::ColumnType::Numeric}});
    for (int i = 0; i < 70000; ++i) data.appendRow({g::GridValue::ofNumber(i)});
    g::GridView view(std::move(data));
    const auto result = ExportGridToWorkbook(dir.file("big.xls"), &view);
    EXPECT_EQ(result.lines, 70002u);
    EXPECT_EQ(result.linesWritten, 65536u);
    EXPECT_EQ(result.linesLeftOut(), 4466u);
    EXPECT_EQ(leftOutMessage(result),
              "The grid has 70,002 lines; an Excel worksheet holds 65,536. The last 4,466 "
              "lines were left out of " +
                  result.fileName + ".");
    const auto book = loadBook(result.fileName);
    EXPECT_EQ(book->cellValue(0, 0, 65535).number(), 65534.0);  // the last row that fits holds a record
}

TEST(GridExport, NativeValuesOffWritesTheShownTexts) {
    TempDir dir;
    g::GridView view(cities());
    TcxGridExportOptions texts;
    texts.nativeValues = false;
    const auto result = ExportGridToWorkbook(dir.file("texts.xls"), &view, texts);
    const auto book = loadBook(result.fileName);
    EXPECT_EQ(book->cellValue(0, 2, 1).text(), "1");
    EXPECT_EQ(book->cellValue(0, 3, 1).text(), "2024-03-01");
    EXPECT_EQ(book->cellValue(0, 4, 1).text(), "$1.50");
}

// Every line of a grouped grid, read back by our own reader: the header
// captions, group texts and signs, every value in its type, the summaries.
TEST(GridExport, EveryLineReadsBack) {
    TempDir dir;
    g::GridView view(g::test::sales());
    view.groupBy(g::test::kRegion);
    view.groupBy(g::test::kWhen);
    for (std::size_t c = 0; c < view.columnCount(); ++c) {
        view.setGroupSummary(c, g::SummaryKind::Count);
        view.setFooterSummary(c,
                              c == g::test::kQty || c == g::test::kPrice ? g::SummaryKind::Sum : g::SummaryKind::Max);
    }
    const auto result = ExportGridToWorkbook(dir.file("Sales.xls"), &view);
    const auto book = loadBook(result.fileName);
    const int L = 2;
    const auto& header = view.headerColumns();
    ASSERT_EQ(header.size(), 2u);  // Qty and Price
    auto expectValue = [&](int col, int row, const g::GridValue& v) {
        const Value got = book->cellValue(0, col, row);
        switch (v.kind) {
        case g::ValueKind::Null: EXPECT_TRUE(got.isEmpty()) << col << ',' << row; break;
        case g::ValueKind::Text: EXPECT_EQ(got.text(), v.text) << col << ',' << row; break;
        default: ASSERT_TRUE(got.isNumber()) << col << ',' << row; EXPECT_DOUBLE_EQ(got.number(), v.number);
        }
    };
    EXPECT_EQ(book->cellValue(0, 0, 0).text(), "Qty");
    EXPECT_EQ(book->cellValue(0, L + 1, 0).text(), "Price");
    for (std::size_t i = 0; i < view.lineCount(); ++i) {
        const int row = static_cast<int>(i + 1);
        const g::GridLine& line = view.line(i);
        if (line.kind == g::LineKind::Group) {
            EXPECT_EQ(book->cellValue(0, line.level, row).text(), "-");
            EXPECT_EQ(book->cellValue(0, line.level + 1, row).text(), view.groupRowText(line.index));
        } else {
            const int first = line.kind == g::LineKind::Data ? L : line.level;
            for (std::size_t h = 0; h < header.size(); ++h) {
                const int col = h == 0 ? first : L + static_cast<int>(h);
                expectValue(col, row,
                            line.kind == g::LineKind::Data ? view.value(line.index, header[h])
                                                           : view.groupSummary(line.index, header[h]));
            }
        }
    }
    const int footer = static_cast<int>(view.lineCount() + 1);
    expectValue(0, footer, view.footerSummary(header[0]));
    expectValue(L + 1, footer, view.footerSummary(header[1]));
}
