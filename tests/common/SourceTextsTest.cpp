// Source texts: the UTF-8 a text decodes to and the UTF-16 the writer takes
// from it must agree (utf16 == utf8ToUtf16(utf8)) for every way a file can
// split and encode the characters, surrogates included.
#include "common/SourceTexts.h"
#include "common/Utf8.h"
#include "support/FakeSourceTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gridmont::test::FakeSourceTexts;
using TextRun = FakeSourceTexts::Run;

TEST(SourceTexts, Utf16AndUtf8FormsAgree) {
    const std::u16string ascii40(40, u'a');
    struct Case {
        const char* what;
        std::vector<TextRun> runs;
        std::u16string units;  // the expected UTF-16 form
    };
    const Case cases[] = {
        {"empty", {}, u""},
        {"16-bit characters", {{u"a\u00E9\u0436\u4E2D", true}}, u"a\u00E9\u0436\u4E2D"},
        {"8-bit Latin-1", {{u"caf\u00E9 \u00FF", false}}, u"caf\u00E9 \u00FF"},
        {"pair", {{u"x\U0001F600y", true}}, u"x\U0001F600y"},
        {"lone high surrogate", {{std::u16string(u"x") + char16_t(0xD83D) + u"y", true}}, u"x\uFFFDy"},
        {"lone low surrogate at the end", {{std::u16string(u"x") + char16_t(0xDE00), true}}, u"x\uFFFD"},
        // Each piece is decoded on its own: a pair cut by a record boundary
        // is two lone halves.
        {"pair split across pieces",
         {{std::u16string(u"ab") + char16_t(0xD83D), true}, {std::u16string(1, char16_t(0xDE00)) + u"c", true}},
         u"ab\uFFFD\uFFFDc"},
        {"8-bit then 16-bit pieces", {{u"head \u00E9", false}, {u" \u4E2D tail", true}}, u"head \u00E9 \u4E2D tail"},
        {"surrogate past sixteen plain units",
         {{ascii40 + char16_t(0xD800) + ascii40 + u"\U0001F600" + ascii40, true}},
         ascii40 + u"\uFFFD" + ascii40 + u"\U0001F600" + ascii40},
        {"long 8-bit run", {{std::u16string(37, u'\u00E8') + ascii40, false}}, std::u16string(37, u'\u00E8') + ascii40},
    };
    FakeSourceTexts texts;
    for (const Case& c : cases) texts.add(c.runs);
    std::u16string units;
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        texts.utf16(i, units);
        EXPECT_EQ(units, cases[i].units);
        EXPECT_EQ(texts.length(i), units.size());
        EXPECT_EQ(texts.utf8(i), gridmont::utf16ToUtf8(cases[i].units));
        EXPECT_EQ(gridmont::utf8ToUtf16(texts.utf8(i)), units);
    }
}

TEST(SourceTexts, Utf8IsDecodedOnceAndStaysPut) {
    FakeSourceTexts texts;
    texts.addWide(u"first text");
    texts.addWide(u"second text");
    const std::string_view a = texts.utf8(1);
    for (int i = 0; i < 100; ++i) texts.utf8(0);
    const std::string_view b = texts.utf8(1);
    EXPECT_EQ(a, "second text");
    EXPECT_EQ(a.data(), b.data());
}

}  // namespace
