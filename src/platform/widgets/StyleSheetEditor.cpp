#include "platform/widgets/StyleSheetEditor.h"

#include "platform/widgets/GridStyles.h"
#include "platform/widgets/ResultsGrid.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace gridmont::widgets {

namespace {

using grid::StyleElement;

QIcon swatch(const std::optional<grid::Rgb>& color) {
    QPixmap pix(24, 14);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    if (color) p.fillRect(pix.rect().adjusted(0, 0, -1, -1), toQColor(*color));
    p.setPen(Qt::gray);
    p.drawRect(pix.rect().adjusted(0, 0, -1, -1));
    if (!color) p.drawLine(0, pix.height() - 1, pix.width() - 1, 0);
    return QIcon(pix);
}

QString fontText(const grid::FontSpec& f) {
    QString s = QStringLiteral("%1, %2 pt").arg(QString::fromStdString(f.name)).arg(f.pointSize);
    if (f.bold) s += QStringLiteral(", bold");
    if (f.italic) s += QStringLiteral(", italic");
    return s;
}

// The preview's table: a few rows grouped by region, one group open, the
// footers summed, a filter set and a search typed, so every element shows.
std::unique_ptr<grid::GridView> previewModel() {
    using grid::GridValue;
    grid::GridData data({{"Product", grid::ColumnType::Text},
                         {"Region", grid::ColumnType::Text},
                         {"Qty", grid::ColumnType::Numeric},
                         {"Price", grid::ColumnType::Currency}});
    struct Row {
        const char* product;
        const char* region;
        double qty, price;
    };
    for (const Row& r : {Row{"Apples", "East", 12, 1.25}, Row{"Pears", "East", 7, 2.5}, Row{"Figs", "East", 3, 4},
                         Row{"Plums", "West", 9, 1.75}, Row{"Limes", "West", 20, 0.5}})
        data.appendRow({GridValue::ofText(r.product), GridValue::ofText(r.region), GridValue::ofNumber(r.qty),
                        GridValue::ofCurrency(r.price)});
    auto m = std::make_unique<grid::GridView>(std::move(data));
    m->groupBy(1);
    m->setExpanded(0, true);
    for (std::size_t c : {std::size_t(2), std::size_t(3)}) {
        m->setFooterSummary(c, grid::SummaryKind::Sum);
        m->setGroupSummary(c, grid::SummaryKind::Sum);
    }
    grid::Condition positive;
    grid::makeCondition(grid::FilterOp::Greater, grid::ColumnType::Numeric, "0", positive);
    m->setFilter(2, grid::ColumnFilter{false, {}, {positive}});
    return m;
}

}  // namespace

TcxStyleSheetEditor::TcxStyleSheetEditor(const grid::StyleSheet& sheet, QWidget* parent)
    : QDialog(parent), sheet_(sheet) {
    setObjectName(QStringLiteral("StyleSheetEditor"));
    setWindowTitle(QStringLiteral("StyleSheet Editor - ") + QString::fromStdString(sheet.caption));
    setModal(true);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("StyleElements"));
    for (std::size_t i = 0; i < grid::kStyleElementCount; ++i)
        new QListWidgetItem(qs(grid::styleElementName(static_cast<StyleElement>(i))), list_);
    list_->setFixedWidth(150);

    auto makeColorRow = [this](const QString& name, QToolButton*& button, QCheckBox*& set) {
        auto* row = new QHBoxLayout;
        set = new QCheckBox(this);
        set->setObjectName(name + QStringLiteral("Set"));
        set->setToolTip(QStringLiteral("Unchecked: the grid's default"));
        button = new QToolButton(this);
        button->setObjectName(name + QStringLiteral("Button"));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(24, 14));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(set);
        row->addWidget(button, 1);
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Background colour:"),
                 makeColorRow(QStringLiteral("Background"), background_, backgroundSet_));
    form->addRow(QStringLiteral("Text colour:"), makeColorRow(QStringLiteral("TextColor"), textColor_, textColorSet_));
    auto* fontRow = new QHBoxLayout;
    fontSet_ = new QCheckBox(this);
    fontSet_->setObjectName(QStringLiteral("FontSet"));
    fontSet_->setToolTip(QStringLiteral("Unchecked: the grid's default"));
    font_ = new QPushButton(this);
    font_->setObjectName(QStringLiteral("FontButton"));
    fontRow->addWidget(fontSet_);
    fontRow->addWidget(font_, 1);
    form->addRow(QStringLiteral("Font:"), fontRow);
    auto* styleBox = new QGroupBox(QStringLiteral("Style"), this);
    styleBox->setLayout(form);

    preview_ = new TcxGrid(this);
    preview_->setObjectName(QStringLiteral("Preview"));
    preview_->setStyleSheet(sheet_);
    preview_->setModel(previewModel());
    preview_->tableView()->setAlwaysActive(true);
    preview_->tableView()->setFocusedLine(1);
    preview_->tableView()->setFocusedColumn(0);
    preview_->tableView()->typeSearch(QStringLiteral("Ap"));
    preview_->setFocusPolicy(Qt::NoFocus);
    preview_->tableView()->setFocusPolicy(Qt::NoFocus);
    preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
    preview_->setMinimumSize(420, 260);
    auto* previewBox = new QGroupBox(QStringLiteral("Preview"), this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->addWidget(preview_);

    auto* right = new QVBoxLayout;
    right->addWidget(styleBox);
    right->addWidget(previewBox, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(list_);
    top->addLayout(right, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { refreshControls(); });
    connect(background_, &QToolButton::clicked, this, &TcxStyleSheetEditor::pickBackground);
    connect(textColor_, &QToolButton::clicked, this, &TcxStyleSheetEditor::pickTextColor);
    connect(font_, &QPushButton::clicked, this, &TcxStyleSheetEditor::pickFont);
    // Unchecking a part leaves it to the default; checking it takes what the button shows.
    connect(backgroundSet_, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_) return;
        const auto& st = sheet_.style(currentElement());
        setBackground(currentElement(),
                      on ? std::optional(st.background.value_or(grid::Rgb{255, 255, 255})) : std::nullopt);
    });
    connect(textColorSet_, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_) return;
        const auto& st = sheet_.style(currentElement());
        setTextColor(currentElement(), on ? std::optional(st.textColor.value_or(grid::Rgb{0, 0, 0})) : std::nullopt);
    });
    connect(fontSet_, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_) return;
        setFontSpec(currentElement(), on ? std::optional(toFontSpec(font())) : std::nullopt);
    });
    list_->setCurrentRow(0);
    resize(720, 480);
}

