#include "app/commands/CellClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace gridmont::app {

namespace {

QString cellsMimeType() {
    return QString::fromLatin1(kClipboardCellsMime.data(), static_cast<qsizetype>(kClipboardCellsMime.size()));
}

}  // namespace

// Text for everyone, our cell list for ourselves; the clipboard takes
// ownership of the mime data.
void SystemClipboard::put(const TcxClipboardData& data) {
    auto* mime = new QMimeData;
    mime->setText(QString::fromUtf8(data.text.data(), static_cast<qsizetype>(data.text.size())));
    if (!data.cells.empty())
        mime->setData(cellsMimeType(), QByteArray(data.cells.data(), static_cast<qsizetype>(data.cells.size())));
    QGuiApplication::clipboard()->setMimeData(mime);
}

TcxClipboardData SystemClipboard::get() const {
    TcxClipboardData data;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return data;
    if (mime->hasFormat(cellsMimeType())) {
        const QByteArray cells = mime->data(cellsMimeType());
        data.cells.assign(cells.constData(), static_cast<std::size_t>(cells.size()));
    }
    if (mime->hasText()) data.text = mime->text().toStdString();
    return data;
}

}  // namespace gridmont::app
