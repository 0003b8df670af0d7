// The records the spreadsheet book shares with the BIFF8 reader and writer:
// cell rectangles, fonts, cell styles, defined names, column/row entries,
// the cell record the writer walks, progress events and the book's errors.
#pragma once

#include "common/Error.h"
#include "platform/book/formula/FormulaEngine.h"
#include "platform/book/formula/Value.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace gridmont {

enum class TcxHorzTextAlign : std::uint8_t { haGeneral, haLeft, haCenter, haRight, haFill, haJustify };
// Values 4..7 (distributed, undefined) may arrive from files; they are kept
// unchanged and shown as bottom-aligned.
enum class TcxVertTextAlign : std::uint8_t { vaTop, vaCenter, vaBottom, vaJustify };

// Fill styles in the book's order; the BIFF8 pattern of each is in
// fillPatternOf()/fillStyleOfPattern() (StyleCache.h).
enum class TcxSSFillStyle : std::uint8_t {
    fsSolid,
    fsGray75,
    fsGray50,
    fsGray25,
    fsGray12,
    fsGray6,
    fsHorzStrip,
    fsVertStrip,
    fsRevDiagonalStrip,
    fsDiagonalStrip,
    fsDiagCrossHatch,
    fsThickCrossHatch,
    fsThinHorzStrip,
    fsThinVertStrip,
    fsThinRevDiagonalStrip,
    fsThinDiagonalStrip,
    fsThinDiagCrossHatch,
    fsThinThickCrossHatch,
};

// Ordinals 0..13 equal the BIFF8 border line styles; lsNone (14) means "no
// border drawn" and is written as 0.
enum class TcxSSEdgeLineStyle : std::uint8_t {
    lsDefault,
    lsThin,
    lsMedium,
    lsDashed,
    lsDotted,
    lsThick,
    lsDouble,
    lsHair,
    lsMediumDashed,
    lsDashDot,
    lsMediumDashDot,
    lsDashDotDot,
    lsMediumDashDotDot,
    lsSlantedDashDot,
    lsNone,
};

// Colour numbers index the 56-entry palette (0..55); 56 is the system
// foreground (window text) colour, 57 the system background (window) colour.
inline constexpr std::uint16_t kColorWindowText = 56;
inline constexpr std::uint16_t kColorWindow = 57;

// Font style bits of TcxSSFontRec::Style.
inline constexpr std::uint8_t kFontBold = 0x01;
inline constexpr std::uint8_t kFontItalic = 0x02;
inline constexpr std::uint8_t kFontUnderline = 0x04;
inline constexpr std::uint8_t kFontStrikeOut = 0x08;

struct TcxSSFontRec {
    std::string Name = "MS Sans Serif";  // UTF-8
    std::uint16_t FontColor = kColorWindowText;
    std::uint8_t Style = 0;    // kFont* bits
    std::uint8_t Charset = 1;  // 1 = the default character set
    std::int8_t Size = 10;     // points
    friend bool operator==(const TcxSSFontRec&, const TcxSSFontRec&) = default;
};

// Flag bits of TcxSSCellStyleRec::Flags.
inline constexpr std::uint8_t kStyleLocked = 0x01;
inline constexpr std::uint8_t kStyleMerged = 0x04;
inline constexpr std::uint8_t kStyleShrinkToFit = 0x08;

struct TcxSSCellBorder {
    TcxSSEdgeLineStyle Style = TcxSSEdgeLineStyle::lsNone;
    std::uint16_t Color = kColorWindowText;
    friend bool operator==(const TcxSSCellBorder&, const TcxSSCellBorder&) = default;
};

enum BorderSide : int { bsLeft = 0, bsTop = 1, bsRight = 2, bsBottom = 3 };

// A cell style record. Records live in the book's style cache (StyleCache.h):
// equal records are one object, so the writer may tell them apart by address.
// `Font` always points to a font of the same cache.
struct TcxSSCellStyleRec {
    std::uint16_t Format = 0;  // BIFF8 number format index: 0..49, 164, 165
    TcxHorzTextAlign HorzTextAlign = TcxHorzTextAlign::haGeneral;
    TcxVertTextAlign VertTextAlign = TcxVertTextAlign::vaBottom;
    bool WordBreak = false;
    std::uint8_t Flags = kStyleLocked;  // kStyle* bits
    // Text rotation as BIFF8 XF keeps it (trot): 0 none, 1..90 degrees
    // counter-clockwise, 91..180 degrees clockwise (the value minus 90),
    // 255 letters stacked top to bottom.
    std::uint8_t Rotation = 0;
    const TcxSSFontRec* Font = nullptr;
    TcxSSFillStyle FillStyle = TcxSSFillStyle::fsSolid;
    std::uint16_t FillForeground = kColorWindow;
    std::uint16_t FillBackground = kColorWindow;
    std::array<TcxSSCellBorder, 4> Borders{};  // left, top, right, bottom

