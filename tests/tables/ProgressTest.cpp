// The engine's progress seam: the steps a callback hears of, stopping the
// work at each of them, and streaming a result of any size row by row.
#include "Fixtures.h"

#include "platform/tables/Database.h"
#include "platform/tables/TableError.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace gridmont::tables::test {
namespace {

struct Heard {
    Step step;
    int percent;
};

class ProgressSeam : public ::testing::Test {
protected:
    static constexpr int kRows = 2000;
    // One sheet "Big": a heading and kRows numbered rows.
    void SetUp() override {
        std::vector<Cell> cells{{0, 0, std::string("N")}, {0, 1, std::string("Name")}};
        for (int r = 1; r <= kRows; ++r) {
            cells.emplace_back(r, 0, double(r));
            cells.emplace_back(r, 1, "row " + std::to_string(r));
        }
        BiffBuilder b(8);
        b.workbook({{"Big", [&](BiffBuilder& s) { writeCells(s, cells); }}}, [](BiffBuilder& g) { writeStyles(g); });
        path_ = writeTemp(b.bytes(), "progress.xls");
        connection_.setConnectionString(makeConnectionString(path_));
    }
    void TearDown() override { std::filesystem::remove(path_); }

    // A callback that records what it hears and says stop at the n-th call
    // of `stopIn` (0: never).
    void listen(Step stopIn = Step::Reading, int stopAt = 0) {
        connection_.setProgress([this, stopIn, stopAt](Step step, int percent) {
            heard_.push_back({step, percent});
            if (stopAt == 0 || step != stopIn) return true;
            return ++calls_ < stopAt;
        });
    }
    bool heardStep(Step step) const {
        return std::any_of(heard_.begin(), heard_.end(), [&](const Heard& h) { return h.step == step; });
    }

    std::string path_;
    Connection connection_;
    std::vector<Heard> heard_;
    int calls_ = 0;
};

TEST_F(ProgressSeam, CallbackHearsEveryStepInOrderWithSanePercentages) {
    listen();
    Query q(connection_);
    q.setSql("SELECT * FROM Big");
    q.open();
    EXPECT_EQ(q.recordCount(), std::size_t(kRows));
    ASSERT_FALSE(heard_.empty());
    EXPECT_EQ(heard_.front().step, Step::Reading);
    EXPECT_EQ(heard_.front().percent, 0);
    EXPECT_TRUE(heardStep(Step::Loading));
    EXPECT_TRUE(heardStep(Step::Querying));
    // Steps never go back, and a known percentage never falls within a step.
    for (std::size_t i = 1; i < heard_.size(); ++i) {
        EXPECT_GE(int(heard_[i].step), int(heard_[i - 1].step)) << i;
        EXPECT_GE(heard_[i].percent, -1);
        EXPECT_LE(heard_[i].percent, 100);
        if (heard_[i].step == heard_[i - 1].step && heard_[i - 1].percent >= 0) {
            EXPECT_GE(heard_[i].percent, heard_[i - 1].percent) << i;
        }
    }
    // The load of 2000 rows reports as it goes, not only at its start.
    const auto loading =
        std::count_if(heard_.begin(), heard_.end(), [](const Heard& h) { return h.step == Step::Loading; });
    EXPECT_GT(loading, 10);
}

TEST_F(ProgressSeam, StoppingAnyStepThrowsCancelledAndLeavesNothingHalfDone) {
    for (Step step : {Step::Reading, Step::Loading, Step::Querying}) {
        SCOPED_TRACE(std::string(stepText(step)));
        connection_.close();
        heard_.clear();
        calls_ = 0;
        listen(step, step == Step::Loading ? 5 : 1);  // the load: stopped part-way through its rows
        Query q(connection_);
        q.setSql("SELECT count(*), sum(N) FROM Big");
        try {
            q.open();
            FAIL() << "not stopped";
        } catch (const TableError& e) {
            EXPECT_EQ(e.code(), TableErrc::Cancelled);
            EXPECT_EQ(std::string(e.what()), std::string(stepText(step)) + " was stopped");
        }
        EXPECT_FALSE(q.active());
        if (step == Step::Reading) {
            EXPECT_FALSE(connection_.connected());
        }
        // The same connection, left running, then gives the whole table:
        // a stopped load left no partial table behind.
        connection_.setProgress({});
        q.open();
        EXPECT_EQ(q.text(0, 0), std::to_string(kRows));
        EXPECT_EQ(q.text(0, 1), std::to_string(kRows * (kRows + 1) / 2));
    }
}

TEST_F(ProgressSeam, EndlessQueryIsStoppedByTheCallbackOrByInterrupt) {
    const std::string endless =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
    // The callback is heard while the query runs (on the clock) and stops it.
    listen(Step::Querying, 2);
    Query q(connection_);
    q.setSql(endless);
    EXPECT_THROW(q.open(), TableError);
    EXPECT_GE(calls_, 2);

    // sqlite3_interrupt (what Ctrl+C calls) ends a running statement the same way.
    connection_.setProgress({});
    q.setSql("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c");
    try {
        q.run([&](const QueryRow& row) {
            if (row.text(0) == "1000") sqlite3_interrupt(connection_.database());
            return true;
        });
        FAIL() << "not interrupted";
    } catch (const TableError& e) {
        EXPECT_EQ(e.code(), TableErrc::Cancelled);
    }
}

TEST_F(ProgressSeam, RunStreamsRowsWithoutKeepingThemAndStopsWhenAsked) {
    Query q(connection_);
    q.setSql("SELECT N, Name, N * 0.5 AS half, NULL AS blank FROM Big ORDER BY N");
    std::vector<std::string> seen;
    const std::size_t handed = q.run([&](const QueryRow& row) {
        EXPECT_EQ(row.size(), 4u);
        if (seen.empty()) {
            // fields are known before the first row
            EXPECT_EQ(q.fields().size(), 4u);
            EXPECT_EQ(q.fields()[1].name, "Name");
            EXPECT_EQ(row.kind(0), QueryValue::Kind::Real);
            EXPECT_EQ(row.kind(1), QueryValue::Kind::Text);
            EXPECT_EQ(row.kind(3), QueryValue::Kind::Null);
        }
        seen.push_back(row.text(0) + "|" + row.text(1) + "|" + row.text(2) + "|" + row.text(3));
        return seen.size() < 3;
    });
    EXPECT_EQ(handed, 3u);
    EXPECT_EQ(seen, (std::vector<std::string>{"1|row 1|0.5|", "2|row 2|1|", "3|row 3|1.5|"}));
    EXPECT_FALSE(q.active());
    EXPECT_EQ(q.recordCount(), 0u);  // nothing kept
    EXPECT_EQ(fieldTypeText(q.fields()[2].type), "Numeric");
    EXPECT_EQ(q.run([](const QueryRow&) { return true; }), std::size_t(kRows));
}

}  // namespace
}  // namespace gridmont::tables::test
