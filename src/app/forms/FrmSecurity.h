#pragma once

#include "app/SecurityRights.h"
#include "ui/FormKit.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace kovra {
struct Session;
}

namespace kovra::app {

// "Security": one user's menu rights as a tree of main menus and their items,
// three boxes per entry, each click stored at once; and the copy of one
// user's rights onto another. The same rights as the grid editor.
class FrmSecurity : public QDialog {
    Q_OBJECT
public:
    FrmSecurity(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    QTreeWidget *tree() const { return m_tree; }

    void showUserMenus();                            // a user chosen: the tree
    void showEntryRights(QTreeWidgetItem *node);     // a node clicked: its boxes
    void storeBox(RightsBox box, bool ticked);       // a box clicked
    void openCopyPanel();                            // "Copy Security"
    void copyBetweenUsers();                         // the copy panel's "Save Security"
    void openCreateUser();                           // "Create User"

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QCheckBox *boxOf(RightsBox box) const;
    void showBoxes(const std::array<bool, 5> &rights);
    void fillUsers();
    Session &m_session;
    ui::FormKit m_kit;
    QTreeWidget *m_tree = nullptr;
    QString m_user;          // the user the tree shows
    RightsRow m_entry;       // the entry clicked last (no menu id: none)
    bool m_filling = false;
};

} // namespace kovra::app
