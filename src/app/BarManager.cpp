#include "app/BarManager.h"

#include <QAction>
#include <QToolBar>

namespace gridmont::app {

BarManager::BarManager(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("BarManager")); }

int BarManager::addCategory(const QString& name) {
    categories_.append(Category{name, ItemsVisibility::Always, {}});
    return int(categories_.size()) - 1;
}

int BarManager::categoryIndex(const QString& name) const {
    for (int i = 0; i < categories_.size(); ++i)
        if (categories_[i].name == name) return i;
    return -1;
}

void BarManager::addItem(QAction* item, int category) {
    Category& c = categories_[category];
    c.items.append(item);
    item->setVisible(c.visibility == ItemsVisibility::Always);
}

void BarManager::setItemsVisibility(int category, ItemsVisibility visibility) {
    Category& c = categories_[category];
    c.visibility = visibility;
    // A hidden action is gone from every menu and bar, and its shortcut no
    // longer fires: that is what makes the category's commands unreachable.
    for (QAction* item : c.items) item->setVisible(visibility == ItemsVisibility::Always);
    updateSeparators();
}

void BarManager::showCategory(int category) {
    if (itemsVisibility(category) == ItemsVisibility::Never) setItemsVisibility(category, ItemsVisibility::Always);
}

void BarManager::hideCategory(int category) {
    if (itemsVisibility(category) == ItemsVisibility::Always) setItemsVisibility(category, ItemsVisibility::Never);
}

void BarManager::addBar(QToolBar* bar) {
    bars_.append(bar);
    updateSeparators();
}

// A separator is shown when a shown item comes before it (since the last
// shown separator) and another after it. (Menus collapse their own.)
void BarManager::updateSeparators() {
    for (QToolBar* bar : bars_) {
        QAction* pending = nullptr;  // the separator after the last shown group
        bool groupShown = false;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) {
                a->setVisible(false);
                if (groupShown) pending = a;
                continue;
            }
            if (!a->isVisible()) continue;
            if (pending) pending->setVisible(true);
            pending = nullptr;
            groupShown = true;
        }
    }
}

QToolBar* BarManager::bar(const QString& name) const {
    for (QToolBar* b : bars_)
        if (b->objectName() == name) return b;
    return nullptr;
}

}  // namespace gridmont::app
