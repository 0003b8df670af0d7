#include "probe/XLSRead.h"

#include "common/MappedFile.h"
#include "storage/CompoundFile.h"

#include <algorithm>

namespace gridmont::probe {

namespace {

constexpr std::string_view kVersionTexts[] = {
    "Version: ???", "Excel 2.1", "Excel 3.0", "Excel 4.0", "Excel 5.0", "Excel 95", "Excel 97 or higher",
};

constexpr std::string_view kErrorTexts[] = {
    "Filename is missing",
    "File is not a Excel file",
    "File is not a Excel Workbook",
};

constexpr std::int32_t kMaxRecordBiff5 = 2080;
constexpr std::int32_t kMaxRecordBiff8 = 8224;

bool isBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c <= ' '; });
}

// The version a flat file's first record identifier names: a BOF (low byte
// 0x09) of BIFF2, 3, 4 or 5 and later. Nothing else of the record counts, so
// a BIFF8 stream saved flat reads as Excel 5.0 too.
TXLSVersion flatVersion(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0x09) return xvUnknown;
    switch (bytes[1]) {
    case 0x00: return xvExcel21;
    case 0x02: return xvExcel30;
    case 0x04: return xvExcel40;
    case 0x08: return xvExcel50;
    default: return xvUnknown;
    }
}

}  // namespace

std::string_view versionText(TXLSVersion version) {
    const auto n = static_cast<std::size_t>(version);
    return n < std::size(kVersionTexts) ? kVersionTexts[n] : kVersionTexts[0];
}

std::string_view probeErrorText(ProbeError e) { return kErrorTexts[static_cast<std::size_t>(e)]; }

EXLSReadError::EXLSReadError(ProbeError code, std::string detail)
    : Error(std::string(probeErrorText(code)), std::move(detail)), code_(code) {}

TXLSRead::TXLSRead() = default;
TXLSRead::~TXLSRead() = default;

void TXLSRead::ProbeFile() {
    CloseFile();
    version_ = xvUnknown;
    dataSize_ = 0;
    maxRecordDataLength_ = 0;
    if (isBlank(FileName)) throw EXLSReadError(ProbeError::FilenameMissing);

    // Only regular files: a device, pipe or FIFO is refused before it is
    // read (FileError names the file). The file is mapped and only the pages
    // read come in; a truncation under the mapping reads as zeros and is
    // reported below.
    auto file = std::make_unique<MappedFile>(FileName);
    const auto bytes = file->bytes();

    if (!storage::CompoundFile::hasSignature(bytes)) {
        const TXLSVersion v = flatVersion(bytes);
        file->throwIfChanged();
        if (v == xvUnknown) throw EXLSReadError(ProbeError::NotExcelFile, FileName);
        dataSize_ = static_cast<std::int32_t>(bytes.size());
        maxRecordDataLength_ = kMaxRecordBiff5;
        version_ = v;
        file_ = std::move(file);
        return;
    }

    std::string why;
    const auto cf = storage::CompoundFile::open(bytes, &why);
    file->throwIfChanged();
    if (!cf) throw EStorageError("Cannot open file \"" + FileName + "\". " + why);
    // The first "Book" or "Workbook" the enumeration lists decides; element
    // names compare without regard to case, as in the container itself.
    const auto& entries = cf->rootEntries();
    const auto it = std::find_if(entries.begin(), entries.end(), [](const storage::DirEntry& e) {
        return storage::sameEntryName(e.name, "Book") || storage::sameEntryName(e.name, "Workbook");
    });
    if (it == entries.end()) throw EXLSReadError(ProbeError::NotExcelWorkbook, FileName);
    if (it->kind != storage::EntryKind::Stream)
        throw EStorageError("Cannot open file \"" + FileName + "\". The element \"" + it->name +
                            "\" is a storage, not a stream");
    const bool biff8 = storage::sameEntryName(it->name, "Workbook");
    dataSize_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(it->size));
    maxRecordDataLength_ = biff8 ? kMaxRecordBiff8 : kMaxRecordBiff5;
    version_ = biff8 ? xvExcel97 : xvExcel95;
    file_ = std::move(file);
}

TXLSVersion TXLSRead::FileVersion() const {
    return version_ >= xvExcel21 && version_ <= xvExcel97 ? static_cast<TXLSVersion>(version_) : xvUnknown;
}

void TXLSRead::CloseFile() { file_.reset(); }

}  // namespace gridmont::probe
