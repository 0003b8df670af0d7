// Every message box, file dialog and hand-over to the desktop goes through
// UserDialogs, so that a workflow reads as a list of questions and answers and
// tests can script the answers without a person at the screen.
#pragma once

#include <QString>
#include <QUrl>

class QDialog;
class QWidget;

namespace gridmont::app {

enum class MessageIcon { None, Information, Warning, Question, Critical };
enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class Answer { Ok, Yes, No, Cancel };

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // A message box with the given caption, text, icon and buttons; returns
    // the button pressed (closing the box counts as No for Yes/No boxes and
    // as Cancel where Cancel is offered).
    // Line breaks in text are "\n\r" as the program composes them.
    virtual Answer message(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon,
                           MessageButtons buttons) = 0;

    // The file-open dialog; the chosen path, or an empty string when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& filter) = 0;

    // The file-save dialog (asks before overwriting an existing file); the
    // chosen path, or an empty string when cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& filter) = 0;

    // Asks the desktop to open a document or web address; false when nothing
    // could be started.
    virtual bool openExternal(const QUrl& url) = 0;

    // The file-save dialog with several filters (";;" between them);
    // `selectedFilter` starts as the filter shown first and receives the one
    // the user left chosen. By default the plain save dialog.
    virtual QString saveFileNameAndFilter(QWidget* parent, const QString& filters, QString* selectedFilter) {
        (void)selectedFilter;
        return saveFileName(parent, filters);
    }

    // The file-save dialog starting on `initialName`; by default the plain
    // save dialog.
    virtual QString saveFileNameFrom(QWidget* parent, const QString& filter, const QString& initialName) {
        (void)initialName;
        return saveFileName(parent, filter);
    }

    // Runs a modal dialog of the program's own (the style sheet editor);
    // true when the user confirmed it (OK).
    virtual bool runModal(QDialog& dialog);
};

// The real dialogs: QMessageBox, QFileDialog and QDesktopServices.
class QtUserDialogs final : public UserDialogs {
public:
    Answer message(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon,
                   MessageButtons buttons) override;
    QString openFileName(QWidget* parent, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& filter) override;
    QString saveFileNameFrom(QWidget* parent, const QString& filter, const QString& initialName) override;
    QString saveFileNameAndFilter(QWidget* parent, const QString& filters, QString* selectedFilter) override;
    bool openExternal(const QUrl& url) override;
};

}  // namespace gridmont::app
