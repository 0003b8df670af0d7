#include "app/windows/TfrmHelp.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace gridmont::app {

namespace {

constexpr int kBlockRole = Qt::UserRole;
constexpr int kSectionRole = Qt::UserRole + 1;

QUrl sourceUrl(const QString& source) {
    return source.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + source) : QUrl::fromLocalFile(source);
}

}  // namespace

TfrmHelp::TfrmHelp(const QString& source, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmHelp"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(980, 700);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("Manual"));
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(false);  // the manual's own anchors only; no browser is started
    browser_->setSource(sourceUrl(source));

    contents_ = new QTreeWidget(this);
    contents_->setObjectName(QStringLiteral("Contents"));
    contents_->setHeaderHidden(true);
    contents_->setRootIsDecorated(false);
    connect(contents_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { showSection(item->data(0, kBlockRole).toInt()); });
    connect(contents_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { showSection(item->data(0, kBlockRole).toInt()); });

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("Search"));
    search_->setPlaceholderText(QStringLiteral("Words to find"));
    search_->setClearButtonEnabled(true);
    results_ = new QListWidget(this);
    results_->setObjectName(QStringLiteral("Results"));
    connect(search_, &QLineEdit::returnPressed, this, [this] { search(search_->text()); });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { search(text); });
    const auto openResult = [this](QListWidgetItem* item) {
        if (item) markMatches(item->data(kSectionRole).toInt());
    };
    connect(results_, &QListWidget::itemClicked, this, openResult);
    connect(results_, &QListWidget::itemActivated, this, openResult);

    auto* searchPage = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    searchLayout->addWidget(search_);
    searchLayout->addWidget(results_, 1);

    side_ = new QTabWidget(this);
    side_->addTab(contents_, QStringLiteral("Contents"));
    side_->addTab(searchPage, QStringLiteral("Search"));

    auto* splitter = new QSplitter(this);
    splitter->addWidget(side_);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 740});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    buildContents();
    setWindowTitle(browser_->documentTitle().isEmpty() ? QStringLiteral("Gridmont manual") : browser_->documentTitle());
}

// The sections of the manual: one per heading (h1 to h3), in order.
void TfrmHelp::buildContents() {
    sections_.clear();
    contents_->clear();
    const QTextDocument* doc = browser_->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level < 1 || level > 3) continue;
        if (!sections_.isEmpty()) sections_.last().lastBlock = b.blockNumber() - 1;
        sections_.append({b.text().simplified(), level, b.blockNumber(), doc->blockCount() - 1});
    }
    QTreeWidgetItem* top = nullptr;
    for (int i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        auto* item = s.level <= 1 || !top ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(top);
        if (s.level <= 1) top = item;
        item->setText(0, s.title);
        item->setData(0, kBlockRole, s.firstBlock);
        item->setData(0, kSectionRole, i);
    }
    contents_->expandAll();
}

QStringList TfrmHelp::headings() const {
    QStringList out;
    for (const Section& s : sections_) out << s.title;
    return out;
}

void TfrmHelp::showSection(int block) {
    const QTextBlock b = browser_->document()->findBlockByNumber(block);
    if (!b.isValid()) return;
    QTextCursor cursor(b);
    browser_->setTextCursor(cursor);
    // The heading at the top of the view, not merely somewhere in it.
    const QRectF rect = browser_->document()->documentLayout()->blockBoundingRect(b);
    browser_->verticalScrollBar()->setValue(int(rect.top()));
}

int TfrmHelp::search(const QString& text) {
    results_->clear();
    words_ = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    browser_->setExtraSelections({});
    if (words_.isEmpty()) return 0;
    const QTextDocument* doc = browser_->document();
    int first = -1;
    for (int i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        QString body;
        for (int n = s.firstBlock; n <= s.lastBlock; ++n) body += doc->findBlockByNumber(n).text() + QLatin1Char('\n');
        bool all = true;
        int hits = 0;
        for (const QString& w : words_) {
            const int count = int(body.count(w, Qt::CaseInsensitive));
            all = all && count > 0;
            hits += count;
        }
        if (!all) continue;
        auto* item =
            new QListWidgetItem(s.title + QStringLiteral("  (") + QString::number(hits) + QLatin1Char(')'), results_);
        item->setData(kSectionRole, i);
        if (first < 0) first = i;
    }
    if (first >= 0) {
        results_->setCurrentRow(0);
        markMatches(first);
    }
    return results_->count();
}

// Shows a section with every occurrence of the searched words marked.
void TfrmHelp::markMatches(int sectionIndex) {
    if (sectionIndex < 0 || sectionIndex >= sections_.size()) return;
    const Section& s = sections_[sectionIndex];
    QTextDocument* doc = browser_->document();
    const int from = doc->findBlockByNumber(s.firstBlock).position();
    const QTextBlock last = doc->findBlockByNumber(s.lastBlock);
    const int to = last.position() + last.length();
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat mark;
    mark.setBackground(QColor(255, 230, 120));
    QTextCursor firstHit;
    for (const QString& w : words_) {
        for (QTextCursor c = doc->find(w, from); !c.isNull() && c.selectionEnd() <= to; c = doc->find(w, c)) {
            marks.append({c, mark});
            if (firstHit.isNull() || c.position() < firstHit.position()) firstHit = c;
        }
    }
    browser_->setExtraSelections(marks);
    showSection(s.firstBlock);
    if (!firstHit.isNull()) {
        browser_->setTextCursor(firstHit);
        browser_->ensureCursorVisible();
    }
}

}  // namespace gridmont::app
