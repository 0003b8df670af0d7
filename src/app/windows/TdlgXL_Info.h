// The "Data Summary" dialog: the rows, columns and the name and type family
// of every column of a worksheet as the data access reads it. Not modal,
// stays on top, frees itself when closed; each Check opens a new one.
#pragma once

#include <QDialog>
#include <QIcon>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace gridmont::app {

class TdlgXL_Info : public QDialog {
    Q_OBJECT

public:
    explicit TdlgXL_Info(QWidget* parent = nullptr);

    // The icons of the type families, by index: 0 Date/Time, 1 Currency,
    // 2 Numeric, 3 Text.
    static QIcon ilDataType(int index);

    // Names what the summary describes: the worksheet and the saved file.
    void setSource(const QString& sheet, const QString& file);
    void clearList();
    void addColumn(const QString& name, const QString& typeText, int icon);
    void setCounts(std::size_t rows, std::size_t columns);

    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* lblSource = nullptr;  // "Sheet: ... File: ..."
    QLabel* lblRows = nullptr;
    QLabel* lblRowsVal = nullptr;
    QLabel* lblColumns = nullptr;
    QLabel* lblColumnsVal = nullptr;
    QTreeWidget* lvDataType = nullptr;
    QPushButton* btnClose = nullptr;

    // The five lines of Memo1.
    static QString memoText();

private:
    void btnCloseClick();
};

}  // namespace gridmont::app
