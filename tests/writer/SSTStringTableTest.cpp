// The shared string table: record splitting, counts, EXTSST buckets and the
// lookup of equal strings.
#include "biff/writer/SSTStringTable.h"

#include "RecordList.h"
#include "common/Utf8.h"
#include "support/FakeSourceTexts.h"

#include <sstream>

using namespace gridmont::biff;
using namespace gridmont::biff::test;

namespace {

std::u16string text(std::size_t chars, char16_t seed) {
    std::u16string s(chars, u' ');
    for (std::size_t i = 0; i < chars; ++i) s[i] = static_cast<char16_t>(seed + i % 7);
    return s;
}

std::vector<Rec> written(TSSTStringTable& t, std::uint32_t offset) {
    std::ostringstream out;
    t.WriteRecords(out, offset);
    return parseRecords(out.str());
}

// Joins the SST and CONTINUE records back into strings (as a reader does,
// re-reading the option byte at the start of every CONTINUE).
std::vector<std::u16string> readBack(const std::vector<Rec>& recs) {
    std::vector<std::u16string> out;
    std::size_t r = 0, at = 8;
    const std::uint32_t count = recs[0].u32(4);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at >= recs[r].data.size()) ++r, at = 0;
        const std::size_t chars = recs[r].u16(at);
        at += 3;
        std::u16string s;
        while (s.size() < chars) {
            if (at >= recs[r].data.size()) {
                ++r;
                EXPECT_EQ(recs[r].id, 0x003C);
                EXPECT_EQ(recs[r].data[0], 1);
                at = 1;
            }
            s.push_back(static_cast<char16_t>(recs[r].u16(at)));
            at += 2;
        }
        out.push_back(s);
    }
    return out;
}

TEST(SharedStrings, EmptyTableWritesNothing) {
    TSSTStringTable t;
    EXPECT_EQ(t.TotalSize(), 0u);
    std::ostringstream out;
    t.WriteRecords(out, 1000);
    EXPECT_TRUE(out.str().empty());
}

TEST(SharedStrings, OneTextOf251Characters) {
    TSSTStringTable t;
    EXPECT_EQ(t.AddSharedString(text(251, u'a')), 0u);
    EXPECT_EQ(t.TotalSize(), 4u + 513 + 4 + 10);
    const auto recs = written(t, 1000);
    EXPECT_TRUE(sameSequence(recs, {{"SST", 513}, {"EXTSST", 10}}));
    EXPECT_EQ(recs[0].u32(0), 1u);
    EXPECT_EQ(recs[0].u32(4), 1u);
    EXPECT_EQ(recs[1].u16(0), 8);
    EXPECT_EQ(recs[1].u32(2), 1000u + 12);
    EXPECT_EQ(recs[1].u16(6), 0);
}

TEST(SharedStrings, SameTextTwiceIsStoredOnce) {
    TSSTStringTable t;
    EXPECT_EQ(t.AddSharedString(text(300, u'a')), 0u);
    EXPECT_EQ(t.AddSharedString(text(300, u'a')), 0u);
    EXPECT_EQ(t.SharedStringCount(), 1u);
    const auto recs = written(t, 0);
    EXPECT_EQ(recs[0].u32(0), 2u);
    EXPECT_EQ(recs[0].u32(4), 1u);
}

TEST(SharedStrings, RecordSplitting) {
    struct Case {
        std::vector<std::size_t> chars;  // texts added in order
        std::vector<Expect> records;     // SST and CONTINUE records
    };
    const Case cases[] = {
        // Room 8181 is odd, so 8180 bytes stay with the header.
        {{5000}, {{"SST", 8191}, {"CONTINUE", 1 + 1820}}},
        {{20000}, {{"SST", 8191}, {"CONTINUE", 8191}, {"CONTINUE", 8191}, {"CONTINUE", 8191}, {"CONTINUE", 1 + 7250}}},
        // After an SST of 8191 bytes the next string starts a new CONTINUE.
        {{5000, 300}, {{"SST", 8191}, {"CONTINUE", 1 + 1820 + 3 + 600}}},
        // 8 + (3 + 8174) + (3 + 2) = 8190, and 8190 + 4 > 8192.
        {{4087, 1, 300}, {{"SST", 8190}, {"CONTINUE", 603}}},
        // After 8188 bytes the header still goes in; all characters follow.
        {{4086, 1, 300}, {{"SST", 8191}, {"CONTINUE", 1 + 600}}},
        // Room 3 is odd: one character stays with the header.
        {{4085, 1, 300}, {{"SST", 8191}, {"CONTINUE", 1 + 598}}},
    };
    for (const Case& c : cases) {
        TSSTStringTable t;
        std::vector<std::u16string> texts;
        for (std::size_t n : c.chars) texts.push_back(text(n, static_cast<char16_t>(u'A' + texts.size())));
        for (const auto& s : texts) t.AddSharedString(s);
        auto recs = written(t, 0);
        recs.pop_back();  // EXTSST
        SCOPED_TRACE(c.chars.size());
        EXPECT_TRUE(sameSequence(recs, c.records));
        EXPECT_EQ(readBack(recs), texts);
        // Every stored string is found again across record boundaries.
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(t.FindSharedString(texts[i]), static_cast<std::int64_t>(i));
    }
}

