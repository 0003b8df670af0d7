/*
 * Reads one cell's value and style from the book when constructed, builds five tab pages whose
 * controls start from that style, and reports only what was altered when asked. On the number
 * page, the format list and the code line are kept in step by two signal connections, and each
 * code change redraws the sample by formatting the stored value. Combo boxes carry each choice's
 * enumeration ordinal or colour number as item data, and change() reads these back through
 * currentData, falling back to the starting value when no item is chosen. The book is held by
 * const reference and only read; execFormatCellsDialog runs the dialog modally and returns
 * change() only when the user confirms.
 */
#include "app/windows/TdlgFormatCells.h"

#include "platform/book/NumberFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace gridmont::app {

namespace {

// Passing the length explicitly converts exactly the view's characters, so a view that is not
// null-terminated is handled too.
QString utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Captions of the enumerations, in their ordinal order.
constexpr const char* kHorzCaptions[] = {"General", "Left", "Center", "Right", "Fill", "Justify"};
constexpr const char* kVertCaptions[] = {"Top", "Center", "Bottom", "Justify"};
constexpr const char* kLineCaptions[] = {
    "Default",
    "Thin",
    "Medium",
    "Dashed",
    "Dotted",
    "Thick",
    "Double",
    "Hair",
    "Medium dashed",
    "Dash dot",
    "Medium dash dot",
    "Dash dot dot",
    "Medium dash dot dot",
    "Slanted dash dot",
    "None",
};
constexpr const char* kFillCaptions[] = {
    "Solid",
    "75% gray",
    "50% gray",
    "25% gray",
    "12.5% gray",
    "6.25% gray",
    "Horizontal stripe",
    "Vertical stripe",
    "Reverse diagonal stripe",
    "Diagonal stripe",
    "Diagonal crosshatch",
    "Thick diagonal crosshatch",
    "Thin horizontal stripe",
    "Thin vertical stripe",
    "Thin reverse diagonal stripe",
    "Thin diagonal stripe",
    "Thin diagonal crosshatch",
    "Thin thick crosshatch",
};
constexpr const char* kSideCaptions[] = {"Left", "Top", "Right", "Bottom"};
// Parallel to kStyleCaptions and to fontStyle_: index i pairs a style bit, its caption and its
// check box, which fontStyle() and chosenFont() rely on.
constexpr std::uint8_t kStyleBits[] = {kFontBold, kFontItalic, kFontUnderline, kFontStrikeOut};
constexpr const char* kStyleCaptions[] = {"Bold", "Italic", "Underline", "Strike-out"};

// The number formats the dialog offers: the built-in ones that have a code
// and the book's own, by index, each with the code the book holds for it.
std::vector<std::pair<std::uint16_t, std::string>> offeredFormats(const NumberFormatTable& table) {
    std::vector<std::pair<std::uint16_t, std::string>> formats;
    // A built-in index appears when it has a built-in code or when the book's table gives it a
    // code other than "General"; it is listed with displayCode, so a redefined index shows the
    // book's code, and an index with neither is left out.
    for (std::uint16_t id = 0; id <= kLastBuiltinFormat; ++id)
        if (!builtinFormatString(id).empty() || table.code(id) != "General")
            formats.emplace_back(id, std::string(table.displayCode(id)));
    // Defined entries at or below kLastBuiltinFormat are skipped because the first loop already
    // listed them, so no index appears twice.
    for (const NumberFormatTable::Entry& e : table.defined())
        if (e.index > kLastBuiltinFormat) formats.emplace_back(e.index, e.code);
    return formats;
}

QComboBox* captionBox(const char* const* captions, std::size_t count, int current) {
    auto* box = new QComboBox;
    // The item data is the ordinal i, which change() reads back through currentData rather than
    // relying on the row.
    for (std::size_t i = 0; i < count; ++i) box->addItem(QString::fromLatin1(captions[i]), static_cast<int>(i));
    // A value outside the list (vertical 4..7 from a file) shows no choice
    // and stays as it was unless the user picks one.
    box->setCurrentIndex(current >= 0 && current < static_cast<int>(count) ? current : -1);
    return box;
}

// An index of -1 means nothing is chosen, so the starting value comes back and change() sees no
// difference; for example, vertical alignment 5 from a file stays 5.
int currentData(const QComboBox* box, int fallback) {
    return box->currentIndex() < 0 ? fallback : box->currentData().toInt();
}

// A palette swatch: the colour in a thin frame; the two system colours
// carry a letter (A: automatic, the window text colour; W: the window).
QIcon swatch(const QColor& colour, QChar letter = {}) {
    // Same size as the combo boxes' icon size set in colorBox, so swatches are not scaled.
    QPixmap pixmap(20, 14);
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setPen(QColor(128, 128, 128));
    // Shrunk by one pixel so the frame's right and bottom edges fall inside the pixmap.
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    if (!letter.isNull()) {
        // The letter contrasts with its swatch: the black automatic swatch has lightness 0 and
        // gets a white letter, the white window swatch a black one.
        p.setPen(colour.lightness() < 128 ? Qt::white : Qt::black);
        p.drawText(pixmap.rect(), Qt::AlignCenter, QString(letter));
    }
    return QIcon(pixmap);
}

// Red is the low byte, green the next and blue the third; 0x123456 gives red 0x56, green 0x34,
// blue 0x12.
QColor rgbColour(std::uint32_t rgb) { return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)); }

}  // namespace

