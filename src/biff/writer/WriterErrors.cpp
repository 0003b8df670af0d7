#include "biff/writer/WriterErrors.h"

#include "common/MessageText.h"

#include <array>
#include <string_view>

namespace gridmont::biff {

namespace {

struct LimitText {
    WriterLimit limit;
    std::string_view text;
};

constexpr std::array kLimitTexts = {
    LimitText{WriterLimit::NoSheets, "A workbook without sheets cannot be saved as an .xls file."},
    LimitText{WriterLimit::TooManySheets,
              "The workbook has %1 sheets; an .xls file saved by Gridmont holds at most 1370."},
    LimitText{WriterLimit::SheetNameLength,
              "The sheet name \"%1\" has %2 characters; an .xls sheet name holds at most 255."},
    LimitText{WriterLimit::NameLength, "The defined name \"%1\" has %2 characters; an .xls name holds at most 255."},
    LimitText{WriterLimit::TextLength, "Cell %1 holds a text of %2 characters; an .xls cell holds at most 32767."},
    LimitText{WriterLimit::FormulaLength, "The formula of cell %1 takes %2 bytes; an .xls formula holds at most 8202."},
    LimitText{WriterLimit::FormatLength,
              "The number format \"%1\" has %2 characters; an .xls number format holds at most 4109."},
    LimitText{WriterLimit::StreamSize,
              "The workbook needs %1 bytes; an .xls workbook stream holds at most 2147483647."},
};

}  // namespace

std::string limitMessage(WriterLimit limit, const std::string& arg1, const std::string& arg2) {
    for (const auto& t : kLimitTexts) {
        if (t.limit != limit) continue;
        return fillMessage(t.text, {arg1, arg2});
    }
    return "The workbook cannot be saved as an .xls file.";
}

}  // namespace gridmont::biff
