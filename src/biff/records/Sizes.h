// Column widths and row heights as the files store them, in screen pixels
// (rounded halves to even) at a screen scale of pixels per inch / 96. One
// set of conversions for every reader, so that a workbook shows the same
// sizes whichever way it came in.
#pragma once

#include <cmath>

namespace gridmont::biff {

inline int sizePixels(double value) { return static_cast<int>(std::nearbyint(value)); }

// COLINFO / COLWIDTH: 1/256 of a character.
inline int columnWidthPixels(unsigned width, double scale) { return sizePixels(width / 36.6 * scale); }
// ROW: twips.
inline int rowHeightPixels(unsigned twips, double scale) { return sizePixels(twips / 20.0 * 1.325 * scale); }
// DEFCOLWIDTH: characters.
inline int defaultColumnWidthPixels(unsigned characters, double scale) { return sizePixels(characters * 8.38 * scale); }
// STANDARDWIDTH: 1/256 of a character.
inline int standardWidthPixels(unsigned width, double scale) { return sizePixels(width / 262.0 * 8.25 * scale); }
// DEFAULTROWHEIGHT: twips, not scaled by the screen.
inline int defaultRowHeightPixels(unsigned twips) { return sizePixels(twips / 12.7); }

}  // namespace gridmont::biff
