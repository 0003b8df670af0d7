// UTF-8 (the book's texts) to UTF-16 (what BIFF8 stores).
#pragma once

#include <string>
#include <string_view>

namespace gridmont::biff {

// Replaces `out` with the UTF-16 form of `utf8`; malformed bytes become
// U+FFFD. Reuses out's storage, so a loop over many texts allocates little.
void utf8ToUtf16(std::string_view utf8, std::u16string& out);
std::u16string utf8ToUtf16(std::string_view utf8);

// The UTF-8 form of a UTF-16 text (for messages).
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace gridmont::biff
