// Record identifiers of every BIFF version, named after the records of
// [MS-XLS] 2.4 (BIFF2 to BIFF4 from the OpenOffice "Excel File Format"
// documentation). Shared by the readers and writers so that ids are written once.
#pragma once

#include <cstdint>

namespace gridmont::biff::rid {

// Workbook globals
inline constexpr std::uint16_t kBof = 0x0809;
// EOF closes the substream that the nearest BOF before it opened.
inline constexpr std::uint16_t kEof = 0x000A;
// RecordStream::next folds each record with this id that directly follows another into that
// record's effective data. The SST cursor requires this id wherever a string crosses a segment
// end, and throws SstContinue when it is missing.
inline constexpr std::uint16_t kContinue = 0x003C;
inline constexpr std::uint16_t kBoundSheet = 0x0085;
// CodePageDecoder::setCodePage switches to the code page this record names, so the 8-bit strings
// read after it decode in that page.
inline constexpr std::uint16_t kCodePage = 0x0042;
inline constexpr std::uint16_t kDateMode = 0x0022;
inline constexpr std::uint16_t kExternSheet = 0x0017;
inline constexpr std::uint16_t kSupBook = 0x01AE;
inline constexpr std::uint16_t kExternName = 0x0023;
inline constexpr std::uint16_t kName = 0x0018;
inline constexpr std::uint16_t kFilePass = 0x002F;
inline constexpr std::uint16_t kProtect = 0x0012;
inline constexpr std::uint16_t kWindowProtect = 0x0019;
inline constexpr std::uint16_t kPassword = 0x0013;
inline constexpr std::uint16_t kWindow1 = 0x003D;
inline constexpr std::uint16_t kBackup = 0x0040;
inline constexpr std::uint16_t kHideObj = 0x008D;
inline constexpr std::uint16_t kPrecision = 0x000E;
inline constexpr std::uint16_t kBookBool = 0x00DA;
inline constexpr std::uint16_t kInterfaceHdr = 0x00E1;
inline constexpr std::uint16_t kInterfaceEnd = 0x00E2;
inline constexpr std::uint16_t kMms = 0x00C1;
inline constexpr std::uint16_t kWriteAccess = 0x005C;
inline constexpr std::uint16_t kDsf = 0x0161;
inline constexpr std::uint16_t kTabId = 0x013D;
inline constexpr std::uint16_t kFnGroupCount = 0x009C;
inline constexpr std::uint16_t kCountry = 0x008C;
inline constexpr std::uint16_t kUseSelfs = 0x0160;
inline constexpr std::uint16_t kRefreshAll = 0x01B7;
inline constexpr std::uint16_t kProt4Rev = 0x01AF;
inline constexpr std::uint16_t kProt4RevPass = 0x01BC;
// When no CODEPAGE record names a code page, the character set byte of a FONT gives one through
// charsetCodePage; a result of 0 gives none.
inline constexpr std::uint16_t kFont = 0x0031;
// This id is distinct from kFormat2 (0x001E), which BIFF2-3 use. The BIFF8 text of this record has
// the long layout that readLongString reads: 16-bit count, option byte, then characters.
inline constexpr std::uint16_t kFormat = 0x041E;
inline constexpr std::uint16_t kXf = 0x00E0;
inline constexpr std::uint16_t kStyle = 0x0293;
inline constexpr std::uint16_t kPalette = 0x0092;
// readSst walks this record and its CONTINUE records once and keeps only each string's header
// offset and character count.
inline constexpr std::uint16_t kSst = 0x00FC;
inline constexpr std::uint16_t kExtSst = 0x00FF;

// Worksheet substream
inline constexpr std::uint16_t kIndex = 0x020B;
inline constexpr std::uint16_t kCalcMode = 0x000D;
inline constexpr std::uint16_t kCalcCount = 0x000C;
inline constexpr std::uint16_t kRefMode = 0x000F;
inline constexpr std::uint16_t kIteration = 0x0011;
inline constexpr std::uint16_t kDelta = 0x0010;
inline constexpr std::uint16_t kSaveRecalc = 0x005F;
inline constexpr std::uint16_t kPrintHeaders = 0x002A;
inline constexpr std::uint16_t kPrintGridlines = 0x002B;
inline constexpr std::uint16_t kGridSet = 0x0082;
inline constexpr std::uint16_t kGuts = 0x0080;
inline constexpr std::uint16_t kDefaultRowHeight = 0x0225;
inline constexpr std::uint16_t kWsBool = 0x0081;
inline constexpr std::uint16_t kHeader = 0x0014;
inline constexpr std::uint16_t kFooter = 0x0015;
inline constexpr std::uint16_t kHCenter = 0x0083;
inline constexpr std::uint16_t kVCenter = 0x0084;
inline constexpr std::uint16_t kSetup = 0x00A1;
inline constexpr std::uint16_t kDefColWidth = 0x0055;
inline constexpr std::uint16_t kStandardWidth = 0x0099;
inline constexpr std::uint16_t kColInfo = 0x007D;
// DIMENSIONS, BLANK, NUMBER, LABEL, BOOLERR, STRING and ROW each have the id of their BIFF2
// counterpart with 0x0200 added. For example, NUMBER is 0x0203 here and 0x0003 as kNumber2.
inline constexpr std::uint16_t kDimensions = 0x0200;
inline constexpr std::uint16_t kRow = 0x0208;
inline constexpr std::uint16_t kDbCell = 0x00D7;
inline constexpr std::uint16_t kBlank = 0x0201;
inline constexpr std::uint16_t kMulBlank = 0x00BE;
// NUMBER holds an IEEE double, which doubleAt decodes.
inline constexpr std::uint16_t kNumber = 0x0203;
// RK and MULRK store compact numbers that rkValue expands into a double.
inline constexpr std::uint16_t kRk = 0x027E;
inline constexpr std::uint16_t kMulRk = 0x00BD;
inline constexpr std::uint16_t kLabel = 0x0204;
inline constexpr std::uint16_t kRString = 0x00D6;
// LABELSST holds an index into the shared string table; an index past the end of that list is the
// SstIndex fault.
inline constexpr std::uint16_t kLabelSst = 0x00FD;
// boolErrAt splits this record's value and kind bytes into a boolean or an error code.
inline constexpr std::uint16_t kBoolErr = 0x0205;
// formulaResultAt reads FORMULA's cached result from its 8 result bytes. BIFF3 and BIFF4 use
// kFormula3 (0x0206) and kFormula4 (0x0406) instead.
inline constexpr std::uint16_t kFormula = 0x0006;
// STRING carries the text of a FORMULA whose cached result is of the Text kind.
inline constexpr std::uint16_t kString = 0x0207;
inline constexpr std::uint16_t kShrFmla = 0x04BC;
inline constexpr std::uint16_t kArray = 0x0221;
inline constexpr std::uint16_t kTable = 0x0236;
inline constexpr std::uint16_t kWindow2 = 0x023E;
inline constexpr std::uint16_t kSelection = 0x001D;
inline constexpr std::uint16_t kPane = 0x0041;
inline constexpr std::uint16_t kMergedCells = 0x00E5;
inline constexpr std::uint16_t kNote = 0x001C;
inline constexpr std::uint16_t kHLink = 0x01B8;

// Records of BIFF2 to BIFF4 whose ids differ from BIFF5/BIFF8's (the others,
// CODEPAGE, DATEMODE, FILEPASS, FONT, COLINFO, DEFCOLWIDTH, EOF, CONTINUE and
// the cell records NUMBER .. STRING of BIFF3 and later, keep their ids).
inline constexpr std::uint16_t kDimensions2 = 0x0000;
inline constexpr std::uint16_t kBlank2 = 0x0001;
inline constexpr std::uint16_t kInteger2 = 0x0002;
inline constexpr std::uint16_t kNumber2 = 0x0003;
inline constexpr std::uint16_t kLabel2 = 0x0004;
inline constexpr std::uint16_t kBoolErr2 = 0x0005;
inline constexpr std::uint16_t kFormula2 = 0x0006;  // also BIFF5/BIFF8 FORMULA
inline constexpr std::uint16_t kString2 = 0x0007;
inline constexpr std::uint16_t kRow2 = 0x0008;
// BOF has four ids: 0x0009 here, 0x0209, 0x0409, and 0x0809 as kBof.
inline constexpr std::uint16_t kBof2 = 0x0009;
inline constexpr std::uint16_t kFormat2 = 0x001E;  // BIFF2-3 FORMAT: the code only, numbered by order
inline constexpr std::uint16_t kColWidth2 = 0x0024;
inline constexpr std::uint16_t kDefaultRowHeight2 = 0x0025;
// XF likewise has four ids: 0x0043, 0x0243, 0x0443, and 0x00E0 as kXf.
inline constexpr std::uint16_t kXf2 = 0x0043;
inline constexpr std::uint16_t kIxfe2 = 0x0044;
inline constexpr std::uint16_t kFontColor2 = 0x0045;
inline constexpr std::uint16_t kBundleSheet4 = 0x008F;
inline constexpr std::uint16_t kFormula3 = 0x0206;
inline constexpr std::uint16_t kBof3 = 0x0209;
inline constexpr std::uint16_t kFont3 = 0x0231;
inline constexpr std::uint16_t kXf3 = 0x0243;
inline constexpr std::uint16_t kFormula4 = 0x0406;
inline constexpr std::uint16_t kBof4 = 0x0409;
inline constexpr std::uint16_t kXf4 = 0x0443;

// True for the BOF id of any version; this test does not tell the versions apart.
inline constexpr bool isBof(std::uint16_t id) { return id == kBof || id == kBof2 || id == kBof3 || id == kBof4; }

}  // namespace gridmont::biff::rid

namespace gridmont::biff::dt {

// BOF substream types ([MS-XLS] 2.4.21 dt; BIFF2-4 use the same values).
inline constexpr std::uint16_t kGlobals = 0x0005;
// These are the substream types a BOF's dt field can hold. After globals (0x0005), 0x0010 marks a
// worksheet, and the values below mark chart, macro sheet and workspace substreams.
inline constexpr std::uint16_t kWorksheet = 0x0010;
inline constexpr std::uint16_t kChart = 0x0020;
inline constexpr std::uint16_t kMacro = 0x0040;
inline constexpr std::uint16_t kWorkspace = 0x0100;

}  // namespace gridmont::biff::dt
