// Failures of the grid export, each with its fixed text in one table beside
// its code (ExportErrors.cpp). EcxExportData comes from a provider and its
// workbook writer, EcxGridExport from the export entry.
#pragma once

#include "common/Error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gridmont::gridexport {

enum class ExportDataErrc : std::uint8_t {
    InvalidCellDimension,   // a cell operation before SetSheetSize
    UnsupportedExportType,  // no provider registered for the type (%1)
    WriteFailed,            // the workbook could not be written
};

enum class GridExportErrc : std::uint8_t {
    CannotCreateOutput,  // the output file cannot be written there (no such folder, a read-only file)
    NoActiveLevel,       // the grid has no active level
    NoView,              // the level has no view
};

// The fixed texts; "%1" stands for the argument.
std::string_view exportDataText(ExportDataErrc code);
std::string_view gridExportText(GridExportErrc code);

class EcxExportData : public Error {
public:
    explicit EcxExportData(ExportDataErrc code, const std::string& arg = {}, std::string detail = {});
    ExportDataErrc code() const { return code_; }

private:
    ExportDataErrc code_;
};

class EcxGridExport : public Error {
public:
    explicit EcxGridExport(GridExportErrc code, std::string detail = {});
    GridExportErrc code() const { return code_; }

private:
    GridExportErrc code_;
};

}  // namespace gridmont::gridexport
