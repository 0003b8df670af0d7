#include "convert/XlsxFixups.h"

#include "common/Error.h"
#include "platform/book/CellGeometry.h"

#include <charconv>
#include <cmath>

namespace gridmont::convert {

namespace {

// 17 significant digits: the shortest text that gives the double back is
// longer than the 16 libxlsxwriter prints, so its text needs fixing.
bool needsSeventeenDigits(double v) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    int digits = 0;
    for (const char* p = buf; p != r.ptr && *p != 'e'; ++p) digits += *p >= '0' && *p <= '9';
    return digits > 16;
}

std::string_view exactText(double v, char (&buf)[40]) {
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return {buf, static_cast<std::size_t>(r.ptr - buf)};
}

[[noreturn]] void unexpected(std::string_view element) {
    throw Error("Cannot complete the .xlsx file", "unexpected cell element " + std::string(element.substr(0, 200)));
}

// Corrects the cells of one sheet part as libxlsxwriter wrote it:
//   <c r="B7" s="3"><v>0.1428571428571428</v></c>          a number
//   <c r="B8" s="3"><f>B7/3</f><v>0.0476190476190476</v></c>  a formula
//   <c r="C2" s="3" t="inlineStr"><is><t>#N/A</t></is></c>  an error's text
// Everything else passes through unchanged.
class SheetFixer final : public ZipEntryEditor {
public:
    explicit SheetFixer(const IcxBookSheet& sheet) : sheet_(sheet) {}

    void edit(std::string_view piece, bool last, std::string& out) override {
        pending_.append(piece);
        pending_.erase(0, copyComplete(out, last));
    }

private:
    static constexpr std::string_view kCell = "<c r=\"";

    // Copies the text and the complete cell elements of pending_ to `out`;
    // returns how many bytes it took. A cell element cut by the end of the
    // piece waits for the next one.
    std::size_t copyComplete(std::string& out, bool last) {
        const std::string_view s = pending_;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t at = s.find(kCell, pos);
            if (at == std::string_view::npos) {
                // Keep what may be the start of the next element.
                const std::size_t keep = last ? 0 : std::min(s.size() - pos, kCell.size() - 1);
                out.append(s.substr(pos, s.size() - pos - keep));
                return s.size() - keep;
            }
            out.append(s.substr(pos, at - pos));
            const std::size_t open = s.find('>', at);
            std::size_t end = std::string_view::npos;
            if (open != std::string_view::npos) {
                if (s[open - 1] == '/') {
                    end = open + 1;
                } else if (const std::size_t close = s.find("</c>", open); close != std::string_view::npos) {
                    end = close + 4;
                }
            }
            if (end == std::string_view::npos) {
                if (last) unexpected(s.substr(at));
                return at;
            }
            copyCell(s.substr(at, end - at), open + 1 - at, out);
            pos = end;
        }
    }

    void copyCell(std::string_view element, std::size_t headLength, std::string& out) {
        const std::string_view head = element.substr(0, headLength);
        const std::string_view body = element.substr(headLength);
        constexpr std::string_view kInline = " t=\"inlineStr\">";
        const bool number = head.find(" t=\"") == std::string_view::npos &&
                            (body.starts_with("<v>") || body.starts_with("<f>")) && body.ends_with("</v></c>");
        const bool errorText = head.ends_with(kInline) && body.starts_with("<is><t>#");
        if (!number && !errorText) {
            out.append(element);
            return;
        }
        const auto cell = cellAt(head);
        const CellFix fix = cell ? cellFix(sheet_, *cell) : CellFix{};
        if (number && fix.kind == CellFix::Kind::ExactNumber) {
            const std::size_t value = body.rfind("<v>");
            const double v =
                cell->Kind == TcxSSCellKind::Formula ? sheet_.cellValue(cell->Col, cell->Row).number() : cell->Number;
            char buf[40];
            out.append(head).append(body.substr(0, value)).append("<v>").append(exactText(v, buf)).append("</v></c>");
        } else if (errorText && fix.kind == CellFix::Kind::ErrorValue) {
            if (body != "<is><t>" + std::string(fix.errorText) + "</t></is></c>") unexpected(element);
            out.append(head.substr(0, head.size() - kInline.size()))
                .append(" t=\"e\"><v>")
                .append(fix.errorText)
                .append("</v></c>");
        } else {
            out.append(element);
        }
    }

    // The book's cell named by the element's r="A1" attribute.
    std::optional<TcxSSCellRec> cellAt(std::string_view head) const {
        const std::size_t end = head.find('"', kCell.size());
        if (end == std::string_view::npos) return std::nullopt;
        const auto at = parseCellName(head.substr(kCell.size(), end - kCell.size()));
        if (!at) return std::nullopt;
        return sheet_.cell(at->col, at->row);
    }

    const IcxBookSheet& sheet_;
    std::string pending_;
};

// Adds date1904="1" to <workbookPr> (ECMA-376 Part 1, 18.2.28).
class Date1904Fixer final : public ZipEntryEditor {
public:
    void edit(std::string_view piece, bool last, std::string& out) override {
        xml_.append(piece);
        if (!last) return;
        constexpr std::string_view kElement = "<workbookPr";
        const std::size_t at = xml_.find(kElement);
        if (at == std::string::npos) throw Error("Cannot complete the .xlsx file", "workbook.xml has no <workbookPr>");
        xml_.insert(at + kElement.size(), " date1904=\"1\"");
        out.append(xml_);
    }

private:
    std::string xml_;
};

}  // namespace

CellFix cellFix(const IcxBookSheet& sheet, const TcxSSCellRec& cell) {
    if (cell.Kind == TcxSSCellKind::Error) return {CellFix::Kind::ErrorValue, excelErrorText(cell.Error)};
    if (cell.Kind == TcxSSCellKind::Formula) {
        const Value v = sheet.cellValue(cell.Col, cell.Row);
        const bool inexact = v.isNumber() && std::isfinite(v.number()) && needsSeventeenDigits(v.number());
        return inexact ? CellFix{CellFix::Kind::ExactNumber, {}} : CellFix{};
    }
    if (cell.Kind != TcxSSCellKind::Number) return {};
    if (!std::isfinite(cell.Number)) return {CellFix::Kind::ErrorValue, excelErrorText(ErrorValue::Num)};
    if (needsSeventeenDigits(cell.Number)) return {CellFix::Kind::ExactNumber, {}};
    return {};
}

std::string_view excelErrorText(ErrorValue error) {
    switch (error) {
    case ErrorValue::Null: return "#NULL!";
    case ErrorValue::Div0: return "#DIV/0!";
    case ErrorValue::Value: return "#VALUE!";
    case ErrorValue::Ref: return "#REF!";
    case ErrorValue::Name: return "#NAME?";
    case ErrorValue::Num: return "#NUM!";
    case ErrorValue::NA: return "#N/A";
    }
    return "#VALUE!";
}

std::unique_ptr<ZipEntryEditor> sheetFixer(const IcxBookSheet& sheet) { return std::make_unique<SheetFixer>(sheet); }

std::unique_ptr<ZipEntryEditor> date1904Fixer() { return std::make_unique<Date1904Fixer>(); }

}  // namespace gridmont::convert
