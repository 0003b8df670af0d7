// A style record read from a file as one of the book's shared cell styles:
// used by the BIFF8 reader and by the import of older workbooks, so that a
// style reaches the book the same way whichever reader met it.
#pragma once

#include "biff/records/StyleRecords.h"
#include "platform/book/Book.h"

namespace gridmont::biff {

// The book's style record for `style`, its font interned in `cache` (no
// font: the book's default font). `format` is the book's number format index.
TcxSSCellStyleRec bookCellStyle(const CellStyleRecord& style, const std::vector<FontRecord>& fonts,
                                std::uint16_t format, TcxSSStyleCache& cache);

}  // namespace gridmont::biff
