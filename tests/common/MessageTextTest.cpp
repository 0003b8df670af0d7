#include "common/MessageText.h"

#include <gtest/gtest.h>

namespace gridmont {
namespace {

TEST(MessageText, FillsEveryPlaceholderInOnePass) {
    const struct {
        const char* text;
        std::initializer_list<std::string_view> args;
        const char* filled;
    } cases[] = {
        {"Cannot save file %1", {"a.xlsx"}, "Cannot save file a.xlsx"},
        {"Table name \"%1\" cannot be queried as [%1]", {"x]"}, "Table name \"x]\" cannot be queried as [x]]"},
        {"%2 before %1", {"one", "two"}, "two before one"},
        // An argument holding a placeholder stays as it is.
        {"Sheet \"%1\" has %2 characters", {"%2", "300"}, "Sheet \"%2\" has 300 characters"},
        // A placeholder without its argument is left out; other % stay.
        {"Query failed: %2", {"ignored"}, "Query failed: "},
        {"100% done, %", {}, "100% done, %"},
        {"", {"x"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fillMessage(c.text, c.args), c.filled) << c.text;
}

}  // namespace
}  // namespace gridmont
