// The number format engine in one include: format codes and their rendering
// (FormatCode.h), the built-in formats, a book's format table, serial dates
// and typed input.
#pragma once

#include "platform/book/numberformat/BuiltinFormats.h"
#include "platform/book/numberformat/Calendar.h"
#include "platform/book/numberformat/FormatCode.h"
#include "platform/book/numberformat/FormatTable.h"
#include "platform/book/numberformat/TypedInput.h"
