#include "ShellFixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <istream>
#include <sstream>

namespace gridmont::app::test {

namespace {
constexpr std::string_view kMarker = "gridmont-test-book\n";
}

BookLoadResult RecordingFormat::load(IcxSpreadSheetBook& book, std::span<const std::uint8_t> bytes,
                                     const TcxProgressEvent&) {
    ++loads;
    const std::string text(bytes.begin(), bytes.end());
    if (text.rfind(kMarker, 0) != 0) throw Error("not a test book");
    std::istringstream in(text.substr(kMarker.size()));
    std::string name;
    while (std::getline(in, name)) book.addSheet(name, false);
    return {};
}

void RecordingFormat::save(const IcxSpreadSheetBook& book, std::ostream& out, const TcxProgressEvent& progress) {
    ++saves;
    out << kMarker;
    for (int i = 0; i < book.sheetCount(); ++i) out << book.sheet(i).name() << '\n';
    if (progress) progress(&book, 100);
}

ShellFixture::ShellFixture(IcxBookFormat* format) {
    window = std::make_unique<TfrmMain>(TfrmMain::Options{&dialogs, false, format ? format : &recording});
    window->resize(1000, 700);
    window->show();
    settle();
}

ShellFixture::~ShellFixture() {
    window.reset();
    settle();
}

bool ShellFixture::shown(const char* item) const {
    QAction* a = window->item(QString::fromLatin1(item));
    return a && a->isVisible();
}

bool ShellFixture::barVisible(const char* name) const {
    return window->barManager().bar(QString::fromLatin1(name))->isVisible();
}

void ShellFixture::settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QStringList ShellFixture::messageTexts() const {
    QStringList out;
    for (const ShownMessage& m : dialogs.messages) out << m.text;
    return out;
}

bool ShellFixture::haveShared() { return QFileInfo(QStringLiteral(GRIDMONT_SHARED_DIR "/corpus")).isDir(); }

QString ShellFixture::sharedFile(const char* name) {
    return QDir(QStringLiteral(GRIDMONT_SHARED_DIR "/corpus")).filePath(QString::fromLatin1(name));
}

}  // namespace gridmont::app::test
