// The spreadsheet book control: a formula bar (the active cell's address and
// text), the grid of the active sheet and one tab per visible sheet. It owns
// its book and follows the book's changes through an observer.
#pragma once

#include "platform/book/Book.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QTabBar;

namespace gridmont::widgets {

class TcxSheetGrid;

class TcxSpreadSheetBookView : public QWidget {
    Q_OBJECT

public:
    explicit TcxSpreadSheetBookView(QWidget* parent = nullptr);
    // Shows a book filled beforehand (a workbook loaded before any window
    // is made for it); a null book is a new one with one empty sheet.
    TcxSpreadSheetBookView(std::unique_ptr<TcxSpreadSheetBook> book, QWidget* parent);
    ~TcxSpreadSheetBookView() override;

    TcxSpreadSheetBook& book() { return *book_; }
    const TcxSpreadSheetBook& book() const { return *book_; }
    TcxSheetGrid* grid() const { return grid_; }
    QTabBar* tabs() const { return tabs_; }
    QLineEdit* formulaEdit() const { return formulaEdit_; }
    QLabel* addressLabel() const { return address_; }

    // Sheet captions as the tabs show them, in order.
    QStringList tabCaptions() const;

    // Rebuilds the tabs and shows the book's active sheet; the owner calls it
    // after a load (observers are quiet while the book is being filled).
    void refresh();

signals:
    // The book's undo history may have changed (an edit, an undo, a load).
    void bookModified();
    void errorRaised(const QString& message);

private:
    void onBookChange(const BookChange& change);
    void onActiveCellChanged(int col, int row);
    void onTabChanged(int tab);
    void commitFormulaBar();
    void rebuildTabs();

    std::unique_ptr<TcxSpreadSheetBook> book_;
    int observer_ = -1;
    QLabel* address_ = nullptr;
    QLineEdit* formulaEdit_ = nullptr;
    TcxSheetGrid* grid_ = nullptr;
    QTabBar* tabs_ = nullptr;
    std::vector<int> tabSheets_;  // sheet index of each tab
    bool rebuilding_ = false;
};

}  // namespace gridmont::widgets
