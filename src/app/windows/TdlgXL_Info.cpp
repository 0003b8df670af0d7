#include "app/windows/TdlgXL_Info.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace gridmont::app {

namespace {

const QColor kLightYellow(250, 250, 180);
constexpr int kNameWidth = 218;
constexpr int kTypeWidth = 182;

QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, Qt::white);
    label->setPalette(p);
    label->setMinimumWidth(60);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

}  // namespace

QString TdlgXL_Info::memoText() {
    const QString blanks = QStringLiteral("     ");
    const QChar softHyphen(0x00AD);
    return blanks + QStringLiteral("This procedure returns an area that is bounded by the farthest ") +
           QLatin1Char('\n') + blanks + QStringLiteral("upper") + softHyphen +
           QStringLiteral("left and farthest lower") + softHyphen +
           QStringLiteral("right nonempty cells on a worksheet, ") + QLatin1Char('\n') + blanks +
           QStringLiteral("as well as all the empty cells that are interspersed among them. ") + QLatin1Char('\n') +
           QLatin1Char('\n') + blanks +
           QStringLiteral("If your columns have no headers, they were generated automatically.");
}

// Small pictures of the four type families: a coloured tile with a sign.
QIcon TdlgXL_Info::ilDataType(int index) {
    struct Look {
        QColor tile;
        const char* sign;
    };
    static const Look looks[] = {
        {QColor(66, 133, 244), "D"},   // Date/Time
        {QColor(52, 168, 83), "$"},    // Currency
        {QColor(234, 134, 0), "#"},    // Numeric
        {QColor(117, 117, 117), "T"},  // Text
    };
    const Look& look = looks[std::clamp(index, 0, 3)];
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(look.tile);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(look.sign));
    return QIcon(pixmap);
}

TdlgXL_Info::TdlgXL_Info(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgXL_Info"));
    setWindowTitle(QStringLiteral("Data Summary"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setSizeGripEnabled(true);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    QPalette yellow = palette();
    yellow.setColor(QPalette::Window, kLightYellow);
    yellow.setColor(QPalette::Base, kLightYellow);

    Label1 = new QLabel(QStringLiteral("   Summary for your set of data"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAutoFillBackground(true);
    Label1->setPalette(yellow);
    Label1->setMinimumHeight(22);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setPalette(yellow);
    Memo1->setPlainText(memoText());
    Memo1->setFixedHeight(QFontMetrics(Memo1->font()).lineSpacing() * 5 + 12);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    lblSource = new QLabel(this);
    lblSource->setObjectName(QStringLiteral("lblSource"));
    lblSource->setTextFormat(Qt::PlainText);
    lblSource->setWordWrap(true);
    lblSource->setTextInteractionFlags(Qt::TextSelectableByMouse);

    lblRows = new QLabel(QStringLiteral("Rows: "), this);
    lblRows->setObjectName(QStringLiteral("lblRows"));
    lblRowsVal = valueLabel(this, "lblRowsVal");
    lblColumns = new QLabel(QStringLiteral("Columns:"), this);
    lblColumns->setObjectName(QStringLiteral("lblColumns"));
    lblColumnsVal = valueLabel(this, "lblColumnsVal");

    lvDataType = new QTreeWidget(this);
    lvDataType->setObjectName(QStringLiteral("lvDataType"));
    lvDataType->setHeaderLabels({QStringLiteral("Column name"), QStringLiteral("Data type")});
    lvDataType->setRootIsDecorated(false);
    lvDataType->setIconSize(QSize(16, 16));
    lvDataType->setUniformRowHeights(true);
    // Report style with grid lines.
    lvDataType->setStyleSheet(
        QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; "
                       "border-bottom: 1px solid #d0d0d0; }"));
    QHeaderView* header = lvDataType->header();
    header->setMinimumSectionSize(kTypeWidth);
    header->setStretchLastSection(false);
    header->resizeSection(0, kNameWidth);
    header->resizeSection(1, kTypeWidth);
    connect(header, &QHeaderView::sectionResized, this, [header](int section, int, int size) {
        const int minimum = section == 0 ? kNameWidth : kTypeWidth;
        if (size < minimum) header->resizeSection(section, minimum);
    });

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &TdlgXL_Info::btnCloseClick);

    auto* counts = new QHBoxLayout;
    counts->addWidget(lblRows);
    counts->addWidget(lblRowsVal);
    counts->addSpacing(24);
    counts->addWidget(lblColumns);
    counts->addWidget(lblColumnsVal);
    counts->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(6);
    layout->addWidget(Label1);
    layout->addWidget(Memo1);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(lblSource);
    body->addLayout(counts);
    body->addWidget(lvDataType, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    resize(kNameWidth + kTypeWidth + 40, 420);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // A dialog opened while others are open steps down and to the right of
    // them, so that none hides another exactly.
    const QList<TdlgXL_Info*> open = parent ? parent->findChildren<TdlgXL_Info*>() : QList<TdlgXL_Info*>();
    const QPoint step(24, 24);
    for (bool moved = true; moved;) {
        moved = false;
        for (const TdlgXL_Info* other : open)
            if (other != this && other->isVisible() && other->pos() == pos()) {
                move(pos() + step);
                moved = true;
            }
    }
    show();
}

void TdlgXL_Info::setSource(const QString& sheet, const QString& file) {
    lblSource->setText(QStringLiteral("Sheet: ") + sheet + QStringLiteral("    File: ") + file);
    lblSource->setToolTip(file);
}

void TdlgXL_Info::clearList() { lvDataType->clear(); }

void TdlgXL_Info::addColumn(const QString& name, const QString& typeText, int icon) {
    auto* item = new QTreeWidgetItem(lvDataType, {name, typeText});
    item->setIcon(0, ilDataType(icon));
    item->setData(0, Qt::UserRole, icon);
}

void TdlgXL_Info::setCounts(std::size_t rows, std::size_t columns) {
    lblRowsVal->setText(QString::number(rows));
    lblColumnsVal->setText(QString::number(columns));
}

void TdlgXL_Info::btnCloseClick() { close(); }

}  // namespace gridmont::app