TdlgFormatCells::TdlgFormatCells(const TcxSpreadSheetBook& book, int sheet, int col, int row, QWidget* parent)
    : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("dlgFormatCells"));
    setWindowTitle(QStringLiteral("Format Cells"));
    setModal(true);
    // value_, style_ and font_ must be filled before the pages are built, since each build
    // function seeds its controls from them.
    const IcxBookSheet& s = book.sheet(sheet);
    value_ = s.cellValue(col, row);
    style_ = s.cellStyle(col, row);
    // A style without a font starts the font page from a default font record, which chosenFont
    // later compares against.
    font_ = style_.Font ? *style_.Font : TcxSSFontRec{};

    pages_ = new QTabWidget(this);
    pages_->addTab(buildNumberPage(), QStringLiteral("Number"));
    pages_->addTab(buildAlignmentPage(), QStringLiteral("Alignment"));
    pages_->addTab(buildFontPage(), QStringLiteral("Font"));
    pages_->addTab(buildBorderPage(), QStringLiteral("Border"));
    pages_->addTab(buildFillPage(), QStringLiteral("Fill"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
}

// Number: the format list, the code (chosen or typed) and the active cell's
// value shown in it, live.
QWidget* TdlgFormatCells::buildNumberPage() {
    auto* page = new QWidget;
    formats_ = new QListWidget(page);
    formats_->setObjectName(QStringLiteral("lbFormats"));
    for (const auto& [id, code] : offeredFormats(book_.numberFormats())) {
        auto* item = new QListWidgetItem(utf8(code), formats_);
        item->setData(Qt::UserRole, id);
        item->setToolTip(QStringLiteral("Format %1").arg(id));
    }
    custom_ = new QLineEdit(page);
    custom_->setObjectName(QStringLiteral("edCustomFormat"));
    custom_->setMaxLength(255);  // the longest code Excel keeps
    sample_ = new QLabel(page);
    sample_->setObjectName(QStringLiteral("lblSample"));
    // Plain text, so a formatted value is never interpreted as rich-text markup.
    sample_->setTextFormat(Qt::PlainText);
    auto* sampleBox = new QGroupBox(QStringLiteral("Sample"), page);
    (new QVBoxLayout(sampleBox))->addWidget(sample_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(sampleBox);
    layout->addWidget(new QLabel(QStringLiteral("Format:"), page));
    layout->addWidget(formats_);
    layout->addWidget(new QLabel(QStringLiteral("Custom:"), page));
    layout->addWidget(custom_);
    // Choosing a list item copies its text into the code line, which then runs the textChanged
    // handler below and redraws the sample.
    connect(formats_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item) custom_->setText(item->text());
    });
    connect(custom_, &QLineEdit::textChanged, this, [this](const QString& code) {
        // The list follows a typed code it holds, and lets go of one it does not.
        const QList<QListWidgetItem*> listed = formats_->findItems(code, Qt::MatchExactly);
        // A null current item clears the selection, so change() treats an unlisted code as typed
        // rather than as an index.
        formats_->setCurrentItem(listed.isEmpty() ? nullptr : listed.front());
        updateSample();
    });
    // selectFormat writes the listed code into the line through the list's signal; an unlisted
    // format has its code written directly.
    if (!selectFormat(style_.Format)) custom_->setText(utf8(book_.numberFormats().displayCode(style_.Format)));
    // Called again in case the line's text did not change, in which case no textChanged arrives
    // and the sample would stay empty.
    updateSample();
    return page;
}

