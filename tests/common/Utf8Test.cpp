// The UTF-8 to UTF-16 conversion the writer uses, checked against the plain
// UTF-16 to UTF-8 encoder on random mixes of ASCII runs (the fast path works
// sixteen bytes at a time) and wider characters at every offset.
#include "common/Utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::u16string randomText(std::mt19937& rng) {
    const char16_t samples[] = {u'\u00E9', u'\u0436', u'\u4E2D', u'\uFFFD', u'\u007F', u'\u0080', u'\u07FF', u'\u0800'};
    std::u16string t;
    const int pieces = static_cast<int>(rng() % 12);
    for (int k = 0; k < pieces; ++k) {
        const unsigned what = rng() % 4;
        if (what <= 1) {
            t.append(rng() % 40, static_cast<char16_t>(u'a' + rng() % 26));  // an ASCII run
        } else if (what == 2) {
            t.push_back(samples[rng() % std::size(samples)]);
        } else {
            t += u"\U0001F600";  // a surrogate pair
        }
    }
    return t;
}

TEST(Utf8, ToUtf16RoundTripsMixedTexts) {
    std::mt19937 rng(7);
    std::u16string back;
    for (int i = 0; i < 5000; ++i) {
        const std::u16string text = randomText(rng);
        const std::string utf8 = gridmont::utf16ToUtf8(text);
        gridmont::utf8ToUtf16(utf8, back);
        ASSERT_EQ(back, text) << "case " << i;
        ASSERT_EQ(gridmont::utf16Length(utf8), text.size()) << "case " << i;
    }
}

// Malformed bytes become one U+FFFD each, wherever they fall relative to a
// sixteen-byte block.
TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
    for (std::size_t before = 0; before < 34; ++before) {
        for (const std::string bad : {"\xFF", "\xC3", "\xE4\xB8", "\xC0\xAF"}) {
            const std::string text = std::string(before, 'x') + bad + "yz";
            std::u16string expected(before, u'x');
            expected.append(bad.size(), u'\uFFFD');
            expected += u"yz";
            EXPECT_EQ(gridmont::utf8ToUtf16(text), expected) << before << " bytes before";
            EXPECT_EQ(gridmont::utf16Length(text), expected.size()) << before << " bytes before";
        }
    }
}

}  // namespace
