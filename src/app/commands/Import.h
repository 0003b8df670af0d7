// The import of an older workbook: every table the data access sees in the
// file becomes one sheet of the preview's book, its column names a bold first
// row and its records the rows below, written as typed cell texts.
#pragma once

#include <QString>

namespace gridmont::app {

class TfrmMain;
class TfrmXLPreview;

// Throws on a failure; the sheets imported so far stay, the book's update is
// ended and the cursor restored.
void importWorkbook(TfrmMain& main, TfrmXLPreview& preview, const QString& path);

}  // namespace gridmont::app
