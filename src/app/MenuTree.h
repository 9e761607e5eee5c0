#pragma once

#include <QList>
#include <QString>

namespace kovra::app {

// The main window's menu bar and toolbar, as data: the window builds its menus
// from it and the menu rights walk it without a window.
struct MenuEntry {
    enum class Kind { TopMenu, Item, Separator, Submenu, Command };
    QString name;     // control name, e.g. "m_contspec"
    QString caption;  // with its "&" access-key marks
    Kind kind = Kind::Item;
    int depth = 0;    // 0 top menu, 1 under a top menu, 2 under a submenu
    bool hidden = false;
    bool disabled = false;
    bool modal = false; // the window it opens blocks the main window
    // An entry this system added to the menu of the rules: its rights id
    // follows those of the rules' own entries of its menu.
    bool added = false;
};

// Every entry in the window's own order (top menus, their items, the submenu
// and its items), about 140.
const QList<MenuEntry> &menuEntries();
const MenuEntry *findMenuEntry(const QString &name);

struct ToolbarButton {
    QString caption;
    QString toolTip;
    QString menuName; // the menu item whose window it opens ("exit" for LOG OUT)
    bool modal = false;
};
// The eight buttons, in order.
const QList<ToolbarButton> &toolbarButtons();

// The eleven main-menu captions and their letters ("&Master" -> "A" ... "&Exit" -> "K").
QString mainMenuLetter(const QString &caption);

} // namespace kovra::app
