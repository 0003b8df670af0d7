// The record stream's CONTINUE folding and the shared string table across
// CONTINUE records.
#include "biff/records/ExcelString.h"
#include "biff/records/ReaderErrors.h"
#include "biff/records/RecordStream.h"
#include "support/Records.h"

#include "common/Utf8.h"

#include <gtest/gtest.h>

namespace gridmont::biff {
namespace {

using test::Bytes;
using test::RecordList;

Record only(const RecordList& list) {
    RecordStream s(list.bytes());
    Record r;
    EXPECT_TRUE(s.next(r));
    return r;
}

TEST(RecordStream, FoldsContinueAndCutsAtStreamEnd) {
    RecordList list;
    list.addSplit(0x00FC, Bytes().zeros(10), 4).add(0x0203, Bytes().zeros(3));
    RecordStream s(list.bytes());
    Record r;
    ASSERT_TRUE(s.next(r));
    EXPECT_EQ(r.id, 0x00FC);
    EXPECT_EQ(r.ownLength, 4u);
    EXPECT_EQ(r.data.size(), 4u + 4 + 4 + 4 + 2);  // own + two CONTINUE pieces with headers
    ASSERT_TRUE(s.next(r));
    EXPECT_EQ(r.id, 0x0203);
    EXPECT_FALSE(s.next(r));

    // A record claiming more data than the stream holds ends at the stream end.
    RecordList cut;
    cut.rawBytes(Bytes().u16(0x0203).u16(14).u16(1).u16(2));
    r = only(cut);
    EXPECT_EQ(r.data.size(), 4u);
}

std::string sstString(const RecordList& list, std::size_t index) {
    auto strings = readSst(only(list), false);
    return index < strings.size() ? strings.at(index) : "<missing>";
}

TEST(Sst, HeaderInLastTwoBytesStartsInContinue) {
    // Own data: counts, "abc" (3+3 bytes) and two bytes of padding.
    RecordList list;
    list.add(0x00FC, Bytes().u32(2).u32(2).longString(u"abc").u8(0xEE).u8(0xEE));
    list.add(0x003C, Bytes().longString(u"xyz"));
    EXPECT_EQ(sstString(list, 0), "abc");
    EXPECT_EQ(sstString(list, 1), "xyz");
}

TEST(Sst, EightBitThenSixteenBitAcrossContinue) {
    RecordList list;
    list.add(0x00FC, Bytes().u32(2).u32(2).u16(6).u8(0).chars8("ab"));
    list.add(0x003C, Bytes().u8(1).chars16(u"\u0436\u4E2D\U0001F600").longString(u"next"));
    EXPECT_EQ(sstString(list, 0), "ab\u0436\u4E2D\U0001F600");  // the pair is one character of 2 units
    EXPECT_EQ(sstString(list, 1), "next");
}

TEST(Sst, RichRunsStraddlingContinueAreSkipped) {
    Bytes runs;
    for (int i = 0; i < 300; ++i) runs.u16(i).u16(0);
    Bytes first = Bytes().u32(2).u32(2).u16(3).u8(0x08).u16(300).chars8("abc").raw(runs);
    // Cut the runs in the middle: the CONTINUE carries no option byte for them.
    const auto& v = first.vec();
    Bytes a, b;
    a.raw(std::vector<std::uint8_t>(v.begin(), v.begin() + 600));
    b.raw(std::vector<std::uint8_t>(v.begin() + 600, v.end())).longString(u"after");
    RecordList list;
    list.add(0x00FC, a).add(0x003C, b);
    EXPECT_EQ(sstString(list, 0), "abc");
    EXPECT_EQ(sstString(list, 1), "after");
}

TEST(Sst, PhoneticDataSkipped) {
    RecordList list;
    list.add(0x00FC, Bytes().u32(2).u32(2).u16(2).u8(0x05).u32(6).chars16(u"\u6F22\u5B57").zeros(6).longString(u"z"));
    EXPECT_EQ(sstString(list, 0), "\u6F22\u5B57");
    EXPECT_EQ(sstString(list, 1), "z");
}

TEST(Sst, Faults) {
    struct Case {
        const char* what;
        RecordList list;
        std::string message;
    };
    RecordList notContinue;
    notContinue.add(0x00FC, Bytes().u32(1).u32(1).u16(4).u8(0).chars8("ab")).add(0x0203, Bytes().zeros(14));
    RecordList pastEnd;
    pastEnd.add(0x00FC, Bytes().u32(1).u32(1).u16(40).u8(0).chars8("ab"));
    RecordList shortCounts;
    shortCounts.add(0x00FC, Bytes().u32(1));
    const Case cases[] = {
        {"string continues into a non-CONTINUE record", notContinue, "Reading SST record error"},
        {"string runs past the table", pastEnd, "Undefined string in shared string table!"},
        {"record shorter than its counts", shortCounts, "Invalid stream format"},
    };
    for (const auto& c : cases) {
        try {
            RecordStream s(c.list.bytes());
            Record r;
            s.next(r);
            readSst(r, s.hasMore());
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ReaderError& e) {
            EXPECT_EQ(e.what(), c.message) << c.what;
        }
    }
}

TEST(Sst, OverstatedCountEndsWithTheData) {
    // Count says 1000 strings; the table ends after two. No huge reservation,
    // no read past the record.
    RecordList list;
    list.add(0x00FC, Bytes().u32(1000).u32(0xFFFFFFFF).longString(u"a").longString(u"b"));
    auto strings = readSst(only(list), false);
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(strings.at(1), "b");
}

// The decoder works eight 16-bit units (or sixteen 8-bit ones) at a time
// while they are ASCII: wider characters at every offset of those blocks
// must come out as the plain encoder gives them.
TEST(ExcelString, WideAndNarrowCharactersDecodeAtEveryOffset) {
    const char16_t wide[] = {u'\u00E9', u'\u0436', u'\u4E2D', 0xD83D, 0xDE00, 0xDC00 /* lone low */};
    for (std::size_t before = 0; before < 300; before += (before < 40 ? 1 : 37)) {
        for (const char16_t w : wide) {
            std::u16string text(before, u'q');
            text.push_back(w);
            text += u"tail of the text";
            std::vector<std::uint8_t> bytes;
            for (const char16_t c : text) {
                bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(c >> 8));
            }
            std::string out = "pre";
            appendUtf8(out, bytes.data(), text.size(), true);
            EXPECT_EQ(out, "pre" + gridmont::utf16ToUtf8(text)) << before;

            std::vector<std::uint8_t> latin(before, 'q');
            latin.push_back(0xE9);
            latin.push_back('!');
            std::string narrow;
            appendUtf8(narrow, latin.data(), latin.size(), false);
            EXPECT_EQ(narrow, std::string(before, 'q') + "\u00E9!") << before;
        }
    }
}

TEST(ExcelString, LatinOneBytesBecomeUtf8) {
    Bytes b = Bytes().u16(3).u8(0).u8(0x41).u8(0xE9).u8(0xFF);
    ByteReader r(b.vec());
    EXPECT_EQ(readLongString(r), "A\u00E9\u00FF");
    Bytes lone = Bytes().u16(1).u8(1).u16(0xD800);
    ByteReader r2(lone.vec());
    EXPECT_EQ(readLongString(r2), "\uFFFD");
}

}  // namespace
}  // namespace gridmont::biff