    bool locked() const { return (Flags & kStyleLocked) != 0; }
    friend bool operator==(const TcxSSCellStyleRec&, const TcxSSCellStyleRec&) = default;
};

// A defined name: the name (8-bit text), its sheet and area (inclusive), and
// the option byte written to the NAME record. A name whose cells were all
// deleted has the area kNoTarget: it refers to nothing (#REF!).
struct TcxSSNameDefinition {
    static constexpr CellRange kNoTarget{-1, -1, -1, -1};
    std::string Name;
    int Sheet = 0;
    CellRange Area;
    std::uint8_t Options = 0;
    bool hasTarget() const { return Area.left >= 0; }
    friend bool operator==(const TcxSSNameDefinition&, const TcxSSNameDefinition&) = default;
};

// Column or row header entry flags: bit 0 hidden, bit 2 default size,
// bit 3 (rows) a height the file did not set by hand, bit 4 locked. The
// default entry is visible, of default size and locked.
inline constexpr std::uint8_t kHeaderHidden = 0x01;
inline constexpr std::uint8_t kHeaderDefaultSize = 0x04;
inline constexpr std::uint8_t kHeaderFitsCells = 0x08;
inline constexpr std::uint8_t kHeaderLocked = 0x10;

struct TcxSSHeaderEntry {
    std::uint8_t Flags = kHeaderDefaultSize | kHeaderLocked;
    std::uint16_t Size = 0;  // pixels; meaningful when not of default size

    bool hidden() const { return (Flags & kHeaderHidden) != 0; }
    bool defaultSize() const { return (Flags & kHeaderDefaultSize) != 0; }
    bool locked() const { return (Flags & kHeaderLocked) != 0; }
    // A row whose height was not set by hand (default size, or a file's row
    // without its "set manually" flag): views grow it to fit its cells.
    bool fitsCells() const { return (Flags & (kHeaderDefaultSize | kHeaderFitsCells)) != 0; }
    friend bool operator==(const TcxSSHeaderEntry&, const TcxSSHeaderEntry&) = default;
};

// Cell kinds as the writer sees them (0..2 are the classic kinds; boolean and
// error cells are kept as such so that they can be saved as BOOLERR).
enum class TcxSSCellKind : std::uint8_t { Text = 0, Formula = 1, Number = 2, Boolean = 3, Error = 4 };

// One present cell as handed out by IcxBookSheet::forEachCell. `Text` is the
// cell's text for Text cells (may be empty: a styled blank) and the formula
// text ("=...") for Formula cells; it stays valid only during the callback.
struct TcxSSCellRec {
    int Col = 0;
    int Row = 0;
    std::string_view Text;
    const TcxSSCellStyleRec* Style = nullptr;
    TcxSSCellKind Kind = TcxSSCellKind::Text;
    double Number = 0;                    // Number cells
    bool Boolean = false;                 // Boolean cells
    ErrorValue Error = ErrorValue::Null;  // Error cells
    std::uint32_t FormulaId = 0;          // Formula cells: handle for formulaTokens()
    // Text cells from forEachStoredCell whose text is undecoded: its index in
    // the book's source texts (Text is then empty).
    std::uint32_t SourceText = kNoSourceText;
    static constexpr std::uint32_t kNoSourceText = 0xFFFFFFFFu;
};

// Progress of a load or a save: sender (the book) and percentage 0..100.
using TcxProgressEvent = std::function<void(const void* sender, std::uint8_t percent)>;

// The book's failures. Texts are fixed; see bookErrorText().
enum class BookErrorCode {
    InvalidFileName,      // "Invalid file %1 name"
    InvalidStreamFormat,  // "Invalid stream format"
    InvalidPageNumber,    // "Invalid page number"
    SheetCaptionInvalid,  // "Sheet caption invalid or already exist"
    ModifiedCellsMerged,  // "Some modified cells are merged"
    InvalidCellPosition,  // "Invalid cell position"
    LastSheet,            // "A book must keep at least one sheet"
    CellsOffSheet,        // "Cannot shift nonblank cells off the sheet"
    PasswordProtected,    // "The workbook is password-protected"
};

std::string_view bookErrorText(BookErrorCode code);

class ESpreadSheetError : public Error {
public:
    // The code's fixed text as the message.
    explicit ESpreadSheetError(BookErrorCode code) : ESpreadSheetError(code, std::string(bookErrorText(code)), {}) {}
    // A composed message (texts with %1, see fillMessage) and the detail for logs.
    ESpreadSheetError(BookErrorCode code, const std::string& message, std::string detail)
        : Error(message, std::move(detail)), code_(code) {}
    // The code's fixed text with a detail for logs.
    static ESpreadSheetError because(BookErrorCode code, std::string detail) {
        return ESpreadSheetError(code, std::string(bookErrorText(code)), std::move(detail));
    }
    BookErrorCode code() const { return code_; }

private:
    BookErrorCode code_;
};

}  // namespace gridmont
