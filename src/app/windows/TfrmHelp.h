// The user manual inside the program: the HTML manual in a text browser, a
// contents tree of its headings and a search over its sections. It needs no
// browser and no help viewer, so Help always works. One window exists at a
// time; the main window owns it.
#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace gridmont::app {

class TfrmHelp : public QWidget {
    Q_OBJECT

public:
    // Shows the manual at `source` (a file path or a ":/..." resource path).
    explicit TfrmHelp(const QString& source, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }
    QTreeWidget* contents() const { return contents_; }
    QLineEdit* searchEdit() const { return search_; }
    QListWidget* results() const { return results_; }

    // The manual's headings in order, as the contents tree shows them.
    QStringList headings() const;
    // Lists the sections holding every word of `text` (case-insensitive) and
    // shows the first of them with the words marked; returns how many.
    int search(const QString& text);
    // Scrolls the manual to a heading's section.
    void showSection(int block);

private:
    struct Section {
        QString title;
        int level;
        int firstBlock;  // the heading's block number
        int lastBlock;   // the block before the next heading of any level
    };
    void buildContents();
    void markMatches(int sectionIndex);

    QTextBrowser* browser_ = nullptr;
    QTabWidget* side_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListWidget* results_ = nullptr;
    QList<Section> sections_;
    QStringList words_;
};

}  // namespace gridmont::app
