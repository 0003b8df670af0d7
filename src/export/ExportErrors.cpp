#include "export/ExportErrors.h"

#include "common/MessageText.h"

#include <array>

namespace gridmont::gridexport {

namespace {

struct DataText {
    ExportDataErrc code;
    std::string_view text;
};
constexpr std::array kDataTexts = {
    DataText{ExportDataErrc::InvalidCellDimension, "Invalid cell dimension"},
    DataText{ExportDataErrc::UnsupportedExportType, "Unsupported export type: %1"},
    DataText{ExportDataErrc::WriteFailed, "Error write XLS file"},
};

struct GridText {
    GridExportErrc code;
    std::string_view text;
};
constexpr std::array kGridTexts = {
    GridText{GridExportErrc::CannotCreateOutput, "Can't create the export output file"},
    GridText{GridExportErrc::NoActiveLevel, "Active grid level does not exist"},
    GridText{GridExportErrc::NoView, "Grid view does not exist"},
};

}  // namespace

std::string_view exportDataText(ExportDataErrc code) {
    for (const auto& t : kDataTexts)
        if (t.code == code) return t.text;
    return {};
}

std::string_view gridExportText(GridExportErrc code) {
    for (const auto& t : kGridTexts)
        if (t.code == code) return t.text;
    return {};
}

EcxExportData::EcxExportData(ExportDataErrc code, const std::string& arg, std::string detail)
    : Error(fillMessage(exportDataText(code), {arg}), std::move(detail)), code_(code) {}

EcxGridExport::EcxGridExport(GridExportErrc code, std::string detail)
    : Error(std::string(gridExportText(code)), std::move(detail)), code_(code) {}

}  // namespace gridmont::gridexport