StyleElement TcxStyleSheetEditor::currentElement() const {
    return static_cast<StyleElement>(std::max(0, list_->currentRow()));
}

void TcxStyleSheetEditor::selectElement(StyleElement element) { list_->setCurrentRow(static_cast<int>(element)); }

void TcxStyleSheetEditor::refreshControls() {
    refreshing_ = true;
    const grid::Style& st = sheet_.style(currentElement());
    backgroundSet_->setChecked(st.background.has_value());
    background_->setIcon(swatch(st.background));
    background_->setText(st.background ? toQColor(*st.background).name() : QStringLiteral("(default)"));
    textColorSet_->setChecked(st.textColor.has_value());
    textColor_->setIcon(swatch(st.textColor));
    textColor_->setText(st.textColor ? toQColor(*st.textColor).name() : QStringLiteral("(default)"));
    fontSet_->setChecked(st.font.has_value());
    font_->setText(st.font ? fontText(*st.font) : QStringLiteral("(default)"));
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setIcon(swatch(sheet_.style(static_cast<StyleElement>(i)).background));
    refreshing_ = false;
}

void TcxStyleSheetEditor::changed() {
    preview_->setStyleSheet(sheet_);
    refreshControls();
}

void TcxStyleSheetEditor::setBackground(StyleElement element, std::optional<grid::Rgb> color) {
    sheet_.style(element).background = color;
    changed();
}

void TcxStyleSheetEditor::setTextColor(StyleElement element, std::optional<grid::Rgb> color) {
    sheet_.style(element).textColor = color;
    changed();
}

void TcxStyleSheetEditor::setFontSpec(StyleElement element, std::optional<grid::FontSpec> font) {
    sheet_.style(element).font = std::move(font);
    changed();
}

void TcxStyleSheetEditor::pickBackground() {
    const auto& now = sheet_.style(currentElement()).background;
    const QColor chosen =
        QColorDialog::getColor(now ? toQColor(*now) : QColor(Qt::white), this, QStringLiteral("Background colour"));
    if (chosen.isValid()) setBackground(currentElement(), toRgb(chosen));
}

void TcxStyleSheetEditor::pickTextColor() {
    const auto& now = sheet_.style(currentElement()).textColor;
    const QColor chosen =
        QColorDialog::getColor(now ? toQColor(*now) : QColor(Qt::black), this, QStringLiteral("Text colour"));
    if (chosen.isValid()) setTextColor(currentElement(), toRgb(chosen));
}

void TcxStyleSheetEditor::pickFont() {
    const auto& now = sheet_.style(currentElement()).font;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, now ? toQFont(*now) : font(), this, QStringLiteral("Font"));
    if (ok) setFontSpec(currentElement(), toFontSpec(chosen));
}

}  // namespace gridmont::widgets
