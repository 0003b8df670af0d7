// The cell style record every export provider takes, its checksum, the
// default style, and the style lists (TcxExportStyleManager) that number the
// styles of one export.
//
// A style is a packed 92-byte record followed by the StyleChecksum of those
// bytes; styles are compared as that 96-byte image, so two styles are the
// same exactly when every field is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gridmont::gridexport {

// Colours are RGB with red in the low byte (0x00BBGGRR).
inline constexpr std::uint32_t rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16;
}

// The desktop colours the default style is made of. The export is meant to
// give the same file on every desktop, so these are the standard Windows
// colours rather than the current theme's.
struct SystemColors {
    std::uint32_t window = rgb(255, 255, 255);        // COLOR_WINDOW
    std::uint32_t buttonText = rgb(0, 0, 0);          // COLOR_BTNTEXT
    std::uint32_t buttonFace = rgb(240, 240, 240);    // COLOR_BTNFACE
    std::uint32_t buttonShadow = rgb(160, 160, 160);  // COLOR_BTNSHADOW
};
inline constexpr SystemColors kSystemColors{};

enum class TcxAlignText : std::uint8_t { Left = 0, Center = 1, Right = 2 };
enum class TcxBrushStyle : std::uint8_t { Clear = 0, Solid = 1 };

// FontStyle bits.
inline constexpr std::uint8_t kFontBold = 1;
inline constexpr std::uint8_t kFontItalic = 2;
inline constexpr std::uint8_t kFontUnderline = 4;
inline constexpr std::uint8_t kFontStrikeOut = 8;

// Border order in TcxExportCellStyle::Borders.
enum TcxBorder : std::size_t { kBorderLeft = 0, kBorderUp = 1, kBorderRight = 2, kBorderDown = 3 };

#pragma pack(push, 1)
struct TcxExportCellBorder {
    std::uint8_t IsDefault = 0;  // the caller did not set this border
    std::int32_t Width = 0;      // 0 none, 1 thin, 2 medium, 3 or more thick
    std::uint32_t Color = 0;
};

struct TcxExportCellStyle {
    TcxAlignText AlignText = TcxAlignText::Center;
    char FontName[33] = {};  // zero-terminated, zero-filled, at most 32 bytes (UTF-8)
    std::uint8_t FontStyle = 0;
    std::uint32_t FontColor = 0;
    std::int32_t FontSize = 0;       // points
    std::uint32_t FontCharset = 0;   // Windows character set; only the low byte is used
    TcxExportCellBorder Borders[4];  // left, up, right, down
    TcxBrushStyle BrushStyle = TcxBrushStyle::Clear;
    std::uint32_t BrushBkColor = 0;
    std::uint32_t BrushFgColor = 0;   // compared with the rest, never written to an .xls file
    std::uint32_t StyleChecksum = 0;  // of the 92 bytes above; set by the style list

    // Sets FontName, cut to 32 bytes at a character boundary.
    void setFontName(std::string_view name);
    std::string_view fontName() const;
};
#pragma pack(pop)
static_assert(sizeof(TcxExportCellBorder) == 9);
static_assert(sizeof(TcxExportCellStyle) == 96);
inline constexpr std::size_t kStyleFieldBytes = 92;

// h := rotate-left-32(h, 5) XOR b over the bytes; the .xls writer checksums
// its FONT and XF records with it too.
std::uint32_t StyleChecksum(const void* data, std::size_t size);
// The checksum of a style's 92 field bytes.
std::uint32_t StyleChecksum(const TcxExportCellStyle& style);
// Same fields (the stored checksum is ignored).
bool sameStyle(const TcxExportCellStyle& a, const TcxExportCellStyle& b);

// The default style: centred, Tahoma 8 pt in the button-text colour, thin
// borders in the button-shadow colour on all four sides, a solid fill of the
// window colour.
const TcxExportCellStyle& defaultExportCellStyle();

// The numbered styles of one export. Managers are shared by name: providers
// writing the same file name share one list (AcquireStyleManager), which
// lives until its last ReleaseStyleManager. Not thread-safe beyond the
// name list itself.
class TcxExportStyleManager {
public:
    // The manager named `name`, entered in the process-wide list with an
    // empty style list when new; an existing one gets the default style
    // added (as AddStyle does) and one more reference.
    static TcxExportStyleManager* AcquireStyleManager(const std::u16string& name);
    // Drops one reference; the last one frees the manager and its styles.
    static void ReleaseStyleManager(TcxExportStyleManager* manager);

    // The index of the first stored style with the same fields, or the index
    // of a new copy.
    int AddStyle(const TcxExportCellStyle& style);
    // The stored copy (with its checksum); nullopt for an index out of range.
    std::optional<TcxExportCellStyle> StyleByIndex(int index) const;
    int Count() const { return static_cast<int>(styles_.size()); }
    const std::u16string& Name() const { return name_; }
    int RefCount() const { return refCount_; }

private:
    explicit TcxExportStyleManager(std::u16string name) : name_(std::move(name)) {}

    int refCount_ = 1;
    std::vector<TcxExportCellStyle> styles_;
    std::unordered_multimap<std::uint32_t, int> byChecksum_;
    std::u16string name_;
};

}  // namespace gridmont::gridexport