QWidget* TdlgFormatCells::buildAlignmentPage() {
    auto* page = new QWidget;
    horz_ = captionBox(kHorzCaptions, std::size(kHorzCaptions), static_cast<int>(style_.HorzTextAlign));
    vert_ = captionBox(kVertCaptions, std::size(kVertCaptions), static_cast<int>(style_.VertTextAlign));
    wrap_ = new QCheckBox(QStringLiteral("Wrap text"));
    wrap_->setChecked(style_.WordBreak);
    auto* layout = new QFormLayout(page);
    layout->addRow(QStringLiteral("Horizontal:"), horz_);
    layout->addRow(QStringLiteral("Vertical:"), vert_);
    layout->addRow(wrap_);
    return page;
}

QWidget* TdlgFormatCells::buildFontPage() {
    auto* page = new QWidget;
    fontName_ = new QComboBox;
    fontName_->setEditable(true);
    fontName_->addItems(QFontDatabase::families());
    fontName_->setCurrentText(utf8(font_.Name));
    fontSize_ = new QSpinBox;
    fontSize_->setRange(1, 127);  // points, kept in a signed byte
    fontSize_->setValue(font_.Size);
    auto* styles = new QVBoxLayout;
    for (std::size_t i = 0; i < fontStyle_.size(); ++i) {
        fontStyle_[i] = new QCheckBox(QString::fromLatin1(kStyleCaptions[i]));
        // Each box reflects one bit of the starting style; bits not among the four are left for
        // chosenFont to carry over.
        fontStyle_[i]->setChecked((font_.Style & kStyleBits[i]) != 0);
        styles->addWidget(fontStyle_[i]);
    }
    fontColor_ = colorBox(font_.FontColor);
    auto* layout = new QFormLayout(page);
    layout->addRow(QStringLiteral("Font:"), fontName_);
    layout->addRow(QStringLiteral("Size:"), fontSize_);
    layout->addRow(QStringLiteral("Style:"), styles);
    layout->addRow(QStringLiteral("Colour:"), fontColor_);
    return page;
}

QWidget* TdlgFormatCells::buildBorderPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Line style")), 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Colour")), 0, 2);
    // Sides 0 to 3 follow kSideCaptions (Left, Top, Right, Bottom) and the BorderSide accessors;
    // row 0 holds the headings, so side n sits in row n + 1.
    for (int side = 0; side < 4; ++side) {
        const TcxSSCellBorder& b = style_.Borders[side];
        borderStyle_[side] = captionBox(kLineCaptions, std::size(kLineCaptions), static_cast<int>(b.Style));
        borderColor_[side] = colorBox(b.Color);
        layout->addWidget(new QLabel(QString::fromLatin1(kSideCaptions[side])), side + 1, 0);
        layout->addWidget(borderStyle_[side], side + 1, 1);
        layout->addWidget(borderColor_[side], side + 1, 2);
    }
    // Row 5, one past the last side, takes the spare height so the four rows stay together at the
    // top.
    layout->setRowStretch(5, 1);
    return page;
}

QWidget* TdlgFormatCells::buildFillPage() {
    auto* page = new QWidget;
    fillStyle_ = captionBox(kFillCaptions, std::size(kFillCaptions), static_cast<int>(style_.FillStyle));
    fillFore_ = colorBox(style_.FillForeground);
    fillBack_ = colorBox(style_.FillBackground);
    auto* layout = new QFormLayout(page);
    layout->addRow(QStringLiteral("Pattern:"), fillStyle_);
    layout->addRow(QStringLiteral("Pattern colour:"), fillFore_);
    layout->addRow(QStringLiteral("Background colour:"), fillBack_);
    return page;
}

