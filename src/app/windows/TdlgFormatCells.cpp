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
#include <QListWidget>
#include <QPixmap>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace gridmont::app {

namespace {

QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Captions of the enumerations, in their ordinal order.
constexpr const char* kHorzCaptions[] = {"General", "Left", "Center", "Right", "Fill", "Justify"};
constexpr const char* kVertCaptions[] = {"Top", "Center", "Bottom", "Justify"};
constexpr const char* kLineCaptions[] = {
    "Default",        "Thin",           "Medium",    "Dashed",           "Dotted",
    "Thick",          "Double",         "Hair",      "Medium dashed",    "Dash dot",
    "Medium dash dot", "Dash dot dot",  "Medium dash dot dot", "Slanted dash dot", "None",
};
constexpr const char* kFillCaptions[] = {
    "Solid",           "75% gray",          "50% gray",            "25% gray",
    "12.5% gray",      "6.25% gray",        "Horizontal stripe",   "Vertical stripe",
    "Reverse diagonal stripe", "Diagonal stripe", "Diagonal crosshatch", "Thick diagonal crosshatch",
    "Thin horizontal stripe", "Thin vertical stripe", "Thin reverse diagonal stripe",
    "Thin diagonal stripe", "Thin diagonal crosshatch", "Thin thick crosshatch",
};
constexpr const char* kSideCaptions[] = {"Left", "Top", "Right", "Bottom"};
constexpr std::uint8_t kStyleBits[] = {kFontBold, kFontItalic, kFontUnderline, kFontStrikeOut};
constexpr const char* kStyleCaptions[] = {"Bold", "Italic", "Underline", "Strike-out"};

// The number formats the dialog offers: the built-in 0..49 and our two dates.
std::vector<std::uint16_t> offeredFormats() {
    std::vector<std::uint16_t> ids;
    for (std::uint16_t id = 0; id <= 49; ++id) ids.push_back(id);
    ids.push_back(kFormatShortDate);
    ids.push_back(kFormatLongDate);
    return ids;
}

QString formatCaption(std::uint16_t id) {
    const std::string_view code = builtinFormatString(id);
    // 23..36 are reserved for the system's locale: Excel writes no string.
    if (code.empty()) return QStringLiteral("%1: (reserved)").arg(id);
    return QStringLiteral("%1: %2").arg(id).arg(utf8(code));
}

QComboBox* captionBox(const char* const* captions, std::size_t count, int current) {
    auto* box = new QComboBox;
    for (std::size_t i = 0; i < count; ++i) box->addItem(QString::fromLatin1(captions[i]), static_cast<int>(i));
    // A value outside the list (vertical 4..7 from a file) shows no choice
    // and stays as it was unless the user picks one.
    box->setCurrentIndex(current >= 0 && current < static_cast<int>(count) ? current : -1);
    return box;
}

int currentData(const QComboBox* box, int fallback) {
    return box->currentIndex() < 0 ? fallback : box->currentData().toInt();
}

QIcon swatch(std::uint32_t rgb) {
    QPixmap pixmap(16, 12);
    pixmap.fill(QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)));
    return QIcon(pixmap);
}

}  // namespace

TdlgFormatCells::TdlgFormatCells(const TcxSpreadSheetBook& book, int sheet, int col, int row, QWidget* parent)
    : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("dlgFormatCells"));
    setWindowTitle(QStringLiteral("Format Cells"));
    setModal(true);
    const IcxBookSheet& s = book.sheet(sheet);
    value_ = s.cellValue(col, row);
    style_ = s.cellStyle(col, row);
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

