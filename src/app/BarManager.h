// The tool-bar manager of the main window: named bars, item categories and
// each category's items-visibility. An item (a QAction, shared by the menus
// and bars that show it) belongs to one category and is shown exactly while
// its category's visibility is Always; the bars cannot be customised, so
// WhileCustomizing hides items too.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QToolBar;

namespace gridmont::app {

enum class ItemsVisibility { Never = 0, WhileCustomizing = 1, Always = 2 };

class BarManager : public QObject {
    Q_OBJECT

public:
    explicit BarManager(QObject* parent = nullptr);

    // Adds a category (visibility Always) and returns its index.
    int addCategory(const QString& name);
    int categoryCount() const { return int(categories_.size()); }
    QString categoryName(int index) const { return categories_.at(index).name; }
    int categoryIndex(const QString& name) const;

    // Puts an item into a category; its visibility follows the category from now on.
    void addItem(QAction* item, int category);
    QList<QAction*> items(int category) const { return categories_.at(category).items; }

    ItemsVisibility itemsVisibility(int category) const { return categories_.at(category).visibility; }
    void setItemsVisibility(int category, ItemsVisibility visibility);

    // The two switches the shell uses: show sets Always only where the
    // category is Never; hide sets Never only where it is Always.
    void showCategory(int category);
    void hideCategory(int category);

    // Bars are registered so they can be found by name. A bar's separators
    // follow its items: one shows only between two groups that each have a
    // shown item, so hidden groups leave no empty separators behind.
    void addBar(QToolBar* bar);
    QToolBar* bar(const QString& name) const;

private:
    void updateSeparators();

    struct Category {
        QString name;
        ItemsVisibility visibility = ItemsVisibility::Always;
        QList<QAction*> items;
    };
    QList<Category> categories_;
    QList<QToolBar*> bars_;
};

}  // namespace gridmont::app