TEST(SharedStrings, ExtSstBuckets) {
    struct Case {
        std::size_t strings;
        std::uint16_t perBucket;
        std::size_t buckets;
    };
    for (const Case c : {Case{1, 8, 1}, Case{8, 8, 1}, Case{17, 16, 2}, Case{1000, 96, 11}, Case{40, 24, 2},
                         Case{50000, 640, 79}, Case{200000, 1576, 127}}) {
        TSSTStringTable t;
        for (std::size_t i = 0; i < c.strings; ++i) {
            std::u16string s = u"text ";
            for (std::size_t v = i; v; v /= 10) s.push_back(static_cast<char16_t>(u'0' + v % 10));
            t.AppendSharedString(s);
        }
        t.BuildExtSST(0);
        SCOPED_TRACE(c.strings);
        EXPECT_EQ(t.stringsPerBucket(), c.perBucket);
        EXPECT_EQ(t.extSstLength(), 2 + 8 * c.buckets);
        EXPECT_LE(c.buckets, 127u);
    }
}

// A bucket whose first string lies in a CONTINUE record points at that
// string's header, counting the 4-byte headers of every earlier record.
TEST(SharedStrings, BucketPositionsAreAbsolute) {
    TSSTStringTable t;
    std::vector<std::u16string> texts;
    for (int i = 0; i < 40; ++i) texts.push_back(text(1000, static_cast<char16_t>(u'A' + i)));
    for (const auto& s : texts) t.AddSharedString(s);
    const std::uint32_t sstOffset = 777;
    std::ostringstream out;
    out << std::string(sstOffset, '\0');
    t.WriteRecords(out, sstOffset);
    const std::string stream = out.str();
    const auto recs = parseRecords(stream.substr(sstOffset));
    const Rec& ext = recs.back();
    const std::size_t d = ext.u16(0);
    const std::size_t buckets = (ext.data.size() - 2) / 8;
    ASSERT_EQ(d, 24u);  // 40 strings: 2 buckets of 24
    ASSERT_EQ(buckets, 2u);
    for (std::size_t j = 0; j < buckets; ++j) {
        const std::uint32_t pos = ext.u32(2 + 8 * j);
        // The header there: character count 1000 and option byte 1, then
        // the first character of string j × d.
        const auto* p = reinterpret_cast<const std::uint8_t*>(stream.data()) + pos;
        EXPECT_EQ(gridmont::loadU16(p), 1000) << "bucket " << j;
        EXPECT_EQ(p[2], 1);
        EXPECT_EQ(gridmont::loadU16(p + 3), texts[j * d][0]);
    }
}

TEST(SharedStrings, ManyDistinctTextsAreFoundByLookup) {
    TSSTStringTable t;
    const std::size_t n = 20000;
    for (std::size_t i = 0; i < n; ++i) {
        std::u16string s = text(260, u'a');
        for (std::size_t v = i; v; v /= 10) s.push_back(static_cast<char16_t>(u'0' + v % 10));
        ASSERT_EQ(t.AddSharedString(s), i);
    }
    for (std::size_t i = 0; i < n; i += 997) {
        std::u16string s = text(260, u'a');
        for (std::size_t v = i; v; v /= 10) s.push_back(static_cast<char16_t>(u'0' + v % 10));
        EXPECT_EQ(t.AddSharedString(s), i);
    }
    EXPECT_EQ(t.SharedStringCount(), n);
    EXPECT_EQ(t.FindSharedString(text(260, u'b')), -1);
}

// A source text is written exactly as its UTF-8 form would be: the same
// characters (lone surrogates as U+FFFD), the same layout, and equal texts
// found equal whichever way they came in.
TEST(SharedStrings, SourceTextsWriteAsTheirUtf8Form) {
    using gridmont::test::FakeSourceTexts;
    FakeSourceTexts source;
    const std::u16string lone = text(300, u'k') + char16_t(0xDC01) + u"end";
    source.addWide(text(300, u'a'));                                        // as stored
    source.add({{text(200, u'b'), false}, {text(9000, u'\u0436'), true}});  // 8-bit then 16-bit, over a record
    source.addWide(lone);                                                   // converted: a lone surrogate
    source.addWide(text(300, u'a'));                                        // equal to text 0
    source.addWide(text(300, u'k') + u"\uFFFDend");                         // equal to text 2 as written
    source.addWide(text(40000, u'z'));                                      // cut at 32,767 characters

    TSSTStringTable fromSource, fromUtf8;
    std::vector<std::uint32_t> a, b;
    for (std::uint32_t i = 0; i < source.size(); ++i) a.push_back(fromSource.AddSourceString(source, i));
    for (std::uint32_t i = 0; i < source.size(); ++i) b.push_back(fromUtf8.AddSharedStringView(source.utf8(i)));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(fromSource.TotalSize(), fromUtf8.TotalSize());
    std::ostringstream x, y;
    fromSource.WriteRecords(x, 500);
    fromUtf8.WriteRecords(y, 500);
    EXPECT_TRUE(x.str() == y.str());

    // A text typed in the book finds the source text it equals, and a source
    // text added again is counted, not stored.
    EXPECT_EQ(fromSource.AddSharedStringView(gridmont::utf16ToUtf8(text(300, u'a'))), 0u);
    EXPECT_EQ(fromSource.AddSourceString(source, 1), 1u);
    EXPECT_EQ(fromSource.SharedStringCount(), 4u);
    EXPECT_EQ(fromSource.TotalReferences(), 8u);
    EXPECT_EQ(readBack(written(fromSource, 0))[2], text(300, u'k') + u"\uFFFDend");
}

}  // namespace