// A colour box: swatches of the two system colours and the book's 56
// palette entries, eight to a row, each with its colour number as tooltip.
QComboBox* TdlgFormatCells::colorBox(std::uint16_t current) const {
    auto* box = new QComboBox;
    auto* grid = new QListView(box);
    grid->setViewMode(QListView::IconMode);
    grid->setFlow(QListView::LeftToRight);
    grid->setWrapping(true);
    grid->setResizeMode(QListView::Adjust);
    grid->setGridSize(QSize(26, 20));
    grid->setMovement(QListView::Static);
    // 8 × 26 + 8 = 216 pixels: eight grid cells of 26 pixels plus a margin.
    grid->setMinimumWidth(8 * 26 + 8);
    grid->setFixedHeight(8 * 20 + 10);  // eight rows of eight swatches; a wider popup needs fewer
    // The popup as high as those rows, not one row per colour (styles that
    // open the popup over the box would otherwise size it by the count).
    box->setMaxVisibleItems(8);
    box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    box->setView(grid);
    box->setIconSize(QSize(20, 14));
    // The two system colours are always items 0 and 1, which is why their tooltips are set by
    // those fixed indexes.
    box->addItem(swatch(Qt::black, QLatin1Char('A')), QString(), int(kColorWindowText));
    box->setItemData(0, QStringLiteral("Automatic (window text)"), Qt::ToolTipRole);
    box->addItem(swatch(Qt::white, QLatin1Char('W')), QString(), int(kColorWindow));
    box->setItemData(1, QStringLiteral("Window"), Qt::ToolTipRole);
    const TcxSSPalette& palette = book_.palette();
    for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
        // A palette entry's item data is its position i, so selectColor and currentData deal in
        // colour numbers directly.
        box->addItem(swatch(rgbColour(palette[static_cast<std::size_t>(i)])), QString(), i);
        box->setItemData(box->count() - 1, QStringLiteral("Colour %1").arg(i), Qt::ToolTipRole);
    }
    selectColor(box, current);
    return box;
}

void TdlgFormatCells::selectColor(QComboBox* box, std::uint16_t color) {
    // findData compares the item data, not the row, and returns the first match.
    int index = box->findData(int(color));
    if (index < 0) {
        // A colour number past the palette from a file (0x7FF7, the
        // automatic font colour, most often): shown as automatic, kept as is.
        box->addItem(swatch(Qt::black, QLatin1Char('A')), QString(), int(color));
        // The added item carries the file's own number as data, so currentData returns it
        // unchanged and change() reports nothing unless the user picks another colour.
        index = box->count() - 1;
        box->setItemData(index, QStringLiteral("Automatic (colour %1 of the file)").arg(color), Qt::ToolTipRole);
    }
    box->setCurrentIndex(index);
}

// The first item whose stored index matches wins; setCurrentRow emits currentItemChanged, which
// copies that item's code into the code line.
bool TdlgFormatCells::selectFormat(std::uint16_t format) {
    for (int i = 0; i < formats_->count(); ++i)
        if (formats_->item(i)->data(Qt::UserRole).toInt() == format) {
            formats_->setCurrentRow(i);
            return true;
        }
    return false;
}

// Null for a bit other than the four the page shows.
QCheckBox* TdlgFormatCells::fontStyle(std::uint8_t bit) const {
    for (std::size_t i = 0; i < fontStyle_.size(); ++i)
        if (kStyleBits[i] == bit) return fontStyle_[i];
    return nullptr;
}

std::string TdlgFormatCells::chosenCode() const {
    const std::string code = custom_->text().toStdString();
    // An emptied code line counts as "General".
    return code.empty() ? std::string("General") : code;
}

void TdlgFormatCells::updateSample() {
    // As a cell of standard width shows it, in the section's colour.
    const FormattedText shown = formatWithCode(value_, chosenCode(), book_.locale(), book_.date1904());
    // A value too wide for the sample is shown as hashes, as the cell would show it.
    sample_->setText(shown.overflow ? QStringLiteral("#######") : utf8(shown.text));
    QPalette colours = sample_->palette();
    // A negative colour means the format section names none, so the dialog's own text colour is
    // used.
    colours.setColor(QPalette::WindowText, shown.color >= 0 ? rgbColour(book_.palette()[std::size_t(shown.color)])
                                                            : palette().color(QPalette::WindowText));
    sample_->setPalette(colours);
}