// Number: the format list and the active cell's value shown in the chosen one.
QWidget* TdlgFormatCells::buildNumberPage() {
    auto* page = new QWidget;
    formats_ = new QListWidget(page);
    formats_->setObjectName(QStringLiteral("lbFormats"));
    for (std::uint16_t id : offeredFormats()) {
        auto* item = new QListWidgetItem(formatCaption(id), formats_);
        item->setData(Qt::UserRole, id);
    }
    sample_ = new QLabel(page);
    sample_->setObjectName(QStringLiteral("lblSample"));
    sample_->setTextFormat(Qt::PlainText);
    auto* sampleBox = new QGroupBox(QStringLiteral("Sample"), page);
    (new QVBoxLayout(sampleBox))->addWidget(sample_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(sampleBox);
    layout->addWidget(new QLabel(QStringLiteral("Format:"), page));
    layout->addWidget(formats_);
    connect(formats_, &QListWidget::currentRowChanged, this, [this] { updateSample(); });
    if (!selectFormat(style_.Format)) updateSample();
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
    for (int side = 0; side < 4; ++side) {
        const TcxSSCellBorder& b = style_.Borders[side];
        borderStyle_[side] = captionBox(kLineCaptions, std::size(kLineCaptions), static_cast<int>(b.Style));
        borderColor_[side] = colorBox(b.Color);
        layout->addWidget(new QLabel(QString::fromLatin1(kSideCaptions[side])), side + 1, 0);
        layout->addWidget(borderStyle_[side], side + 1, 1);
        layout->addWidget(borderColor_[side], side + 1, 2);
    }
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

// A colour box: the two system colours, then the book's 56 palette entries.
QComboBox* TdlgFormatCells::colorBox(std::uint16_t current) const {
    auto* box = new QComboBox;
    box->addItem(QStringLiteral("Automatic"), int(kColorWindowText));
    box->addItem(QStringLiteral("Window"), int(kColorWindow));
    const TcxSSPalette& palette = book_.palette();
    for (int i = 0; i < static_cast<int>(palette.size()); ++i)
        box->addItem(swatch(palette[static_cast<std::size_t>(i)]), QStringLiteral("Colour %1").arg(i), i);
    selectColor(box, current);
    return box;
}

void TdlgFormatCells::selectColor(QComboBox* box, std::uint16_t color) {
    int index = box->findData(int(color));
    if (index < 0) {
        // A colour number from a file that names no palette entry: kept as is.
        box->addItem(QStringLiteral("Colour %1").arg(color), int(color));
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

bool TdlgFormatCells::selectFormat(std::uint16_t format) {
    for (int i = 0; i < formats_->count(); ++i)
        if (formats_->item(i)->data(Qt::UserRole).toInt() == format) {
            formats_->setCurrentRow(i);
            return true;
        }
    return false;
}

QCheckBox* TdlgFormatCells::fontStyle(std::uint8_t bit) const {
    for (std::size_t i = 0; i < fontStyle_.size(); ++i)
        if (kStyleBits[i] == bit) return fontStyle_[i];
    return nullptr;
}

std::optional<std::uint16_t> TdlgFormatCells::chosenFormat() const {
    const QListWidgetItem* item = formats_->currentItem();
    if (!item) return std::nullopt;
    return static_cast<std::uint16_t>(item->data(Qt::UserRole).toInt());
}

void TdlgFormatCells::updateSample() {
    const std::uint16_t format = chosenFormat().value_or(style_.Format);
    sample_->setText(utf8(formatValue(value_, format, book_.locale(), book_.date1904())));
}

TcxSSFontRec TdlgFormatCells::chosenFont() const {
    TcxSSFontRec font = font_;
    font.Name = fontName_->currentText().trimmed().toStdString();
    if (font.Name.empty()) font.Name = font_.Name;
    font.Size = static_cast<std::int8_t>(fontSize_->value());
    font.Style = 0;
    for (std::size_t i = 0; i < fontStyle_.size(); ++i)
        if (fontStyle_[i]->isChecked()) font.Style |= kStyleBits[i];
    // Bits beyond the four the page shows (none today) are kept.
    font.Style |= static_cast<std::uint8_t>(font_.Style & ~(kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut));
    font.FontColor = static_cast<std::uint16_t>(currentData(fontColor_, font_.FontColor));
    return font;
}

TcxCellFormatChange TdlgFormatCells::change() const {
    TcxCellFormatChange c;
    if (auto f = chosenFormat(); f && *f != style_.Format) c.format = *f;
    const int horz = currentData(horz_, static_cast<int>(style_.HorzTextAlign));
    if (horz != static_cast<int>(style_.HorzTextAlign)) c.horzTextAlign = static_cast<TcxHorzTextAlign>(horz);
    const int vert = currentData(vert_, static_cast<int>(style_.VertTextAlign));
    if (vert != static_cast<int>(style_.VertTextAlign)) c.vertTextAlign = static_cast<TcxVertTextAlign>(vert);
    if (wrap_->isChecked() != style_.WordBreak) c.wordBreak = wrap_->isChecked();
    if (TcxSSFontRec font = chosenFont(); !(font == font_)) c.font = std::move(font);
    for (int side = 0; side < 4; ++side) {
        const TcxSSCellBorder& was = style_.Borders[side];
        TcxSSCellBorder now;
        now.Style = static_cast<TcxSSEdgeLineStyle>(currentData(borderStyle_[side], static_cast<int>(was.Style)));
        now.Color = static_cast<std::uint16_t>(currentData(borderColor_[side], was.Color));
        if (!(now == was)) c.borders[static_cast<std::size_t>(side)] = now;
    }
    const int fill = currentData(fillStyle_, static_cast<int>(style_.FillStyle));
    if (fill != static_cast<int>(style_.FillStyle)) c.fillStyle = static_cast<TcxSSFillStyle>(fill);
    if (int fore = currentData(fillFore_, style_.FillForeground); fore != style_.FillForeground)
        c.fillForeground = static_cast<std::uint16_t>(fore);
    if (int back = currentData(fillBack_, style_.FillBackground); back != style_.FillBackground)
        c.fillBackground = static_cast<std::uint16_t>(back);
    return c;
}

std::optional<TcxCellFormatChange> execFormatCellsDialog(const TcxSpreadSheetBook& book, int sheet, int col,
                                                         int row, QWidget* parent) {
    TdlgFormatCells dialog(book, sheet, col, row, parent);
    if (parent) {
        // Centred over the book itself, not over the frame that holds it.
        dialog.adjustSize();
        const QPoint centre = parent->mapToGlobal(parent->rect().center());
        dialog.move(centre - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.change();
}

}  // namespace gridmont::app
