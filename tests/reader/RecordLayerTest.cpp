// The value decoders and the continued-record join of the BIFF record layer,
// shared by the BIFF8 reader and the table engine.
#include "biff/records/CellValues.h"
#include "biff/records/RecordStream.h"
#include "support/Records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace gridmont::biff {
namespace {

using test::Bytes;
using test::RecordList;

TEST(CellValues, RkForms) {
    struct Case {
        std::uint32_t rk;
        double value;
    };
    const Case cases[] = {
        {0x3FF00000u, 1.0},                                // the high bits of 1.0
        {0x3FF00001u, 0.01},                               // ... divided by 100
        {0x000003E6u, 249.0},                              // integer 249
        {0x000003E7u, 2.49},                               // integer 249 / 100
        {0xFFFFFFFEu, -1.0},                               // a negative integer keeps its sign
        {static_cast<std::uint32_t>(-400) | 0x03u, -1.0},  // -100 / 100
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rk);
        EXPECT_DOUBLE_EQ(rkValue(c.rk), c.value);
    }
}

TEST(CellValues, FormulaResultForms) {
    using Kind = FormulaResult::Kind;
    struct Case {
        Bytes bytes;
        Kind kind;
        double number;
        std::uint8_t value;
    };
    const Case cases[] = {
        {Bytes().f64(-12.5), Kind::Number, -12.5, 0},
        {Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, Kind::Text, 0, 0},
        {Bytes{1, 0, 1, 0, 0, 0, 0xFF, 0xFF}, Kind::Bool, 0, 1},
        {Bytes{1, 0, 7, 0, 0, 0, 0xFF, 0xFF}, Kind::Bool, 0, 1},  // any non-zero is TRUE
        {Bytes{2, 0, 0x2A, 0, 0, 0, 0xFF, 0xFF}, Kind::Error, 0, 0x2A},
        {Bytes{3, 0, 0, 0, 0, 0, 0xFF, 0xFF}, Kind::EmptyText, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const FormulaResult r = formulaResultAt(c.bytes.vec().data());
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.value, c.value);
        if (c.kind == Kind::Number) {
            EXPECT_EQ(r.number, c.number);
        }
    }
    const Bytes boolErr{0x07, 0x01};
    const BoolErr e = boolErrAt(boolErr.vec().data());
    EXPECT_TRUE(e.error);
    EXPECT_EQ(e.value, 0x07);
}

// A record cut by the end of the stream is marked so (the table engine
// refuses it); one folded with CONTINUE records joins without their headers.
TEST(RecordStream, MarksCutRecordsAndJoinsContinuedOnes) {
    RecordList list;
    list.addSplit(0x0204, Bytes().u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7), 3).add(0x0203, Bytes().zeros(2));
    RecordStream s(list.bytes());
    Record r;
    std::vector<std::uint8_t> scratch;
    ASSERT_TRUE(s.next(r));
    EXPECT_FALSE(r.cut);
    const auto data = joined(r, scratch);
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(s.peekId(), 0x0203);
    ASSERT_TRUE(s.next(r));
    EXPECT_FALSE(r.cut);
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(s.peekId(), 0xFFFF);

    RecordList cut;
    cut.rawBytes(Bytes().u16(0x0203).u16(14).u16(1).u16(2));
    RecordStream c(cut.bytes());
    ASSERT_TRUE(c.next(r));
    EXPECT_TRUE(r.cut);
    EXPECT_EQ(r.data.size(), 4u);
    // A CONTINUE cut by the end marks the record it belongs to.
    RecordList cutContinue;
    cutContinue.add(0x0204, Bytes().zeros(2)).rawBytes(Bytes().u16(0x003C).u16(9).u8(1));
    RecordStream cc(cutContinue.bytes());
    ASSERT_TRUE(cc.next(r));
    EXPECT_TRUE(r.cut);
    EXPECT_EQ(r.ownLength, 2u);
}

}  // namespace
}  // namespace gridmont::biff
