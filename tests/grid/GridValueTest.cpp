// Values of the grid: date serials from the engine's date texts, display
// texts per type family, typed input, order; and the copy of a query's rows.
#include "GridFixture.h"

#include "platform/tables/Database.h"
#include "tables/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace gridmont::grid::test {
namespace {

TEST(GridValueDates, SerialsFollowTheNineteenHundredSystem) {
    struct Case {
        const char* text;
        double serial;
    };
    const Case cases[] = {
        {"1900-01-01", 1},
        {"1900-02-28", 59},
        {"1900-02-29", 60},  // Excel's phantom day
        {"1900-03-01", 61},
        {"2024-03-01", 45352},
        {"9999-12-31", 2958465},
        {"12:00:00", 0.5},
        {"2024-03-01 06:00:00", 45352.25},
        {"2024-03-01 18:00", 45352.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double s = -1;
        ASSERT_TRUE(parseDateText(c.text, s));
        EXPECT_DOUBLE_EQ(s, c.serial);
    }
    for (const char* bad :
         {"1899-12-31", "2023-02-29", "2024-13-01", "2024-3-1", "24:00:00", "today", "", "2024-03-01T06:00:00"}) {
        double s = 0;
        EXPECT_FALSE(parseDateText(bad, s)) << bad;
    }
    EXPECT_EQ(dateSerialText(45352), "2024-03-01");
    EXPECT_EQ(dateSerialText(45352.25), "2024-03-01 06:00:00");
    EXPECT_EQ(dateSerialText(60), "1900-02-29");
    EXPECT_EQ(dateSerialText(0.5), "12:00:00");
}

TEST(GridValueDisplay, FollowsTheTypeFamily) {
    EXPECT_EQ(displayText(GridValue::ofNumber(1234.5)), "1234.5");
    EXPECT_EQ(displayText(GridValue::ofNumber(1e-7)), "1E-07");
    EXPECT_EQ(displayText(GridValue::ofCurrency(1234.5)), "$1,234.50");
    EXPECT_EQ(displayText(GridValue::ofCurrency(-1234567.125)), "-$1,234,567.13");
    EXPECT_EQ(displayText(GridValue::ofCurrency(-0.001)), "$0.00");
    EXPECT_EQ(displayText(GridValue::ofCurrency(999.999)), "$1,000.00");
    EXPECT_EQ(displayText(GridValue::ofDate(45352)), "2024-03-01");
    EXPECT_EQ(displayText(GridValue::ofText("x")), "x");
    EXPECT_EQ(displayText(GridValue{}), "");
    EXPECT_EQ(roundedNumberDisplay(0.1 + 0.2), "0.3");
    EXPECT_EQ(roundedNumberDisplay(1.0 / 3), "0.333333333333333");
}

TEST(GridValueInput, ReadsWhatAUserTypesForEachType) {
    OwnedValue v;
    ASSERT_TRUE(parseValue(ColumnType::Numeric, " -1,234.5 ", v));
    EXPECT_EQ(v.view(), GridValue::ofNumber(-1234.5));
    ASSERT_TRUE(parseValue(ColumnType::Numeric, "1E3", v));
    EXPECT_EQ(v.view(), GridValue::ofNumber(1000));
    ASSERT_TRUE(parseValue(ColumnType::Currency, "-$3.50", v));
    EXPECT_EQ(v.view(), GridValue::ofCurrency(-3.5));
    ASSERT_TRUE(parseValue(ColumnType::DateTime, "2024-03-01", v));
    EXPECT_EQ(v.view(), GridValue::ofDate(45352));
    ASSERT_TRUE(parseValue(ColumnType::Text, " as typed ", v));
    EXPECT_EQ(v.view(), GridValue::ofText(" as typed "));
    ASSERT_TRUE(parseValue(ColumnType::Numeric, "", v));
    EXPECT_TRUE(v.view().isNull());
    for (const char* bad : {"1,2", ",5", "12abc", "1.2.3", "inf", "nan"})
        EXPECT_FALSE(parseValue(ColumnType::Numeric, bad, v)) << bad;
    EXPECT_FALSE(parseValue(ColumnType::DateTime, "March", v));
    EXPECT_FALSE(parseValue(ColumnType::Currency, "$$1", v));
}

TEST(GridValueOrder, NullsThenNumbersThenTexts) {
    EXPECT_LT(compareValues(GridValue{}, GridValue::ofNumber(-1e300)), 0);
    EXPECT_LT(compareValues(GridValue::ofNumber(2), GridValue::ofText("1")), 0);
    EXPECT_LT(compareValues(GridValue::ofText("apple"), GridValue::ofText("Banana")), 0);
    EXPECT_LT(compareValues(GridValue::ofText("Apple"), GridValue::ofText("apple")), 0);
    EXPECT_LT(compareValues(GridValue::ofText("ab"), GridValue::ofText("abc")), 0);
    EXPECT_EQ(compareValues(GridValue::ofDate(3), GridValue::ofNumber(3)), 0);
    EXPECT_GT(compareValues(GridValue::ofText("\xC3\xA9"), GridValue::ofText("z")), 0);  // é after ASCII
}

// The grid's copy of a table types every value by its field's family, as
// the query over the table returns it, in either date system.
// An empty sheet: the query's one text column F1, no records.
TEST(GridDataFromTable, AnEmptySheetIsOneEmptyColumn) {
    using namespace tables::test;
    const std::string path = writeTemp(sheetFile(8, {}), "grid_empty.xls");
    tables::Connection connection;
    connection.setConnectionString(tables::makeConnectionString(path));
    connection.open();
    const GridData data = GridData::fromTable(connection.workbook(), connection.tables().at(0));
    tables::Query query(connection);
    query.setSql(tables::selectAllSql("Data"));
    query.open();
    std::filesystem::remove(path);
    ASSERT_EQ(data.fieldCount(), query.fields().size());
    EXPECT_EQ(data.fields()[0].name, query.fields()[0].name);
    EXPECT_EQ(data.rowCount(), 0u);
    GridView view(GridData::fromTable(connection.workbook(), connection.tables().at(0)));
    view.setFooterSummary(0, SummaryKind::Count);
    EXPECT_EQ(view.footerText(0), "0");
}

TEST(GridDataFromTable, TypesValuesByFamilyAsTheQueryReturnsThem) {
    using namespace tables::test;
    const auto s = [](const char* t) { return std::string(t); };
    struct Variant {
        int version;
        bool date1904;
    };
    for (const Variant variant : {Variant{8, false}, Variant{5, false}, Variant{8, true}}) {
        SCOPED_TRACE(std::to_string(variant.version) + (variant.date1904 ? " 1904" : " 1900"));
        // 2024-03-01 is serial 45352 in the 1900 date system, 1462 less in the 1904 one.
        const double day = variant.date1904 ? 45352.0 - 1462 : 45352.0;
        const Bytes bytes = sheetFile(variant.version,
                                      {
                                          {0, 0, s("Item")},
                                          {0, 1, s("Qty")},
                                          {0, 2, s("When")},
                                          {0, 3, s("Price")},
                                          {1, 0, s("pear")},
                                          {1, 1, 3.0},
                                          {1, 2, day, kDate},
                                          {1, 3, 1.25, kCurrency},
                                          {2, 0, s("fig")},
                                          {2, 2, day + 0.5, kDate},
                                          {2, 3, 10.0, kCurrency},
                                          {3, 1, 7.0},
                                      },
                                      0, 0, [&](BiffBuilder& g) {
                                          if (variant.date1904) g.dateMode1904();
                                      });
        const std::string path = writeTemp(bytes, "grid_table.xls");
        tables::Connection connection;
        connection.setConnectionString(tables::makeConnectionString(path));
        connection.open();
        const GridData data = GridData::fromTable(connection.workbook(), *connection.findTable("Data"));
        std::filesystem::remove(path);

        // The same values as the query over the table returns.
        tables::Query query(connection);
        query.setSql(tables::selectAllSql("Data"));
        query.open();
        ASSERT_EQ(query.recordCount(), data.rowCount());
        for (std::size_t r = 0; r < data.rowCount(); ++r)
            for (std::size_t f = 0; f < data.fieldCount(); ++f)
                if (data.fields()[f].type != ColumnType::Currency) {
                    EXPECT_EQ(displayText(data.value(r, f)), query.text(r, f)) << r << "," << f;
                }

        ASSERT_EQ(data.rowCount(), 3u);
        ASSERT_EQ(data.fieldCount(), 4u);
        EXPECT_EQ(data.fields()[2].name, "When");
        EXPECT_EQ(data.fields()[2].type, ColumnType::DateTime);
        EXPECT_EQ(data.value(0, 0), GridValue::ofText("pear"));
        EXPECT_EQ(data.value(0, 1), GridValue::ofNumber(3));
        EXPECT_EQ(data.value(0, 2), GridValue::ofDate(45352));
        EXPECT_EQ(data.value(1, 2), GridValue::ofDate(45352.5));
        EXPECT_EQ(data.value(1, 3), GridValue::ofCurrency(10));
        EXPECT_TRUE(data.value(1, 1).isNull());
        EXPECT_TRUE(data.value(2, 0).isNull());
        EXPECT_EQ(data.value(2, 1), GridValue::ofNumber(7));
    }
}

}  // namespace
}  // namespace gridmont::grid::test