TcxSSFontRec TdlgFormatCells::chosenFont() const {
    // Starting from the original keeps any font fields this page has no control for.
    TcxSSFontRec font = font_;
    font.Name = fontName_->currentText().trimmed().toStdString();
    // A name left blank keeps the starting face instead of clearing it.
    if (font.Name.empty()) font.Name = font_.Name;
    font.Size = static_cast<std::int8_t>(fontSize_->value());
    // Cleared and rebuilt from the check boxes, so an unticked box removes its bit.
    font.Style = 0;
    for (std::size_t i = 0; i < fontStyle_.size(); ++i)
        if (fontStyle_[i]->isChecked()) font.Style |= kStyleBits[i];
    // Bits beyond the four the page shows (none today) are kept.
    font.Style |= static_cast<std::uint8_t>(font_.Style & ~(kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut));
    // With no colour chosen, the starting colour is kept.
    font.FontColor = static_cast<std::uint16_t>(currentData(fontColor_, font_.FontColor));
    return font;
}

TcxCellFormatChange TdlgFormatCells::change() const {
    TcxCellFormatChange c;
    // The code is compared with the starting display code, so reselecting the original format sets
    // nothing.
    if (const std::string code = chosenCode(); code != book_.numberFormats().displayCode(style_.Format)) {
        // A listed format goes by its index; a typed code the book adds.
        const QListWidgetItem* item = formats_->currentItem();
        // The list item counts only if its text still equals the code; otherwise the typed code is
        // passed as text for the book to add.
        if (item && item->text().toStdString() == code)
            c.format = static_cast<std::uint16_t>(item->data(Qt::UserRole).toInt());
        else c.formatCode = code;
    }
    const int horz = currentData(horz_, static_cast<int>(style_.HorzTextAlign));
    if (horz != static_cast<int>(style_.HorzTextAlign)) c.horzTextAlign = static_cast<TcxHorzTextAlign>(horz);
    const int vert = currentData(vert_, static_cast<int>(style_.VertTextAlign));
    if (vert != static_cast<int>(style_.VertTextAlign)) c.vertTextAlign = static_cast<TcxVertTextAlign>(vert);
    if (wrap_->isChecked() != style_.WordBreak) c.wordBreak = wrap_->isChecked();
    if (TcxSSFontRec font = chosenFont(); !(font == font_)) c.font = std::move(font);
    for (int side = 0; side < 4; ++side) {
        const TcxSSCellBorder& was = style_.Borders[side];
        // Each side is rebuilt from its two boxes and set in the change only when it differs from
        // the starting border.
        TcxSSCellBorder now;
        now.Style = static_cast<TcxSSEdgeLineStyle>(currentData(borderStyle_[side], static_cast<int>(was.Style)));
        now.Color = static_cast<std::uint16_t>(currentData(borderColor_[side], was.Color));
        if (!(now == was)) c.borders[static_cast<std::size_t>(side)] = now;
    }
    const int fill = currentData(fillStyle_, static_cast<int>(style_.FillStyle));
    if (fill != static_cast<int>(style_.FillStyle)) c.fillStyle = static_cast<TcxSSFillStyle>(fill);
    // The int from currentData is compared with the stored colour number and narrowed back only
    // when it differs.
    if (int fore = currentData(fillFore_, style_.FillForeground); fore != style_.FillForeground)
        c.fillForeground = static_cast<std::uint16_t>(fore);
    if (int back = currentData(fillBack_, style_.FillBackground); back != style_.FillBackground)
        c.fillBackground = static_cast<std::uint16_t>(back);
    return c;
}

std::optional<TcxCellFormatChange> execFormatCellsDialog(const TcxSpreadSheetBook& book, int sheet, int col, int row,
                                                         QWidget* parent) {
    // The dialog lives on the stack and is destroyed when this function returns; change() is read
    // before that.
    TdlgFormatCells dialog(book, sheet, col, row, parent);
    if (parent) {
        // Centred over the book itself, not over the frame that holds it.
        dialog.adjustSize();
        const QPoint centre = parent->mapToGlobal(parent->rect().center());
        dialog.move(centre - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    // Cancel, Escape and closing the window all give nullopt.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.change();
}

}  // namespace gridmont::app
