/*
 * Checks the JSON helpers against one another. appendJsonString writes a text as a JSON string,
 * jsonCanonical gives the text that reading it back yields, and parseFlatJsonObject accepts only
 * one object whose values are strings, numbers, true, false or null. jsonStringField picks a
 * string value out of that object by key.
 */
#include "cli/Json.h"

#include <gtest/gtest.h>

namespace {

using gridmont::cli::appendJsonString;
using gridmont::cli::jsonCanonical;
using gridmont::cli::parseFlatJsonObject;

// Written and read back: every text comes back as its canonical form (itself
// when it is UTF-8), and the written form is plain JSON.
TEST(Json, StringsRoundTripThroughAReportLine) {
    struct Case {
        std::string name, text, written;
    };
    // Control bytes below 0x20 become u-escapes while 0x7f stays raw. Each byte of an invalid or
    // cut UTF-8 sequence is written as the code point of the same value, so it reads back as a
    // two-byte UTF-8 character.
    const Case cases[] = {
        {"plain", "a/b c.xls", R"("a/b c.xls")"},
        {"escapes", "tab\tquote\"back\\nl\ncr\r", R"("tab\tquote\"back\\nl\ncr\r")"},
        {"control",
         std::string("a\x01"
                     "b\x7f",
                     4),
         R"("a\u0001b)"
         "\x7f\""},
        {"utf8", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80",
         "\"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"latin1 byte", "caf\xe9.xls", R"("caf\u00e9.xls")"},
        {"cut sequence", "x\xe2\x82", R"("x\u00e2\u0082")"},
        {"overlong", "\xc0\xaf", R"("\u00c0\u00af")"},
        {"surrogate", "\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},
    };
    for (const auto& c : cases) {
        std::string written;
        appendJsonString(written, c.text);
        EXPECT_EQ(written, c.written) << c.name;
        const auto object = parseFlatJsonObject("{\"path\": " + written + "}");
        ASSERT_TRUE(object) << c.name;
        // Writing, wrapping, parsing and reading the field must give back jsonCanonical of the
        // input.
        EXPECT_EQ(*gridmont::cli::jsonStringField(*object, "path"), jsonCanonical(c.text)) << c.name;
    }
    EXPECT_EQ(jsonCanonical("caf\xe9"), "caf\xc3\xa9");
    EXPECT_EQ(jsonCanonical("Gr\xc3\xbc\xc3\x9f"), "Gr\xc3\xbc\xc3\x9f");
}

TEST(Json, FlatObjectsAndWhatIsNotOne) {
    // The surrogate pair is joined into one four-byte UTF-8 character. Numbers are kept as their
    // source text, with isString false.
    const auto o = parseFlatJsonObject(R"( {"a": "x\u00e9\ud83d\ude00", "n": -1.5e3, "t": true, "z": null, "e": ""} )");
    ASSERT_TRUE(o);
    ASSERT_EQ(o->size(), 5u);
    EXPECT_EQ((*o)[0].value, "x\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ((*o)[1].value, "-1.5e3");
    EXPECT_FALSE((*o)[1].isString);
    EXPECT_EQ((*o)[3].value, "null");
    EXPECT_EQ(*gridmont::cli::jsonStringField(*o, "e"), "");
    // A field that is not a string gives nullptr, not its text.
    EXPECT_EQ(gridmont::cli::jsonStringField(*o, "n"), nullptr);
    EXPECT_TRUE(parseFlatJsonObject("{}"));
    // Rejected inputs: empty or unterminated input, trailing text, nested objects or arrays, a bad
    // escape, a missing colon, a cut literal, a raw newline inside a string, and a trailing comma.
    for (const char* bad : {"", "{", R"({"a": "b")", R"({"a": "b"} x)", R"({"a": {"b": 1}})", R"({"a": [1]})",
                            R"({"a": "\q"})", R"({"a" "b"})", R"({"a": tru})", "{\"a\": \"b\nc\"}", R"({"a": "b",})"})
        EXPECT_FALSE(parseFlatJsonObject(bad)) << bad;
}

}  // namespace
