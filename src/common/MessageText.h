// Fills the placeholders of a message text. Every layer keeps its texts in
// one table and marks the parts a message takes from its case as %1, %2 ...
// (up to %9); this is the one way they are filled.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace gridmont {

// `text` with each %N replaced by the N-th of `args` (every occurrence; a
// placeholder without an argument becomes empty). One pass: a % inside an
// argument is never taken for a placeholder.
std::string fillMessage(std::string_view text, std::initializer_list<std::string_view> args);

}  // namespace gridmont
