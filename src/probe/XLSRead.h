// The workbook version probe: is a file an Excel workbook, and which BIFF
// version does it hold? It reads only the first record header of a flat BIFF
// file, or the list of the root storage's elements of a compound document;
// it reads no cells.
#pragma once

#include "common/Error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace gridmont {
class MappedFile;
}

namespace gridmont::probe {

enum TXLSVersion : std::uint8_t {
    xvUnknown = 0,  // no probe has succeeded
    xvExcel21 = 1,  // flat file, first record 0x0009 (BIFF2 BOF)
    xvExcel30 = 2,  // flat file, first record 0x0209 (BIFF3 BOF)
    xvExcel40 = 3,  // flat file, first record 0x0409 (BIFF4 BOF)
    xvExcel50 = 4,  // flat file, first record 0x0809 (BIFF5 and later BOF)
    xvExcel95 = 5,  // compound document with a root element "Book"
    xvExcel97 = 6,  // compound document with a root element "Workbook"
};

// The text the Open command and `gridmont dump` show for a version:
// "Version: ???", "Excel 2.1", "Excel 3.0", "Excel 4.0", "Excel 5.0",
// "Excel 95", "Excel 97 or higher". Values outside 1..6 read as unknown.
std::string_view versionText(TXLSVersion version);

// The probe's own failures; texts in probeErrorText().
enum class ProbeError : std::uint8_t {
    FilenameMissing,   // "Filename is missing"
    NotExcelFile,      // "File is not a Excel file"
    NotExcelWorkbook,  // "File is not a Excel Workbook"
};
std::string_view probeErrorText(ProbeError e);

class EXLSReadError : public gridmont::Error {
public:
    explicit EXLSReadError(ProbeError code, std::string detail = {});
    ProbeError code() const { return code_; }

private:
    ProbeError code_;
};

// A compound document the storage layer refuses (bad header, broken
// directory), or a "Book"/"Workbook" element that cannot be opened as a
// stream. The message names the file.
class EStorageError : public gridmont::Error {
public:
    using Error::Error;
};

class TXLSRead {
public:
    TXLSRead();
    ~TXLSRead();
    TXLSRead(const TXLSRead&) = delete;
    TXLSRead& operator=(const TXLSRead&) = delete;

    // Path of the file to probe; set before each ProbeFile.
    std::string FileName;

    // Examines FileName and records its version. First releases whatever an
    // earlier probe left open; leaves the probed file open until CloseFile or
    // the next probe. Throws EXLSReadError with one of the three messages,
    // gridmont::FileError (the operating system's text naming the file) when
    // the file cannot be opened (or is a device, which would never end),
    // EStorageError when a compound document cannot be read. After a
    // failure FileVersion() is xvUnknown.
    void ProbeFile();
    // The version of the last successful probe.
    TXLSVersion FileVersion() const;
    // Releases the file. Harmless when nothing is open, or twice.
    void CloseFile();

    // Recorded with the result for a record reader: the file size of a flat
    // file or the workbook stream's size (low 32 bits) of a compound
    // document; 2080 up to Excel 95, 8224 for Excel 97 and later.
    std::int32_t DataSize() const { return dataSize_; }
    std::int32_t MaxRecordDataLength() const { return maxRecordDataLength_; }
    // True between a successful ProbeFile and CloseFile.
    bool IsOpen() const { return file_ != nullptr; }

private:
    std::unique_ptr<gridmont::MappedFile> file_;
    std::uint8_t version_ = xvUnknown;
    std::int32_t dataSize_ = 0;
    std::int32_t maxRecordDataLength_ = 0;
};

}  // namespace gridmont::probe
