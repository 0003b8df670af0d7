/*
 * Implements the real dialogs behind the UserDialogs interface: message boxes through QMessageBox,
 * file choices through QFileDialog's static functions, and desktop hand-over through
 * QDesktopServices. Each call is modal and returns once the user answers. It turns Qt's result
 * into the program's Answer, or into a path that is empty when the user cancelled.
 */
#include "app/UserDialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace gridmont::app {

namespace {

// Maps each of the program's icon kinds onto QMessageBox's; the return after the switch covers a
// value outside the enumeration.
QMessageBox::Icon toQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

Answer QtUserDialogs::message(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon,
                              MessageButtons buttons) {
    // The program writes its line breaks as "\n\r"; a label would show the
    // carriage return as a stray glyph, so only the line feed is kept here.
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    QMessageBox box(toQt(icon), caption, shown, QMessageBox::NoButton, parent);
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // With Escape tied to No, closing the box by Escape or the title bar yields No, as the
        // interface promises.
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    if (buttons == MessageButtons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        const int pressed = box.exec();
        // Anything but Yes or No, including closing the box, reads as Cancel.
        return pressed == QMessageBox::Yes ? Answer::Yes : pressed == QMessageBox::No ? Answer::No : Answer::Cancel;
    }
    // Any other button choice gets a single OK button, and the answer is Ok whatever closed the
    // box.
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

QString QtUserDialogs::openFileName(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString QtUserDialogs::saveFileName(QWidget* parent, const QString& filter) {
    // QFileDialog asks before overwriting by default; the read-only box of
    // other platforms' dialogs does not exist here.
    return QFileDialog::getSaveFileName(parent, QString(), QString(), filter);
}

QString QtUserDialogs::saveFileNameFrom(QWidget* parent, const QString& filter, const QString& initialName) {
    return QFileDialog::getSaveFileName(parent, QString(), initialName, filter);
}

QString QtUserDialogs::saveFileNameAndFilter(QWidget* parent, const QString& filters, QString* selectedFilter) {
    return QFileDialog::getSaveFileName(parent, QString(), QString(), filters, selectedFilter);
}

// This is the base class's default: any result other than Accepted, such as Escape or closing,
// counts as not confirmed.
bool UserDialogs::runModal(QDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

bool QtUserDialogs::openExternal(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace gridmont::app
